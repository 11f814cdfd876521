#!/bin/sh
# Loading the largest session (3 x 151 largest reviews) in a fresh process,
# against a fresh process that only reads the same files and splits them into
# lines; medians of RUNS paired runs, their ratio, and each process's peak
# memory.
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
l=$(median $load); s=$(median $split); lk=$(median $load_kb); sk=$(median $split_kb)
echo "session files: $files_kb KiB"
echo "load: $l ms   read and split: $s ms   ratio: $(ratio "$l" "$s")"
echo "peak memory: load $lk KiB, read and split $sk KiB"
