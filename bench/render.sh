#!/bin/bash
# critora-pages render of the largest session (3 x 151 largest reviews)
# against a plain copy of the same pages and one flush of the file system,
# run side by side in pairs; prints the medians of RUNS pairs and the median,
# least and most of the per-pair ratios.
# Twice: into an empty folder against a copy into an empty folder, and over
# the pages of the last run (nothing changed, so no page is written)
# against a copy over the last copy, since
# replacing 39 MB of pages costs the file system more than writing them anew.
# Usage: bench/render.sh BUILD_DIR [RUNS]
set -e
. "$(dirname "$0")/timing.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/make-session"
mkdir pages
"$build/bin/critora-pages" render --out pages >/dev/null
fresh_render="" fresh_copy="" over_render="" over_copy=""
for i in $(seq "$runs"); do
    rm -rf fresh copy && mkdir fresh && sync
    t=$(now); "$build/bin/critora-pages" render --out fresh >/dev/null; fresh_render="$fresh_render $(since "$t")"
    sync
    t=$(now); cp -r pages copy && sync -f copy; fresh_copy="$fresh_copy $(since "$t")"
    sync
    t=$(now); "$build/bin/critora-pages" render --out fresh >/dev/null; over_render="$over_render $(since "$t")"
    sync
    t=$(now); cp -r pages/. copy/ && sync -f copy; over_copy="$over_copy $(since "$t")"
done
echo "pages: $(ls pages | wc -l) files, $(du -sh pages | cut -f1)"
report_ratios 24 "into an empty folder:" render "$fresh_render" "copy + sync -f" "$fresh_copy"
report_ratios 24 "again, nothing changed:" render "$over_render" "copy + sync -f" "$over_copy"
