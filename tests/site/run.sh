#!/bin/sh
# The modern site as its readers meet it: a session of every page decision,
# written by `critora-pages site`, checked by check.mjs. The pages of the two
# older styles are checked byte for byte by the core tests.
#   tests/site/run.sh BUILD_DIR
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bin/site-session"
"$build/bin/critora-pages" site --out "$work/site" --url https://reviews.example.com/maps/ \
    --title "Ann's map reviews" --settings "$work/none.ini" >/dev/null
node "$here/check.mjs" "$work/site" https://reviews.example.com/maps/ \
    --search "zanzibar=q0.htm" --search "chateau=q0.htm" --search "grey section=ins0.htm,ins1.htm,ins2.htm,ins3.htm" \
    --search "grade b=q2-1.htm" \
    --search "halls=q1.htm,q2.htm,q3.htm,q4.htm,q5.htm,q6.htm,q7.htm,q8.htm,q9.htm,q10.htm"
