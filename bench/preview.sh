#!/bin/sh
# Preview update times and memory under an X server (Xvfb when none is there):
# from a keystroke into the largest reviews to the preview rebuilt and
# painted, median and 95th percentile of 60 keystrokes, against goals in
# milliseconds; and the resident memory of the same process before the
# preview opened and with the largest inspection page shown.
# Usage: bench/preview.sh [build folder]
set -eu
. "$(dirname "$0")/timing.sh"
need_display "$0" "$@"
"$(cd "${1:-build}/bin" && pwd)/preview-bench"
