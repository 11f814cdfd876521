#!/bin/sh
# Configures and builds everything but the windows (CRITORA_WIDGETS=OFF): the
# core and critora-pages must need no widget code.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
out=$1
cmake -S "$src" -B "$out" -DCRITORA_WIDGETS=OFF -DCRITORA_BENCHMARKS=OFF -DBUILD_TESTING=OFF \
    >/dev/null
cmake --build "$out" -j2 --target critora-pages critora-pages-kit >/dev/null
"$out/bin/critora-pages" --version
