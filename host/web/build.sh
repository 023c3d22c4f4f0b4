#!/bin/sh
# Builds the page into BUILD/web: the program for WebAssembly (BUILD/web-build), the page, and
# the game's files from the native build's game folder, listed in files.txt.
set -eu
build=$(cd "${1:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
out=$build/web
# Emscripten's JavaScript steps need the system's node modules (acorn).
export NODE_PATH=/usr/share/nodejs
mkdir -p "$out"
# libopenmpt from Debian's source package, fetched and built once into BUILD/web-deps.
sh "$here/sources.sh" "$build/web-deps" libopenmpt
sh "$here/libopenmpt.sh" "$build/web-deps"
# The project itself, configured under emscripten (host/web/page.cmake): only the page's program
# and the libraries it links are built. A build folder configured from another source folder is
# made anew, since CMake refuses it.
cache=$build/web-build/CMakeCache.txt
if [ -f "$cache" ] && ! grep -qx "CMAKE_HOME_DIRECTORY:INTERNAL=$top" "$cache"; then
    rm -rf "$build/web-build"
fi
emcmake cmake -S "$top" -B "$build/web-build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TARGET_MESSAGES=OFF -DRUCKON_WERROR="${WERROR:-OFF}" \
    -DRUCKON_NATIVE_BUILD="$build" -DRUCKON_WEB_OUT="$out" \
    -DRUCKON_OPENMPT_PREFIX="$build/web-deps/prefix" >"$build/web-configure.log" 2>&1 ||
    { tail -n 20 "$build/web-configure.log" >&2; exit 1; }
cmake --build "$build/web-build" -j "${JOBS:-6}" --target page
cp "$here/page/index.html" "$here/page/page.js" "$here/page/manifest.webmanifest" "$out/"
: > "$out/files.txt.new"
for name in ruckon.qbm sprites.qbm credits.qbm hall.qbm MUSIC.S3M; do
    cp "$build/ruckon/$name" "$out/$name"
    echo "$name" >> "$out/files.txt.new"
done
mv "$out/files.txt.new" "$out/files.txt"
# The app's icons and the favicon, drawn by the native build's icon maker.
cmake --build "$build" --target iconmaker >/dev/null
"$build/packaging/iconmaker" "$out" 32 192 512
mv "$out/ruckon97-32.png" "$out/favicon.png"
mv "$out/ruckon97-192.png" "$out/icon-192.png"
mv "$out/ruckon97-512.png" "$out/icon-512.png"
# The service worker keeps every file of the page; its version is the files' digest.
kept="index.html page.js manifest.webmanifest ruckon.js ruckon.wasm files.txt favicon.png icon-192.png icon-512.png $(cat "$out/files.txt")"
version=$(cd "$out" && cat $kept | sha256sum | cut -c1-16)
list=$(for f in $kept; do printf "'%s', " "$f"; done)
sed -e "s/@VERSION@/$version/" -e "s/@FILES@/${list%, }/" "$here/page/sw.js.in" > "$out/sw.js"
# The page is as new as the game folder it was made beside (its test compares the two).
touch "$out/ruckon.wasm"
echo "web: the page is in $out (make web-serve serves it on http://127.0.0.1:8097/)"
