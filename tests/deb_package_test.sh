#!/usr/bin/env bash
# The Debian package, checked on this machine without installing it (installing it is the fresh
# machine's part, tests/deb_install_test.sh):
#   - packaging/build_deb.sh builds it in build-deb/
#   - lintian --pedantic shows every tag, info and pedantic ones too, and any tag fails
#     (packaging/lintian-overrides would hold an override, with its reason)
#   - desktop-file-validate and appstreamcli validate its menu entry and metainfo
#   - its control fields: the name, the section, the dependencies, lines of at most 80 columns
#   - its program is hardened (PIE, RELRO with BIND_NOW, stack protector, FORTIFY), says its
#     version, and its --help and man page agree on the options; the man page renders cleanly
#   - unpacked, with fonts-dejavu-core's fonts where that package puts them, the program draws a
#     headless screenshot; without them it says where they belong and draws nothing
#   - a second build of the same sources in another folder gives the same .deb byte for byte
#
#   tests/deb_package_test.sh
set -euo pipefail
SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fail() { echo "deb package: $*" >&2; exit 1; }
ok() { echo "deb package: $*"; }

# One commit's date for both builds (the copy below has no history).
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$SRC" log -1 --format=%ct)}"
export SOURCE_DATE_EPOCH
started=$SECONDS
deb="$("$SRC/packaging/build_deb.sh" | tail -n 1)"
version="$(dpkg-deb -f "$deb" Version)"
ok "built $(basename "$deb") in $((SECONDS - started)) s"

tmp="$(mktemp -d "${TMPDIR:-/tmp}/topkule-deb.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT

# lintian as Debian's archive would run it, everything shown; it refuses to run as root only with
# a note on stderr, which is left out. It leaves a file behind in its temporary folder each run:
# that folder is ours.
mkdir "$tmp/lintian"
if ! TMPDIR="$tmp/lintian" lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic \
     "$deb" >"$tmp/lintian.txt" 2> >(grep -v 'running with root privileges' >&2); then
  cat "$tmp/lintian.txt" >&2
  fail "lintian has tags for the package"
fi
[ ! -s "$tmp/lintian.txt" ] || { cat "$tmp/lintian.txt" >&2; fail "lintian has tags for the package"; }
ok "lintian --pedantic: no tags"

[ "$(dpkg-deb -f "$deb" Package)" = topkule ] || fail "not named topkule"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "not in the games section"
depends="$(dpkg-deb -f "$deb" Depends)"
names=" $(echo "$depends" | tr ',|' '\n\n' | awk '{print $1}' | tr '\n' ' ')"
for p in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libbox2d2 zlib1g libcurl4 ca-certificates fonts-dejavu-core; do
  [[ "$names" == *" $p "* ]] || fail "Depends lacks $p: $depends"
done
long="$(dpkg-deb -f "$deb" Description | awk 'length > 80')"
[ -z "$long" ] || fail "description lines over 80 columns: $long"

dpkg-deb -x "$deb" "$tmp/root"
r="$tmp/root/usr"
for f in games/topkule share/applications/topkule.desktop share/metainfo/dev.topkule.topkule.metainfo.xml \
         share/icons/hicolor/scalable/apps/topkule.svg share/doc/topkule/copyright share/doc/topkule/changelog.gz \
         share/man/man6/topkule.6.gz; do
  [ -f "$r/$f" ] || fail "/usr/$f is not in the package"
done
for size in 48 64 128 256 512; do
  icon="$r/share/icons/hicolor/${size}x${size}/apps/topkule.png"
  [ -f "$icon" ] || fail "no ${size} px icon"
  [ "$(file -b "$icon" | grep -o '[0-9]* x [0-9]*')" = "$size x $size" ] || fail "the ${size} px icon is $(file -b "$icon")"
done
desktop-file-validate "$r/share/applications/topkule.desktop" || fail "the menu entry is not valid"
grep -q '^Exec=topkule$' "$r/share/applications/topkule.desktop" || fail "the menu entry does not start topkule"
appstreamcli validate --no-net --pedantic "$r/share/metainfo/dev.topkule.topkule.metainfo.xml" >"$tmp/as.txt" 2>&1 ||
  { cat "$tmp/as.txt" >&2; fail "appstreamcli does not accept the metainfo"; }
! grep -E '^[EWIP]: ' "$tmp/as.txt" || fail "appstreamcli has remarks on the metainfo"
ok "menu entry, metainfo, icons 48 to 512 px and the control fields as they should be"

