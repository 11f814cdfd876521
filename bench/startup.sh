#!/bin/sh
# Start-up time and resident memory of critora against a bare Qt window of
# the same size, each the median of nine runs under an X server (Xvfb when
# none is there). Usage: bench/startup.sh [build folder]
set -eu
[ -n "${DISPLAY:-}" ] || exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
bin=$(cd "${1:-build}/bin" && pwd)
runs=9

# Prints "milliseconds kilobytes" for one start: the time until the window
# titled $1 is mapped, and the resident memory a moment later.
start_once() {
    title=$1; shift
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    pid=$!
    tries=0
    until xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 4000 ] || ! kill -0 "$pid" 2>/dev/null; then
            echo "startup.sh: no window \"$title\" from $*" >&2
            kill "$pid" 2>/dev/null
            exit 1
        fi
        sleep 0.005
    done
    t1=$(date +%s%N)
    sleep 1
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
    kill "$pid"; wait "$pid" 2>/dev/null || true
    echo "$(( (t1 - t0) / 1000000 )) $rss"
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

measure() {
    label=$1; shift
    results=$(for i in $(seq $runs); do start_once "$@"; done)
    ms=$(echo "$results" | awk '{print $1}' | median)
    kb=$(echo "$results" | awk '{print $2}' | median)
    printf '%-40s %6s ms %8s KiB\n' "$label" "$ms" "$kb"
    last_ms=$ms; last_kb=$kb
}

empty=$(mktemp -d); full=$(mktemp -d)
trap 'rm -rf "$empty" "$full"' EXIT
(cd "$full" && "$bin/make-session")

cd "$empty"
measure "bare Qt window" "Bare window" "$bin/bare-window"
bare_ms=$last_ms; bare_kb=$last_kb
measure "critora, no session files" "Main menu" "$bin/critora"
empty_ms=$last_ms
cd "$full"
measure "critora, full session files ($(du -sh . | cut -f1))" "Main menu" "$bin/critora"
files_kb=$(du -k --apparent-size Quake.DAT Quake2.DAT Inspection.DAT | awk '{s += $1} END {print s}')
awk -v b="$bare_ms" -v e="$empty_ms" -v f="$last_ms" -v bk="$bare_kb" -v fk="$last_kb" \
    -v files="$files_kb" 'BEGIN {
        printf "start-up: %.2f x the bare window without session files, %.2f x with the full session\n", e / b, f / b
        printf "memory above the bare window with the full session: %.2f x the session files\n", (fk - bk) / files
    }'
