#!/bin/sh
# Preview update times and memory under an X server (Xvfb when none is there):
# from a keystroke into the largest reviews to the preview rebuilt and
# painted, median and 95th percentile of 60 keystrokes, against goals in
# milliseconds; and the resident memory of the same process before the
# preview opened and with the largest inspection page shown. With "busy",
# one core is kept busy all the while by a loop of the shell's, as another
# program would.
# Usage: bench/preview.sh [build folder] [busy]
set -eu
. "$(dirname "$0")/timing.sh"
need_display "$0" "$@"
bin=$(cd "${1:-build}/bin" && pwd)
if [ "${2:-}" = busy ]; then
    sh -c 'while :; do :; done' &
    spinner=$!
    trap 'kill $spinner' EXIT
    echo "one core kept busy"
fi
"$bin/preview-bench"
