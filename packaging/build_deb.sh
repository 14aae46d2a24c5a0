#!/usr/bin/env bash
# The Debian package as it ships: the program built with Debian's hardening flags from
# dpkg-buildflags (stack protector, FORTIFY, RELRO with BIND_NOW, PIE), stripped, and the .deb made
# by cpack with the commit's date as SOURCE_DATE_EPOCH, so that two builds of one commit are the
# same byte for byte. Prints the package's path.
#
#   packaging/build_deb.sh      builds in build-deb/ of the source tree, whose path the program
#                               then holds nowhere (the compiler writes the tree's folder as ".")
#
# SOURCE_DATE_EPOCH, when set, is taken as it is (a copy of the tree without its git history).
set -euo pipefail
SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$SRC/build-deb"
fail() { echo "build_deb: $*" >&2; exit 1; }
source "$SRC/tools/setup.sh"
install_missing "${DEB_BUILD_PACKAGES[@]}"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  [ -e "$SRC/.git" ] && SOURCE_DATE_EPOCH="$(git -C "$SRC" log -1 --format=%ct)" ||
    fail "no SOURCE_DATE_EPOCH, and $SRC has no git history to take the commit's date from"
fi
export SOURCE_DATE_EPOCH
# The files' modes in the package do not depend on the builder's umask.
umask 022
# dpkg-buildflags maps the folder it runs in to "." in what the compiler writes (-ffile-prefix-map).
cd "$SRC"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
# CMAKE_BUILD_TYPE None: the flags are dpkg-buildflags' alone. The install prefix is the package's.
cmake -S "$SRC" -B "$dir" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DTOPKULE_PACKAGE=ON \
  -DTOPKULE_TESTS=OFF -DTOPKULE_BENCH=OFF "-DCMAKE_CXX_FLAGS=$CXXFLAGS" "-DCMAKE_EXE_LINKER_FLAGS=$LDFLAGS" >/dev/null
cmake --build "$dir" -j "$(njobs)" >"$dir/build.log" 2>&1 ||
  { tail -n 40 "$dir/build.log" >&2; fail "the build failed (the whole log: $dir/build.log)"; }
rm -f "$dir"/topkule_*.deb
(cd "$dir" && cpack -G DEB) >"$dir/cpack.log" 2>&1 || { cat "$dir/cpack.log" >&2; fail "cpack failed"; }
version="$(sed -nE 's/^project\(topkule VERSION ([0-9.]+) .*/\1/p' "$SRC/CMakeLists.txt")"
deb="$dir/topkule_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "cpack made no $deb"
echo "$deb"
