#!/bin/bash
# critora-pages thumbs (every small picture made again, --force) against
# vipsthumbnail on the same 100 large JPEGs (4000 x 3000, a photograph's mix
# of smooth shading, noise and edges), both at 200 x 150 filled and centred,
# JPEG quality 85, run side by side in pairs; prints the medians of RUNS pairs
# and the median, least and most of the per-pair ratios. Both use every core.
# Then the spread (standard deviation, grey levels) of each tool's thumbnail
# of black and white stripes 1 to 5 pixels wide, where an even grey is right.
# Needs vipsthumbnail (Debian's libvips-tools).
# Usage: bench/thumbs.sh BUILD_DIR [RUNS]
set -e
. "$(dirname "$0")/timing.sh"
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
command -v vipsthumbnail >/dev/null || { echo "vipsthumbnail is not installed (apt-get install libvips-tools)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
TMPDIR=$work "$build/bin/make-session" --pictures 100
mkdir pictures vips
vips gaussnoise noise.v 4000 3000 --mean 128 --sigma 40
vips gaussblur noise.v smooth.v 6
vips xyz xy.v 4000 3000
vips extract_band xy.v x.v 0
vips linear x.v ramp.v 0.05 0
vips add smooth.v ramp.v sum.v
vips bandjoin "sum.v noise.v smooth.v" photo.v
vips cast photo.v photo8.v uchar
vips copy photo8.v "photo.jpg[Q=90]"
for i in $(seq 0 99); do cp photo.jpg "pictures/large-$i.jpg"; done
echo "pictures: 100 x $(du -h photo.jpg | cut -f1), $(vipsheader photo.jpg)"

ours="" theirs=""
for i in $(seq "$runs"); do
    t=$(now); "$build/bin/critora-pages" thumbs --force --kind quake >/dev/null 2>&1
    ours="$ours $(since "$t")"
    t=$(now); vipsthumbnail pictures/large-*.jpg --size 200x150 --smartcrop centre \
        -o "$work/vips/%s.jpg[Q=85]"
    theirs="$theirs $(since "$t")"
done
[ "$(ls pictures/small-*.jpg | wc -l)" = 100 ] || { echo "thumbs did not make 100 small pictures"; exit 1; }
report_ratios 24 "100 large JPEGs:" thumbs "$ours" vipsthumbnail "$theirs"

# Stripes 1 to 5 pixels wide.
for width in 1 2 3 5; do
    python3 -c "
w, h = 4000, 3000
row = bytes(255 if (x // $width) % 2 else 0 for x in range(w))
open('s.pgm', 'wb').write(b'P5 %d %d 255\n' % (w, h) + row * h)"
    vips copy s.pgm "s.jpg[Q=95]"
    rm -f pictures/*
    cp s.jpg pictures/large-0.jpg
    "$build/bin/critora-pages" thumbs --force --kind quake >/dev/null 2>&1
    vips colourspace pictures/small-0.jpg ours.v b-w
    vipsthumbnail s.jpg --size 200x150 --smartcrop centre -o "$work/theirs.jpg[Q=85]"
    vips colourspace theirs.jpg theirs.v b-w
    printf "%d-pixel stripes, spread (grey levels): thumbs %.2f   vipsthumbnail %.2f\n" "$width" \
        "$(vips deviate ours.v)" "$(vips deviate theirs.v)"
done
