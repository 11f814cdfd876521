#!/bin/sh
# Screenshots, in headless Chromium, of one page of each kind and style
# without the site kit (left) and with it (right), for the README:
#   tools/kit-screenshots.sh BUILD_DIR [OUT_DIR]
# Needs chromium and ImageMagick (apt install chromium imagemagick). The
# sample reviews are docs/kit/*.DAT; their two map shots are drawn here.
set -e
build=$(cd "$1" && pwd)
out=$(mkdir -p "${2:-docs/screenshots}" && cd "${2:-docs/screenshots}" && pwd)
samples=$(cd "$(dirname "$0")/../docs/kit" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shoot() { # page png
    chromium --headless --no-sandbox --disable-gpu --hide-scrollbars \
        --window-size=900,700 --screenshot="$2" "file://$1" >/dev/null 2>&1
}

for state in bare kit; do
    for style in html css; do
        site="$work/$state-$style"
        mkdir -p "$site/reviews"
        cp "$samples"/*.DAT "$site/"
        convert -size 200x150 gradient:'#6b3a1a'-'#1a1a1a' "$site/reviews/shot1.jpg"
        convert -size 200x150 gradient:'#1a2a4a'-'#0a0a0a' "$site/reviews/shot2.jpg"
        (cd "$site" && "$build/bin/critora-pages" render --style "$style" --no-your-review >/dev/null)
        [ "$state" = kit ] && "$build/bin/critora-pages" kit --out "$site/reviews" >/dev/null 2>&1
        shoot "$site/reviews/foundry.htm" "$work/$state-quake-$style.png"
        shoot "$site/reviews/stronghold.htm" "$work/$state-quake2-$style.png"
        [ "$style" = html ] && shoot "$site/reviews/ironworks.htm" "$work/$state-inspection.png"
    done
done
for page in quake-html quake-css quake2-html quake2-css inspection; do
    convert "$work/bare-$page.png" "$work/kit-$page.png" -bordercolor '#808080' -border 2 \
        +append -resize 66% "$out/kit-$page.png"
done
echo "screenshots in $out"
