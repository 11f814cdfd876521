#!/bin/sh
# Installs the Debian packages Critora builds with, skipping those already there.
set -e
packages="cmake g++ make pkg-config qt6-base-dev libsimpleini-dev libjpeg62-turbo-dev \
libgtest-dev libbenchmark-dev xvfb xauth xdotool clang libclang-rt-14-dev dpkg-dev \
libgif-dev libtidy-dev libhunspell-dev hunspell-en-us libx11-dev libxdamage-dev \
libcurl4-openssl-dev libssh2-1-dev libssl-dev qtkeychain-qt6-dev openssh-server openssh-client vsftpd openssl rsync \
nodejs chromium default-jre-headless"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
fi
# The modern site's checkers, from the npm registry, as the lock file pins
# them: the Nu validator, axe-core and puppeteer-core (which drives Debian's
# chromium and downloads no browser of its own).
site_tests="$(dirname "$0")/../tests/site"
if ! cmp -s "$site_tests/package-lock.json" "$site_tests/node_modules/.installed-lock.json" 2>/dev/null; then
    (cd "$site_tests" && npm ci --no-audit --no-fund --ignore-scripts &&
        cp package-lock.json node_modules/.installed-lock.json)
fi
