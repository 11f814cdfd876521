#!/bin/sh
# Preview update times and memory under an X server (Xvfb when none is there).
# Usage: bench/preview.sh [build folder]
set -eu
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
"$(cd "${1:-build}/bin" && pwd)/preview-bench"
