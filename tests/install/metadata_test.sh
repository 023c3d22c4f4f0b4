#!/bin/sh
# The installed game's metadata as the desktop reads it: the desktop entry and the AppStream
# file pass their validators, the manual page formats without a warning and tells of every
# option the command's help lists, and the icons are the one picture at every size, the larger
# ones each of its pixels a square block, the scalable one the same pixels.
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
for size in 64 128 256; do
    convert "$icons/ruckon97-32.png" -scale "$size"x"$size" "$work/blocks.png"
    differ=$(compare -metric AE "$icons/ruckon97-$size.png" "$work/blocks.png" null: 2>&1) || true
    [ "$differ" = 0 ] || fail "the $size icon is not the 32 one in blocks: $differ pixels differ"
done
# The scalable icon's runs of pixels, spelt out, are the 32 one's pixels.
convert "$icons/ruckon97-32.png" txt:- |
    awk 'NR > 1 { split($1, at, /[,:]/); match($0, /#[0-9A-F]+/); print at[1], at[2], tolower(substr($0, RSTART + 1, 6)) }' |
    sort > "$work/png.txt"
awk -F'"' '/<rect/ { for (i = 0; i < $6; i++) print $2 + i, $4, substr($10, 2) }' "$icons/ruckon97.svg" |
    sort > "$work/svg.txt"
[ "$(wc -l < "$work/png.txt")" = 1024 ] || fail "the 32 icon read as $(wc -l < "$work/png.txt") pixels"
cmp -s "$work/png.txt" "$work/svg.txt" || fail "the scalable icon is not the 32 one: $(diff "$work/png.txt" "$work/svg.txt" | head)"
echo "metadata valid"
