#!/bin/sh
# Builds libopenmpt for WebAssembly from Debian's source package (host/web/sources.sh) into
# DIR/prefix: the static library and its headers, without the player and the codecs the
# module format does not need.   host/web/libopenmpt.sh DIR
set -eu
dir=$(cd "$1" && pwd)
[ -f "$dir/prefix/lib/libopenmpt.a" ] && exit 0
export NODE_PATH=/usr/share/nodejs
rm -rf "$dir/libopenmpt-build"
mkdir -p "$dir/libopenmpt-build"
cd "$dir/libopenmpt-build"
# The configure script does not know WebAssembly by name: any cross triple keeps it from running
# what it compiles, and emconfigure gives it the compilers.
emconfigure "$dir/libopenmpt/configure" --prefix="$dir/prefix" --host=i686-pc-linux-gnu \
    --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
    --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
    --without-vorbisfile --without-pulseaudio --without-portaudio --without-portaudiocpp \
    --without-sndfile --without-flac CXXFLAGS="-O2" CFLAGS="-O2" >configure.log 2>&1 ||
    { tail -n 20 configure.log >&2; exit 1; }
emmake make -j "${JOBS:-6}" >make.log 2>&1 || { tail -n 20 make.log >&2; exit 1; }
emmake make install >install.log 2>&1 || { tail -n 20 install.log >&2; exit 1; }
