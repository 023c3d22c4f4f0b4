#!/bin/sh
# Builds the Windows build's libraries from Debian's source packages (host/web/sources.sh) with
# the cross compilers into DIR/prefix, static: zlib, giflib, SDL2, libopenmpt, nettle and GoogleTest.
# Each is built once; a finished one leaves DIR/NAME.built.   windows/deps.sh DIR
set -eu
dir=$(mkdir -p "$1" && cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/.." && pwd)
jobs=${JOBS:-6}
prefix=$dir/prefix
host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-gcc-ar-posix RANLIB=$host-gcc-ranlib-posix
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
sh "$top/host/web/sources.sh" "$dir" zlib giflib libsdl2 libopenmpt nettle googletest
mkdir -p "$prefix/lib/pkgconfig" "$prefix/include"

# Runs a step with its output in DIR/NAME.log, whose end is shown when it fails.
logged() {
    name=$1; shift
    "$@" >>"$dir/$name.log" 2>&1 || { tail -n 30 "$dir/$name.log" >&2; exit 1; }
}
cmake_lib() {
    name=$1; shift
    rm -rf "$dir/$name-build"
    logged "$name" cmake -S "$dir/$name" -B "$dir/$name-build" \
        -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" -DRUCKON_WINDOWS_DEPS="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    logged "$name" cmake --build "$dir/$name-build" -j "$jobs"
    logged "$name" cmake --install "$dir/$name-build"
}

if [ ! -f "$dir/zlib.built" ]; then
    # The library's sources compiled one by one (Debian's source has no makefile for mingw).
    rm -f "$dir/zlib.log"
    rm -rf "$dir/zlib-build" && mkdir -p "$dir/zlib-build"
    for src in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
               inflate inftrees trees uncompr zutil; do
        logged zlib $CC -O2 -c "$dir/zlib/$src.c" -o "$dir/zlib-build/$src.o"
    done
    rm -f "$prefix/lib/libz.a"
    logged zlib $AR rcs "$prefix/lib/libz.a" "$dir"/zlib-build/*.o
    cp "$dir/zlib/zlib.h" "$dir/zlib/zconf.h" "$prefix/include/"
    version=$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$dir/zlib/zlib.h")
    printf 'prefix=%s\nName: zlib\nDescription: zlib\nVersion: %s\nLibs: -L%s/lib -lz\nCflags: -I%s/include\n' \
        "$prefix" "$version" "$prefix" "$prefix" > "$prefix/lib/pkgconfig/zlib.pc"
    touch "$dir/zlib.built"
fi

if [ ! -f "$dir/giflib.built" ]; then
    # The library's four sources, without the tools that its makefile builds beside them.
    rm -f "$dir/giflib.log"
    rm -rf "$dir/giflib-build" && mkdir -p "$dir/giflib-build"
    for src in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
        [ -f "$dir/giflib/$src.c" ] || continue
        logged giflib $CC -O2 -c "$dir/giflib/$src.c" -o "$dir/giflib-build/$src.o"
    done
    rm -f "$prefix/lib/libgif.a"
    logged giflib $AR rcs "$prefix/lib/libgif.a" "$dir"/giflib-build/*.o
    cp "$dir/giflib/gif_lib.h" "$prefix/include/"
    touch "$dir/giflib.built"
fi

if [ ! -f "$dir/libsdl2.built" ]; then
    rm -f "$dir/libsdl2.log"
    cmake_lib libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=OFF
    touch "$dir/libsdl2.built"
fi

if [ ! -f "$dir/libopenmpt.built" ]; then
    rm -f "$dir/libopenmpt.log"
    rm -rf "$dir/libopenmpt-build" && mkdir -p "$dir/libopenmpt-build"
    cd "$dir/libopenmpt-build"
    logged libopenmpt "$dir/libopenmpt/configure" --prefix="$prefix" --host=$host \
        --disable-shared --enable-static --disable-openmpt123 --disable-examples --disable-tests \
        --disable-doxygen-doc --without-zlib --without-mpg123 --without-ogg --without-vorbis \
        --without-vorbisfile --without-pulseaudio --without-portaudio --without-portaudiocpp \
        --without-sndfile --without-flac CXXFLAGS="-O2" CFLAGS="-O2"
    logged libopenmpt make -j "$jobs"
    logged libopenmpt make install
    cd "$dir"
    touch "$dir/libopenmpt.built"
fi

if [ ! -f "$dir/nettle.built" ]; then
    # The relay protocols' keyed hashes: the library of hashes alone, without the public-key
    # half (which needs GMP) and in C, without its assembler.
    rm -f "$dir/nettle.log"
    rm -rf "$dir/nettle-build" && mkdir -p "$dir/nettle-build"
    # The unpacked files' times say nothing of which was made from which: the generated ones
    # are marked newer than their sources, so that make runs no autotools.
    (cd "$dir/nettle" && touch aclocal.m4 && touch configure config.h.in && touch stamp-h.in)
    cd "$dir/nettle-build"
    logged nettle "$dir/nettle/configure" --prefix="$prefix" --host=$host \
        --disable-shared --enable-static --disable-public-key --disable-assembler \
        --disable-documentation --disable-openssl CFLAGS="-O2"
    logged nettle make -j "$jobs" libnettle.a nettle.pc
    logged nettle make install-headers install-static install-pkgconfig
    cd "$dir"
    touch "$dir/nettle.built"
fi

if [ ! -f "$dir/googletest.built" ]; then
    rm -f "$dir/googletest.log"
    cmake_lib googletest -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
    touch "$dir/googletest.built"
fi
