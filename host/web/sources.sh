#!/bin/sh
# Fetches and unpacks Debian source packages into DIR, through a private apt configuration kept
# in DIR/apt (its own deb-src list, package lists and cache), so the system's apt setup is left
# as it is.   host/web/sources.sh DIR PACKAGE...
set -eu
mkdir -p "$1"
dir=$(cd "$1" && pwd)
shift
apt=$dir/apt
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d"
cat > "$apt/sources.list" <<LIST
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
LIST
opts="-o Dir::Etc::sourcelist=$apt/sources.list -o Dir::Etc::sourceparts=$apt/sources.list.d
      -o Dir::State::Lists=$apt/lists -o Dir::Cache=$apt/cache -o Debug::NoLocking=1 -o APT::Sandbox::User=root"
[ -f "$apt/lists/updated" ] || { apt-get $opts -qq update && touch "$apt/lists/updated"; }
cd "$dir"
for pkg in "$@"; do
    [ -f "$pkg.unpacked" ] && continue
    apt-get $opts -qq source --download-only "$pkg"
    dsc=$(ls -t "${pkg}"_*.dsc | head -n 1)
    rm -rf "$pkg"
    dpkg-source --no-check -x "$dsc" "$pkg" >/dev/null
    touch "$pkg.unpacked"
done
