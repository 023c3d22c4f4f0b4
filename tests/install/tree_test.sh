#!/bin/sh
# The installed game as a user gets it, played from where it ends up:
#   tree_test.sh install SOURCE BUILD   `make install DESTDIR=D PREFIX=/usr`, the tree
#       copied to another folder and played there; `make uninstall` leaves none of its files;
#       the default prefix puts the command in bin.
#   tree_test.sh deb SOURCE BUILD       the Debian package: lintian finds no error, it
#       holds the command, the entry, the icons and the manual, and unpacked with dpkg -x into a
#       scratch root it plays.
set -eu
mode=$1 source=$2 build=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/ruckon-tree-XXXXXX")

# Installing writes the build's manifests; the ones a user's own install left are put back.
for m in install_manifest.txt installed_files.txt; do
    [ -e "$build/$m" ] && cp -p "$build/$m" "$work/$m.saved"
done
restore() {
    for m in install_manifest.txt installed_files.txt; do
        if [ -e "$work/$m.saved" ]; then cp -p "$work/$m.saved" "$build/$m"; else rm -f "$build/$m"; fi
    done
    rm -rf "$work"
}
trap restore EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# What an install under /usr must hold, beside the game folder.
expected_usr="games/ruckon97
share/applications/org.ruckon97.ruckon97.desktop
share/doc/ruckon97/changelog.gz
share/doc/ruckon97/copyright
share/icons/hicolor/128x128/apps/ruckon97.png
share/icons/hicolor/16x16/apps/ruckon97.png
share/icons/hicolor/22x22/apps/ruckon97.png
share/icons/hicolor/24x24/apps/ruckon97.png
share/icons/hicolor/256x256/apps/ruckon97.png
share/icons/hicolor/32x32/apps/ruckon97.png
share/icons/hicolor/48x48/apps/ruckon97.png
share/icons/hicolor/64x64/apps/ruckon97.png
share/icons/hicolor/scalable/apps/ruckon97.svg
share/man/man6/ruckon97.6.gz
share/metainfo/org.ruckon97.ruckon97.metainfo.xml"
expected_game="DMP MUSIC.S3M SETUP credits.qbm hall.qbm intro.exe mixback mixstow ruckon ruckon.qbm run setup sprites.qbm"

check_layout() {  # ROOT/usr
    usr=$1
    actual=$(cd "$usr" && find . \( -type f -o -type l \) ! -path './lib/ruckon97/*' | sed 's|^\./||' | LC_ALL=C sort)
    [ "$actual" = "$expected_usr" ] || fail "the files under $usr:
$actual"
    game=$(ls "$usr/lib/ruckon97" | LC_ALL=C sort | tr '\n' ' ')
    [ "$game" = "$expected_game " ] || fail "the game folder holds: $game"
    [ "$(readlink "$usr/lib/ruckon97/SETUP")" = setup ] || fail "SETUP is not a link to setup"
    # The PC once: ruckon the one program file, every other program a link to it.
    [ -f "$usr/lib/ruckon97/ruckon" ] && [ ! -L "$usr/lib/ruckon97/ruckon" ] || fail "ruckon is not a file"
    for p in run setup mixstow mixback intro.exe DMP; do
        [ "$(readlink "$usr/lib/ruckon97/$p")" = ruckon ] || fail "$p is not a link to ruckon"
    done
    for p in games/ruckon97 lib/ruckon97/run lib/ruckon97/DMP; do
        [ -x "$usr/$p" ] || fail "$p is not a program"
    done
}

# CMAKE_FLAGS= and LEAN= keep the build's own configuration (type, compiler, warnings as they
# were set), so that installing from it builds nothing anew.
case $mode in
install)
    make -s -C "$source" install BUILD="$build" CMAKE_FLAGS= LEAN= JOBS=1 DESTDIR="$work/stage" PREFIX=/usr \
        > "$work/install.log" 2>&1 || fail "make install: $(tail -20 "$work/install.log")"
    check_layout "$work/stage/usr"

    # A copy elsewhere, with the original gone, still finds its files.
    mkdir -p "$work/elsewhere"
    cp -a "$work/stage" "$work/elsewhere/copied tree"
    echo "not the game's" > "$work/stage/usr/games/other-game"
    make -s -C "$source" uninstall BUILD="$build" > "$work/uninstall.log" 2>&1 ||
        fail "make uninstall: $(cat "$work/uninstall.log")"
    left=$(cd "$work/stage" && find . ! -type d)
    [ "$left" = "./usr/games/other-game" ] || fail "make uninstall left: $left"
    [ ! -e "$work/stage/usr/lib/ruckon97" ] || fail "make uninstall left the game folder"

    make -s -C "$source" install BUILD="$build" CMAKE_FLAGS= LEAN= JOBS=1 DESTDIR="$work/local" \
        > "$work/install.log" 2>&1 || fail "make install (default prefix): $(tail -20 "$work/install.log")"
    [ -x "$work/local/usr/local/bin/ruckon97" ] && [ -x "$work/local/usr/local/lib/ruckon97/run" ] ||
        fail "the default prefix: $(cd "$work/local" && find . -name ruckon97)"
    make -s -C "$source" uninstall BUILD="$build" > "$work/uninstall.log" 2>&1 ||
        fail "make uninstall (default prefix): $(cat "$work/uninstall.log")"
    [ -z "$(cd "$work/local" && find . ! -type d)" ] || fail "make uninstall left files under /usr/local"

    tree="$work/elsewhere/copied tree"
    ;;
deb)
    (cd "$build" && cpack -G DEB -B "$work/pkg") > "$work/cpack.log" 2>&1 || fail "cpack: $(tail -20 "$work/cpack.log")"
    deb=$(ls "$work/pkg"/ruckon97_*_*.deb)
    lintian --fail-on error --tag-display-limit 0 "$deb" > "$work/lintian.log" 2>&1 ||
        fail "lintian: $(cat "$work/lintian.log")"
    grep -v '^running with root' "$work/lintian.log" || true
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libsdl2 libopenmpt libc6 zlib1g; do
        echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
    done
    [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the section is not games"
    dpkg -x "$deb" "$work/root"
    check_layout "$work/root/usr"
    tree="$work/root"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

played=0
sh "$here/play_installed.sh" "$tree" "$tree/usr/games/ruckon97" || played=$?
exit $played
