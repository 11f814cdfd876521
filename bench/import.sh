#!/bin/bash
# critora-pages import of the largest session's pages (3 x 151 largest
# reviews, every page read back and written again in memory to be sure of it)
# into an empty session, against critora-pages render writing those pages
# into an empty folder, run side by side in pairs; prints the medians of RUNS
# pairs and the median, least and most of the per-pair ratios.
# Usage: bench/import.sh BUILD_DIR [RUNS] [STYLE]
set -e
. "$(dirname "$0")/timing.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
style=${3:-html}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/make-session"
mkdir pages
"$build/bin/critora-pages" render --style "$style" --out pages >/dev/null
render="" import=""
for i in $(seq "$runs"); do
    rm -rf fresh session && mkdir fresh session && sync
    t=$(now); "$build/bin/critora-pages" render --style "$style" --out fresh >/dev/null; render="$render $(since "$t")"
    sync
    t=$(now); "$build/bin/critora-pages" import --from pages --dir session >/dev/null; import="$import $(since "$t")"
    test "$(grep -c . session/Quake.DAT)" -gt 0
done
echo "pages ($style): $(ls pages | wc -l) files, $(du -sh pages | cut -f1)"
report_ratios 24 "import of every page:" import "$import" render "$render"
