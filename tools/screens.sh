#!/usr/bin/env bash
# Takes a screenshot of every screen of the game with its own `shot` command, into OUT (default
# /tmp/topkule-screens): the menu, a run at its start, higher up and at the top (the demo player),
# pause, the result screen, the store, the full-screen advert and the connection check.
#
#   tools/screens.sh [OUT] [program options...]   e.g. tools/screens.sh /tmp/s --headless
#   BIN=build/topkule tools/screens.sh ...        the program to run (default build/topkule)
#   SCREENS="menu game-start" tools/screens.sh ... only these
#
# Without --headless the program opens its window (run it under xvfb-run -a); the README's
# screenshots are the headless ones.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
OUT="${1:-/tmp/topkule-screens}"
shift || true
BIN="${BIN:-$ROOT/build/topkule}"
mkdir -p "$OUT"
WORK="$(mktemp -d /tmp/topkule-screens.XXXXXX)"
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# A local server that answers the connectivity probe, so every screen stays where it is taken.
mkdir -p "$WORK/www" && echo ok >"$WORK/www/index.html"
python3 -m http.server 0 --bind 127.0.0.1 --directory "$WORK/www" >"$WORK/server.log" 2>&1 &
SERVER_PID=$!
for _ in $(seq 50); do grep -q 'port' "$WORK/server.log" 2>/dev/null && break; sleep 0.1; done
PORT=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$WORK/server.log" | head -n 1)
PROBE="http://127.0.0.1:$PORT/"

# shot NAME SCENE SCRIPT [options...]
shot() {
  local name="$1" scene="$2" script="$3"
  shift 3
  [ -n "${SCREENS:-}" ] && [[ " $SCREENS " != *" $name "* ]] && return 0
  local data="$WORK/data-$name"
  mkdir -p "$data"
  printf '%s\nshot %s\nquit\n' "$script" "$OUT/$name.png" >"$WORK/$name.txt"
  "$BIN" --scene "$scene" --seed 5 --data-dir "$data" --probe-url "$PROBE" --script "$WORK/$name.txt" "$@" \
    >/dev/null 2>"$WORK/$name.err" || { echo "$name failed: $(cat "$WORK/$name.err")" >&2; return 1; }
  [ -s "$OUT/$name.png" ] || { echo "$name: no picture" >&2; return 1; }
  echo "$OUT/$name.png"
}

lives='wait 5'
for _ in 1 2 3; do lives="$lives
press Sağagit
wait 50
release Sağagit
wait 10"; done

shot menu anamenü 'wait 60' "$@"
shot game-start oyunsahnesi 'wait 30' "$@"
shot game-high oyunsahnesi 'wait 6000' --autoplay "$@"
shot game-top oyunsahnesi 'wait 18000' --autoplay "$@"
shot pause oyunsahnesi $'wait 30\nclick Oyunudurdurvedeametbutonu\nwait 5' "$@"
shot result oyunsahnesi "$lives"$'\nwait 30' "$@"
shot store market 'wait 90' "$@"
shot advert market $'wait 90\nclick Markettençık\nwait 10' "$@"
shot connection girişinternetkontrolü 'wait 60' --probe-url http://127.0.0.1:9/ "$@"
