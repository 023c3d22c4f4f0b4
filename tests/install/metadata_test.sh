#!/bin/sh
# The installed game's metadata as the desktop reads it: the desktop entry and the AppStream
# file pass their validators, the manual page formats without a warning and tells of every
# option the command's help lists, and the icons are drawn at every size, transparent around
# the shape, the 16 pixel one showing its paddles and ball, the scalable one a few shapes.
#   metadata_test.sh SOURCE BUILD COMMAND
set -eu
source=$1 build=$2 command=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/ruckon-meta-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

id=org.ruckon97.ruckon97
cp "$source/packaging/ruckon97.desktop" "$work/$id.desktop"
desktop-file-validate "$work/$id.desktop" || fail "desktop-file-validate"
grep -qx 'Terminal=false' "$work/$id.desktop" || fail "the entry opens a terminal: SETUP and the report show in the window"
appstreamcli validate --no-net --explain "$build/packaging/$id.metainfo.xml" || fail "appstreamcli validate"

page=$build/packaging/ruckon97.6
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" > "$work/page.txt" 2> "$work/page.err" ||
    fail "man: $(cat "$work/page.err")"
[ ! -s "$work/page.err" ] || fail "the manual page: $(cat "$work/page.err")"
for option in $("$command" --help | grep -o -- '--[a-z]*' | sort -u); do
    grep -q -- "$option" "$work/page.txt" || fail "the manual page does not tell of $option"
done

icons=$build/packaging/icons
for size in 16 22 24 32 48 64 128 256; do
    [ "$(identify -format '%w %h' "$icons/ruckon97-$size.png")" = "$size $size" ] ||
        fail "the $size icon is $(identify -format '%w x %h' "$icons/ruckon97-$size.png")"
done
# Each icon: transparent in its corners, opaque in its middle.
for size in 16 22 24 32 48 64 128 256; do
    corner=$(convert "$icons/ruckon97-$size.png" -format '%[fx:p{0,0}.a]' info:)
    middle=$(convert "$icons/ruckon97-$size.png" -format "%[fx:p{$((size / 2)),$((size / 2))}.a]" info:)
    [ "$corner" = 0 ] && [ "$middle" = 1 ] ||
        fail "the $size icon is not transparent around its shape (corner $corner, middle $middle)"
done
# At 16 pixels the two paddles and the ball stand out of the dark field: the pixel at each is
# light (the paddles) or yellow (the ball), the field's dark.
luma() { convert "$icons/ruckon97-16.png" -format "%[fx:int(255*p{$1,$2}.intensity)]" info:; }
for at in "3 9" "11 6"; do
    # shellcheck disable=SC2086
    [ "$(luma $at)" -gt 200 ] || fail "no paddle at ($at) of the 16 icon"
done
[ "$(luma 6 11)" -lt 40 ] || fail "the 16 icon's field is not dark at (6, 11)"
ball=$(convert "$icons/ruckon97-16.png" -format '%[fx:p{8,7}.r > 0.9 && p{8,7}.b < 0.4]' info:)
[ "$ball" = 1 ] || fail "no ball at (8, 7) of the 16 icon"
# The scalable icon is a drawing of a few shapes, and the 256 icon has their colours where they
# lie: each shape's fill at a point only it covers.
shapes=$(grep -c '<rect\|<circle' "$icons/ruckon97.svg")
[ "$shapes" -le 10 ] || fail "the scalable icon has $shapes shapes"
grep -v '^<svg\|^</svg>\|^<rect \|^<circle ' "$icons/ruckon97.svg" && fail "the scalable icon holds more than rectangles and circles"
fill_at() { convert "$icons/ruckon97-256.png" -format "%[hex:p{$1,$2}]" info: | cut -c1-6 | tr 'A-F' 'a-f'; }
awk -F'"' '/<rect/ { print int($2 + $6 / 2), int($4 + 4), substr($12, 2) }
           /<circle/ && !/opacity/ { print int($2), int($4), substr($8, 2) }' "$icons/ruckon97.svg" |
    tail -n 3 > "$work/shapes.txt"
while read -r x y fill; do
    [ "$(fill_at "$x" "$y")" = "$fill" ] || fail "the 256 icon is $(fill_at "$x" "$y") at ($x, $y), the drawing $fill"
done < "$work/shapes.txt"
[ "$(wc -l < "$work/shapes.txt")" = 3 ] || fail "the drawing's paddles and ball were not found"
echo "metadata valid"
