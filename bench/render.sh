#!/bin/sh
# critora-pages render of the largest session (3 x 151 largest reviews)
# against a plain copy of the same pages and one flush of the file system,
# run side by side; prints the medians of RUNS paired runs and their ratio.
# Usage: bench/render.sh BUILD_DIR [RUNS]
set -e
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/make-session"
mkdir pages
"$build/bin/critora-pages" render --out pages >/dev/null
now() { date +%s.%N; }
render_times=""
copy_times=""
for i in $(seq "$runs"); do
    t0=$(now)
    "$build/bin/critora-pages" render --out pages >/dev/null
    t1=$(now)
    rm -rf copy
    t2=$(now)
    cp -r pages copy && sync -f copy
    t3=$(now)
    render_times="$render_times $(awk "BEGIN {print $t1 - $t0}")"
    copy_times="$copy_times $(awk "BEGIN {print $t3 - $t2}")"
done
median() { echo "$@" | tr ' ' '\n' | grep . | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
r=$(median $render_times)
c=$(median $copy_times)
echo "pages: $(ls pages | wc -l) files, $(du -sh pages | cut -f1)"
echo "render: ${r} s   copy + sync -f: ${c} s   ratio: $(awk "BEGIN {printf \"%.2f\", $r / $c}")"
