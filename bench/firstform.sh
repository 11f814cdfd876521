#!/bin/sh
# The first usable form: from critora's start to the Quake form painted on
# the screen, with the full session (3 x 151 largest reviews) and with no
# session files, each against the first paint of a window with a label and
# a button started just before it, RUNS rounds of the three; prints the
# medians and the median, least and most of the per-round ratios. A small X
# client (wait-window --click) starts the program, clicks "Quake Review"
# every 5 ms from the moment the window is mapped (the form opens at once,
# while the session is still read), waits for the title that names the Quake form,
# which the window sets as it shows it, and stops the clock at the window's
# next paint (X damage), as a screen recorder would see it.
# Usage: bench/firstform.sh [build folder] [RUNS]
set -eu
. "$(dirname "$0")/timing.sh"
need_display "$0" "$@"
bin=$(cd "${1:-build}/bin" && pwd)
wait_for_display
runs=${2:-11}
full=$(mktemp -d); empty=$(mktemp -d)
trap 'rm -rf "$full" "$empty"' EXIT
(cd "$full" && "$bin/make-session")

# Seconds to the paint, for report_ratios.
once() {
    shown=$(timeout 60 "$bin/wait-window" "$@" 2>/dev/null) || { echo "firstform.sh: no window from $*" >&2; exit 1; }
    pid=${shown#* }
    kill "$pid"; wait "$pid" 2>/dev/null || true
    sleep 0.3
    awk "BEGIN {print ${shown% *} / 1000}"
}

text="" form="" none=""
for i in $(seq "$runs"); do
    text="$text $(cd "$empty" && once "Bare window" "$bin/bare-window" text)"
    none="$none $(cd "$empty" && once --click 66 24 "Main Menu : Create a Quake review" "Main menu" "$bin/critora")"
    form="$form $(cd "$full" && once --click 66 24 "Main Menu : Create a Quake review" "Main menu" "$bin/critora")"
done
report_ratios 34 "Quake form painted, no session:" form "$none" "label window" "$text"
report_ratios 34 "Quake form painted, full session:" form "$form" "label window" "$text"
