#!/bin/sh
# Loading the largest session (3 x 151 largest reviews) in a fresh process,
# against a fresh process that only reads the same files and splits them into
# lines, run side by side in pairs; the medians of RUNS pairs, the median,
# least and most of the per-pair ratios, and each process's peak memory.
# Usage: bench/load.sh BUILD_DIR [RUNS]
set -e
. "$(dirname "$0")/timing.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/make-session"
files_kb=$(du -k --apparent-size Quake.DAT Quake2.DAT Inspection.DAT | awk '{s += $1} END {print s}')
load=""; split=""; load_kb=""; split_kb=""
for i in $(seq "$runs"); do
    set -- $("$build/bin/load-session" load); load="$load $1"; load_kb="$load_kb $2"
    set -- $("$build/bin/load-session" split); split="$split $1"; split_kb="$split_kb $2"
done
lk=$(median $load_kb); sk=$(median $split_kb)
echo "session files: $files_kb KiB"
# load-session prints milliseconds; report_ratios reads seconds.
report_ratios 8 "load:" load "$(for t in $load; do awk "BEGIN {print $t / 1000}"; done)" \
    "read and split" "$(for t in $split; do awk "BEGIN {print $t / 1000}"; done)"
echo "peak memory: load $lk KiB, read and split $sk KiB"
