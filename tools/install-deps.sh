#!/bin/sh
# Installs the Debian packages Critora builds with, skipping those already there.
set -e
packages="cmake g++ make pkg-config qt6-base-dev libsimpleini-dev libjpeg62-turbo-dev \
libgtest-dev libbenchmark-dev xvfb xauth xdotool clang libclang-rt-14-dev dpkg-dev \
libgif-dev libtidy-dev libhunspell-dev hunspell-en-us libx11-dev \
libcurl4-openssl-dev libssl-dev qtkeychain-qt6-dev openssh-server openssh-client vsftpd openssl rsync"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q $missing
