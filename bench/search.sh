#!/bin/sh
# The search page of the largest session's site in headless Chromium: see
# bench/searchbench.mjs. Needs tools/install-deps.sh's tests/site packages.
# Usage: bench/search.sh BUILD_DIR [RUNS]
set -e
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/make-session" --prose
"$build/bin/critora-pages" site --out site --url https://example.com/maps/ >/dev/null
node "$here/searchbench.mjs" "$work/site" "${2:-7}"
