#!/bin/sh
# What SDL2 would weigh in the page: SDL2 from Debian's source package built for WebAssembly
# (once, into BUILD/web-deps), and a probe that uses what the window does of it (video with a
# streaming texture, events, game controllers, audio) linked with and without it, beside the
# page's own front end on the browser's html5 API. Takes a few minutes the first time.
#   bench/web/sdl_weight.sh BUILD
set -eu
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
deps=$build/web-deps
export NODE_PATH=/usr/share/nodejs
sh "$here/../../host/web/sources.sh" "$deps" libsdl2
if [ ! -f "$deps/sdl2-prefix/lib/libSDL2.a" ]; then
    emcmake cmake -S "$deps/libsdl2" -B "$deps/sdl2-build" -DCMAKE_BUILD_TYPE=MinSizeRel \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF \
        -DCMAKE_INSTALL_PREFIX="$deps/sdl2-prefix" >"$deps/sdl2-configure.log" 2>&1
    cmake --build "$deps/sdl2-build" -j "${JOBS:-6}" >"$deps/sdl2-build.log" 2>&1
    cmake --install "$deps/sdl2-build" >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
emcc -Os "$here/sdl_weight_probe.c" -I"$deps/sdl2-prefix/include/SDL2" "$deps/sdl2-prefix/lib/libSDL2.a" \
    -o "$work/sdl_probe.js"
cat > "$work/html5_probe.c" <<'C'
#include <emscripten.h>
#include <emscripten/html5.h>
static EM_BOOL key(int t, const EmscriptenKeyboardEvent* e, void* u) { (void)t; (void)e; (void)u; return 1; }
static void frame(void)
{
    emscripten_sample_gamepad_data();
    EM_ASM({ const c = document.getElementById("screen"); if (c) c.getContext("2d"); });
}
int main(void)
{
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, 0, 1, key);
    emscripten_set_main_loop(frame, 0, 1);
    return 0;
}
C
emcc -Os "$work/html5_probe.c" -o "$work/html5_probe.js"
size() { printf '%9d bytes, %9d gzip' "$(wc -c < "$1")" "$(gzip -9c "$1" | wc -c)"; }
echo "a probe of the window's use of SDL2 ($(basename "$(ls "$deps"/libsdl2_*.dsc | head -n 1)" .dsc), Debian's source, built for WebAssembly):"
echo "  wasm $(size "$work/sdl_probe.wasm")   js $(size "$work/sdl_probe.js")"
echo "the same on the browser's html5 API, as the page's front end does it:"
echo "  wasm $(size "$work/html5_probe.wasm")   js $(size "$work/html5_probe.js")"
