#!/usr/bin/env bash
# The Debian package: made by cpack from the build folder BUILD, unpacked into a temporary folder,
# and its program started there headless. It must draw with the fonts unpacked beside it, and say
# where they are missing once they are taken away (the source tree does not serve an installed
# program).
#
#   tests/deb_package_test.sh BUILD VERSION
set -euo pipefail
build="$1" version="$2"
deb="$build/topkule_${version}_amd64.deb"
fail() { echo "deb package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB >cpack.log 2>&1) || { cat "$build/cpack.log" >&2; fail "cpack failed"; }
[ -f "$deb" ] || fail "no $deb"

depends="$(dpkg-deb -f "$deb" Depends)"
names=" $(echo "$depends" | tr ',' '\n' | awk '{print $1}' | tr '\n' ' ')"
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libbox2d2 zlib1g libcurl4 ca-certificates; do
  [[ "$names" == *" $lib "* ]] || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = topkule ] || fail "not named topkule"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp/root"
for f in usr/bin/topkule usr/share/topkule/fonts/DejaVuSans.ttf usr/share/topkule/fonts/DejaVuSans-Bold.ttf \
         usr/share/applications/topkule.desktop usr/share/icons/hicolor/scalable/apps/topkule.svg \
         usr/share/icons/hicolor/512x512/apps/topkule.png; do
  [ -f "$tmp/root/$f" ] || fail "$f is not in the package"
done
grep -q '^Exec=topkule$' "$tmp/root/usr/share/applications/topkule.desktop" || fail "the menu entry does not start topkule"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$tmp/root/usr/share/applications/topkule.desktop" || fail "the menu entry is not valid"
fi

# A shot of the menu needs both fonts.
run() {
  printf 'wait 2\nshot %s\nquit\n' "$1" >"$tmp/script.txt"
  "$tmp/root/usr/bin/topkule" --headless --data-dir "$tmp/data" --script "$tmp/script.txt" >"$tmp/out.txt" 2>&1
}
run "$tmp/menu.png" || { cat "$tmp/out.txt" >&2; fail "the unpacked program failed"; }
[ "$(head -c 8 "$tmp/menu.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "no screenshot"
[ "$(stat -c %s "$tmp/menu.png")" -gt 50000 ] || fail "the screenshot is nearly empty"

rm -r "$tmp/root/usr/share/topkule"
run "$tmp/none.png" || true
grep -q "$tmp/root/usr/share/topkule/fonts/DejaVuSans" "$tmp/out.txt" ||
  { cat "$tmp/out.txt" >&2; fail "without its fonts the program does not say where they belong"; }
[ ! -e "$tmp/none.png" ] || fail "drew without its fonts (from the source tree?)"
echo "deb package: $(basename "$deb") unpacks and runs; $depends"
