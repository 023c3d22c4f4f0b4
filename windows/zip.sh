#!/bin/sh
# The zip a player unpacks anywhere, BUILD/ruckon97-windows.zip: one folder, ruckon97, with
# ruckon97.exe, the game directory's programs (ruckon.exe and its further names) stripped of
# their debugging information, the pictures and the music, a README and the licences of the
# game and of the libraries linked into its programs.   windows/zip.sh BUILD
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
game=$build/windows-build/ruckon
deps=$build/windows-deps
stage=$build/windows-zip
rm -rf "$stage"
mkdir -p "$stage/ruckon97/licences"
for f in "$game"/*; do
    name=$(basename "$f")
    case $name in
    *.exe) x86_64-w64-mingw32-strip -o "$stage/ruckon97/$name" "$f" ;;
    *) cp "$f" "$stage/ruckon97/$name" ;;
    esac
done
cp "$here/README.txt" "$stage/ruckon97/README.txt"
cp "$top/packaging/copyright" "$stage/ruckon97/licences/ruckon97.txt"
for lib in libsdl2 libopenmpt zlib giflib nettle; do
    cp "$deps/$lib/debian/copyright" "$stage/ruckon97/licences/$lib.txt"
done
cp /usr/share/doc/mingw-w64-common/copyright "$stage/ruckon97/licences/mingw-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright "$stage/ruckon97/licences/gcc-runtime.txt"
# The same files give the same zip: fixed times, sorted names, no extra attributes.
find "$stage" -exec touch -h -d 1997-11-01T12:00:00Z {} +
rm -f "$build/ruckon97-windows.zip.new"
(cd "$stage" && find ruckon97 -type f | LC_ALL=C sort | zip -X -9 -q "$build/ruckon97-windows.zip.new" -@)
mv "$build/ruckon97-windows.zip.new" "$build/ruckon97-windows.zip"
echo "windows: $build/ruckon97-windows.zip ($(du -k "$build/ruckon97-windows.zip" | cut -f1) KiB)"