# Hardened as dpkg-buildflags asks (hardening=+all). readelf's output is read whole first: grep -q
# would stop reading it, and pipefail take readelf's broken pipe for a failure.
prog="$r/games/topkule"
header="$(readelf -h "$prog")" dynamic="$(readelf -d "$prog")" segments="$(readelf -lW "$prog")"
symbols="$(readelf --dyn-syms -W "$prog")" sections="$(readelf -S -W "$prog")"
grep -q 'Type: *DYN' <<<"$header" || fail "not a position-independent executable"
grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "not marked PIE"
grep -q GNU_RELRO <<<"$segments" || fail "no RELRO"
grep -qE 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "no BIND_NOW"
grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
grep -qE '__[a-z]+_chk@' <<<"$symbols" || fail "no FORTIFY (no checked functions)"
! grep -qE ' \.(comment|debug_info|symtab) ' <<<"$sections" || fail "not stripped of .comment, .symtab or debug info"
ok "program hardened (PIE, RELRO, BIND_NOW, stack protector, FORTIFY) and stripped"

[ "$("$prog" --version)" = "topkule $version" ] || fail "--version says '$("$prog" --version)', the package is $version"
"$prog" --help >"$tmp/help.txt"
grep -q 'see topkule(6)' <<<"$(tail -n 1 "$tmp/help.txt")" || fail "--help does not name the man page"
gzip -dc "$r/share/man/man6/topkule.6.gz" >"$tmp/topkule.6"
sed 's/\\-/-/g' "$tmp/topkule.6" >"$tmp/plain.6"
for option in $(grep -oE '^  --[a-z-]+' "$tmp/help.txt"); do
  grep -qE "^\.B[IR]? $option( |$)" "$tmp/plain.6" || fail "the man page does not describe $option"
done
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$tmp/topkule.6" >/dev/null 2>"$tmp/man.txt" ||
  { cat "$tmp/man.txt" >&2; fail "the man page does not render"; }
[ ! -s "$tmp/man.txt" ] || { cat "$tmp/man.txt" >&2; fail "the man page renders with warnings"; }
ok "--version says $version; the man page renders and describes every option of --help"

# The links to fonts-dejavu-core's fonts resolve where that package puts them (the source tree's
# copies are the same files), and the unpacked program draws with them.
fonts="$tmp/root/usr/share/fonts/truetype/dejavu"
mkdir -p "$fonts"
cp "$SRC"/assets/fonts/DejaVuSans.ttf "$SRC"/assets/fonts/DejaVuSans-Bold.ttf "$fonts/"
shot() {
  printf 'wait 2\nshot %s\nquit\n' "$1" >"$tmp/script.txt"
  "$prog" --headless --data-dir "$tmp/data" --probe-url http://127.0.0.1:9/ --script "$tmp/script.txt" \
    >"$tmp/out.txt" 2>&1
}
shot "$tmp/menu.png" || { cat "$tmp/out.txt" >&2; fail "the unpacked program failed"; }
[ "$(head -c 8 "$tmp/menu.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "no screenshot"
[ "$(stat -c %s "$tmp/menu.png")" -gt 50000 ] || fail "the screenshot is nearly empty"
rm "$fonts"/*.ttf
shot "$tmp/none.png" || true
grep -q "$tmp/root/usr/share/topkule/fonts/DejaVuSans" "$tmp/out.txt" ||
  { cat "$tmp/out.txt" >&2; fail "without its fonts the program does not say where they belong"; }
[ ! -e "$tmp/none.png" ] || fail "drew without its fonts (from the source tree?)"
ok "unpacked, the program draws with fonts-dejavu-core's fonts and names them when they are missing"

# Reproducible: the same sources in another folder, built again, make the same bytes.
started=$SECONDS
copy="$tmp/another/place/topkule"
mkdir -p "$copy"
(cd "$SRC" && git ls-files --cached --others --exclude-standard -z | while IFS= read -r -d '' f; do
   [ -e "$f" ] && printf '%s\0' "$f"
 done | xargs -0 cp --parents -P -t "$copy")
again="$("$copy/packaging/build_deb.sh" | tail -n 1)"
if ! cmp -s "$deb" "$again"; then
  mkdir -p "$tmp/a" "$tmp/b"
  dpkg-deb -R "$deb" "$tmp/a"
  dpkg-deb -R "$again" "$tmp/b"
  diff -r "$tmp/a" "$tmp/b" >&2 || true
  fail "a second build of the same sources in $copy differs from $deb"
fi
ok "a second build in another folder is the same byte for byte ($((SECONDS - started)) s)"
