#!/usr/bin/env bash
# The Debian package as a user installs it. It installs and removes packages, so it runs only on
# the fresh machine of tools/fresh_machine.sh (after ./test.sh, which builds build-deb/), never on
# a developer's own:
#   - apt-get install ./build-deb/topkule_*.deb, its dependencies from Debian
#   - as a user with a login shell: `topkule --headless --frames 60` from / and from the home
#     folder, and a headless screenshot from each (the fonts found through their links)
#   - the menu in a window under Xvfb, its screenshot copied to OUT
#   - apt-get purge and autoremove: no file of the package left, the machine's packages as before
#
#   tests/deb_install_test.sh OUT
set -euo pipefail
SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:?usage: tests/deb_install_test.sh OUT}"
fail() { echo "deb install: $*" >&2; exit 1; }
ok() { echo "deb install: $* (at $SECONDS s)"; }
[ -f /etc/topkule-fresh-machine ] ||
  { echo "deb install: runs only on a fresh machine (tools/fresh_machine.sh): it installs the package" >&2; exit 2; }
source "$SRC/tools/setup.sh"
install_missing "${INSTALL_CHECK_PACKAGES[@]}"
shopt -s nullglob
debs=("$SRC"/build-deb/topkule_*.deb)
[ ${#debs[@]} -eq 1 ] || fail "no single package in build-deb/ (./test.sh makes it): ${debs[*]:-none}"
mkdir -p "$out"
cp "${debs[0]}" "$out/"

dpkg-query -W -f='${Package}\n' | sort >"$out/packages-before.txt"
# What apt would remove anyway is no part of the comparison at the end.
apt-get -s autoremove | awk '/^Remv /{print $2}' | sort >"$out/removable-before.txt"
(cd "$SRC/build-deb" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$(basename "${debs[0]}")") \
  >"$out/apt-install.log" 2>&1 || { cat "$out/apt-install.log" >&2; fail "apt-get install failed"; }
dpkg-query -W -f='${Package}\n' | sort >"$out/packages-installed.txt"
brought="$(comm -13 "$out/packages-before.txt" "$out/packages-installed.txt" | { grep -vx topkule || true; } | paste -sd' ')"
ok "installed $(basename "${debs[0]}") with apt-get${brought:+, which brought $brought}"
dpkg -L topkule >"$out/files.txt"

id player >/dev/null 2>&1 || useradd -m -s /bin/bash player
home="$(getent passwd player | cut -d: -f6)"
# A login shell, as the user's own terminal has: its PATH holds /usr/games.
as_player() { runuser -l player -c "$1"; }
[ "$(as_player 'command -v topkule')" = /usr/games/topkule ] || fail "the user's shell does not find /usr/games/topkule"

# Where the player starts it: the root folder and the home folder.
for where in / "$home"; do
  as_player "cd $where && topkule --headless --frames 60" >"$out/run.txt" 2>&1 ||
    { cat "$out/run.txt" >&2; fail "topkule --headless --frames 60 failed from $where"; }
  ! grep -qi 'font' "$out/run.txt" || { cat "$out/run.txt" >&2; fail "a font is missing from $where"; }
  printf 'wait 30\nshot %s/headless.png\nquit\n' "$home" >"$home/shot.txt"
  chown player: "$home/shot.txt"
  as_player "cd $where && topkule --headless --script ~/shot.txt --probe-url http://127.0.0.1:9/" >"$out/run.txt" 2>&1 ||
    { cat "$out/run.txt" >&2; fail "a headless screenshot failed from $where"; }
  [ "$(stat -c %s "$home/headless.png")" -gt 50000 ] || fail "the headless screenshot from $where is nearly empty"
  rm "$home/headless.png"
done
ok "topkule --headless --frames 60 runs from / and from $home, and draws with its fonts"

# In a window under Xvfb, the probe answered by a server of our own on 127.0.0.1: the menu shows.
mkdir -p "$home/site" && echo online >"$home/site/index.html"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$home/site" >"$out/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
port=""
for _ in $(seq 100); do
  port="$(sed -nE 's/.*port ([0-9]+).*/\1/p' "$out/server.log" | head -n 1)"
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the probe server did not start"
printf 'wait 120\nshot %s/window.png\nstate %s/window.json\nquit\n' "$home" "$home" >"$home/window.txt"
chown player: "$home/window.txt"
as_player "xvfb-run -a -s '-screen 0 540x960x24' topkule --script ~/window.txt --probe-url http://127.0.0.1:$port/" \
  >"$out/window.log" 2>&1 || { cat "$out/window.log" >&2; fail "topkule in a window under Xvfb failed"; }
cp "$home/window.png" "$home/window.json" "$out/"
grep -q '"scene": *"anamenü"' "$home/window.json" || fail "the window does not show the menu: $(head -c 300 "$home/window.json")"
[ "$(stat -c %s "$home/window.png")" -gt 50000 ] || fail "the window's screenshot is nearly empty"
kill $server 2>/dev/null || true
ok "the menu in a window under Xvfb: $out/window.png"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq topkule >"$out/apt-remove.log" 2>&1 ||
  { cat "$out/apt-remove.log" >&2; fail "apt-get purge failed"; }
DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -qq >>"$out/apt-remove.log" 2>&1 ||
  { cat "$out/apt-remove.log" >&2; fail "apt-get autoremove failed"; }
! dpkg-query -W topkule >/dev/null 2>&1 || fail "dpkg still knows topkule: $(dpkg-query -W topkule)"
left=()
while IFS= read -r f; do
  if [ -d "$f" ] && [ ! -L "$f" ]; then
    # A folder left empty that no other package has (base-files has /usr/games) was the package's.
    [ -n "$(ls -A "$f")" ] || dpkg-query -S "$f" >/dev/null 2>&1 || left+=("$f (empty)")
  elif [ -e "$f" ] || [ -L "$f" ]; then
    left+=("$f")
  fi
done <"$out/files.txt"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
dpkg-query -W -f='${Package}\n' | sort >"$out/packages-after.txt"
comm -23 "$out/packages-before.txt" "$out/removable-before.txt" >"$out/packages-expected.txt"
cmp -s "$out/packages-expected.txt" "$out/packages-after.txt" ||
  fail "the machine's packages differ from before the install: $(diff "$out/packages-expected.txt" "$out/packages-after.txt" | grep '^[<>]' | paste -sd' ')"
ok "purged: none of its $(wc -l <"$out/files.txt") paths left, and what it brought removed"
