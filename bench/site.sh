#!/bin/bash
# critora-pages site of the largest session (3 x 151 reviews of 151 lines of
# prose) against critora-pages render --style modern of the same pages: what
# the site costs over the pages alone. RUNS pairs, back to back, the order
# within a pair alternating; prints the median of the per-pair ratios with
# their least and most, into an empty folder and over the last run's files.
# Usage: bench/site.sh BUILD_DIR [RUNS]
set -e
. "$(dirname "$0")/timing.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/make-session" --prose
site() { "$build/bin/critora-pages" site --out "$1" --url https://example.com/maps/ >/dev/null; }
render() { "$build/bin/critora-pages" render --style modern --out "$1" >/dev/null; }
fresh_site="" fresh_render="" over_site="" over_render=""
for i in $(seq "$runs"); do
    rm -rf s r && sync
    if [ $((i % 2)) -eq 0 ]; then
        t=$(now); site s; fresh_site="$fresh_site $(since "$t")"; sync
        t=$(now); render r; fresh_render="$fresh_render $(since "$t")"; sync
    else
        t=$(now); render r; fresh_render="$fresh_render $(since "$t")"; sync
        t=$(now); site s; fresh_site="$fresh_site $(since "$t")"; sync
    fi
    t=$(now); site s; over_site="$over_site $(since "$t")"; sync
    t=$(now); render r; over_render="$over_render $(since "$t")"; sync
done
echo "site: $(find s -type f | wc -l) files, $(du -sh s | cut -f1); search index $(du -sh s/search | cut -f1)"
report_ratios 24 "into an empty folder:" site "$fresh_site" "render" "$fresh_render"
report_ratios 24 "again, nothing changed:" site "$over_site" "render" "$over_render"
