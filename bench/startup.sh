#!/bin/sh
# Start-up time and resident memory of critora against a bare Qt window of
# the same size and the same window with a label and a button, under an X
# server (Xvfb when none is there). The four starts (the two windows, and
# critora without and with the full session) take turns, RUNS rounds of
# them, so that whatever else the machine does weighs on all alike; each
# figure is the median of its runs, and critora's against the window with a
# label and a button the median of the per-round ratios with their spread.
# The clock stops at the window's first paint after its map (X damage), as a
# screen recorder would see it.
# Usage: bench/startup.sh [build folder] [RUNS]
set -eu
. "$(dirname "$0")/timing.sh"
need_display "$0" "$@"
bin=$(cd "${1:-build}/bin" && pwd)
wait_for_display
runs=${2:-11}

# Prints "milliseconds kilobytes" for one start: the time until the window
# titled $1 is first painted, and the resident memory a moment later.
start_once() {
    title=$1; shift
    if ! shown=$(timeout 60 "$bin/wait-window" "$title" "$@" 2>"$errors"); then
        echo "startup.sh: no window \"$title\" from $*" >&2
        cat "$errors" >&2
        exit 1
    fi
    pid=${shown#* }
    sleep 1
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "${shown% *} $rss"
}


report() {
    printf '%-40s %6s ms %8s KiB\n' "$1" "$(echo "$2" | awk '{print $1}' | median)" \
        "$(echo "$2" | awk '{print $2}' | median)"
}

empty=$(mktemp -d); full=$(mktemp -d); errors=$(mktemp)
trap 'rm -rf "$empty" "$full" "$errors"' EXIT
(cd "$full" && "$bin/make-session")

bare="" text="" empty_runs="" full_runs=""
for i in $(seq "$runs"); do
    bare="$bare
$(cd "$empty" && start_once "Bare window" "$bin/bare-window")"
    text="$text
$(cd "$empty" && start_once "Bare window" "$bin/bare-window" text)"
    empty_runs="$empty_runs
$(cd "$empty" && start_once "Main menu" "$bin/critora")"
    full_runs="$full_runs
$(cd "$full" && start_once "Main menu" "$bin/critora")"
done
bare=$(echo "$bare" | grep .); text=$(echo "$text" | grep .); empty_runs=$(echo "$empty_runs" | grep .); full_runs=$(echo "$full_runs" | grep .)
report "bare Qt window" "$bare"
report "bare window with a label and a button" "$text"
report "critora, no session files" "$empty_runs"
report "critora, full session files ($(du -sh "$full" | cut -f1))" "$full_runs"
bare_ms=$(echo "$bare" | awk '{print $1}' | median)
bare_kb=$(echo "$bare" | awk '{print $2}' | median)
text_ms=$(echo "$text" | awk '{print $1}' | median)
empty_ms=$(echo "$empty_runs" | awk '{print $1}' | median)
last_ms=$(echo "$full_runs" | awk '{print $1}' | median)
last_kb=$(echo "$full_runs" | awk '{print $2}' | median)
cd "$full"
files_kb=$(du -k --apparent-size Quake.DAT Quake2.DAT Inspection.DAT | awk '{s += $1} END {print s}')
# Each round's starts ran one after the other: the ratio of each pair.
seconds() { echo "$1" | awk '{print $1 / 1000}' | tr '\n' ' '; }
report_ratios 44 "critora, no session files / label+button:" critora "$(seconds "$empty_runs")" \
    window "$(seconds "$text")"
report_ratios 44 "critora, full session / label+button:" critora "$(seconds "$full_runs")" \
    window "$(seconds "$text")"
awk -v b="$bare_ms" -v t="$text_ms" -v e="$empty_ms" -v f="$last_ms" -v bk="$bare_kb" -v fk="$last_kb" \
    -v files="$files_kb" 'BEGIN {
        printf "start-up: %.2f x the bare window without session files, %.2f x with the full session\n", e / b, f / b
        printf "the bare window with a label and a button: %.2f x the bare window\n", t / b
        printf "memory above the bare window with the full session: %.2f x the session files\n", (fk - bk) / files
    }'
