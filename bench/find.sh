#!/bin/bash
# critora-pages find over the largest session (3 x 151 largest reviews)
# against grep -c of the same word over the same session files, run side by
# side in pairs; prints the medians of RUNS pairs and the median, least and
# most of the per-pair ratios. grep counts raw bytes; find reads every
# review as its reader sees it (tags, references, case and accents).
# Usage: bench/find.sh BUILD_DIR [RUNS]
set -e
. "$(dirname "$0")/timing.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/make-session" --prose
ours="" theirs=""
for i in $(seq "$runs"); do
    t=$(now); "$build/bin/critora-pages" find castle >/dev/null || true; ours="$ours $(since "$t")"
    t=$(now); grep -c -i castle Quake.DAT Quake2.DAT Inspection.DAT >/dev/null || true
    theirs="$theirs $(since "$t")"
done
echo "session files: $(du -ch Quake.DAT Quake2.DAT Inspection.DAT | tail -1 | cut -f1)"
report_ratios 14 "find a word:" find "$ours" "grep -c -i" "$theirs"
