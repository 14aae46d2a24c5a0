#!/usr/bin/env bash
# Makes the screenshots of the README and docs/playing.md: every screen of the game, headless,
# each by the game's own `shot`
# command from an automation script, with seeded preferences and a local address that answers the
# connectivity probe (tools/probe_server.sh, on 127.0.0.1). Writes into docs/screenshots/ (or the
# folder given). Build first (./run.sh or ./test.sh).
#
#   tools/screenshots.sh [FOLDER] [program options...]
#   BIN=build-asan/topkule tools/screenshots.sh ...    another binary (default build/topkule)
#   SCREENS="menu run" tools/screenshots.sh ...        only these groups: menu, run, climb, offline
#   WINDOW=1 xvfb-run -a tools/screenshots.sh /tmp/s --window 1080x1920
#                                                      in a real window instead of headless
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${BIN:-$ROOT/build/topkule}"
OUT="$(realpath -m "${1:-$ROOT/docs/screenshots}")"
shift || true
EXTRA=("$@")
MODE=(--headless)
[ "${WINDOW:-0}" = 1 ] && MODE=()
[ -x "$BIN" ] || { echo "no game binary at $BIN: build first" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed for the local probe address" >&2; exit 1; }
mkdir -p "$OUT"

WORK="$(mktemp -d)"
PROBE_SERVER_PID=""
cleanup() {
  [ -n "$PROBE_SERVER_PID" ] && kill "$PROBE_SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The probe's answer: any body will do.
echo ok > "$WORK/index.html"
source "$ROOT/tools/probe_server.sh"
start_probe_server serve "$WORK"

# shoot NAME PREFS SCRIPT [game options...]: a fresh preference folder seeded with PREFS (JSON of
# the "values"), then the script; every `shot` line names a file in $OUT. A shot shows its frame
# as drawn, after every command of that frame: a press after it waits a frame.
shoot() {
  local name="$1" prefs="$2" script="$3"; shift 3
  [ -n "${SCREENS:-}" ] && [[ " $SCREENS " != *" $name "* ]] && return 0
  local dir="$WORK/$name"
  mkdir -p "$dir"
  printf '{"format": 1, "values": %s}\n' "$prefs" > "$dir/prefs.json"
  printf '%s\nquit\n' "$script" | sed "s#^shot #shot $OUT/#" > "$dir/script.txt"
  "$BIN" "${MODE[@]}" --seed 5 --data-dir "$dir" --probe-url "$PROBE" --script "$dir/script.txt" "$@" "${EXTRA[@]}"
}

# Two skins bought, the first worn, a best height and coins to spend.
PLAYER='{"altınıkaydet": {"int": 1050}, "topalındı": {"int": 2}, "top1alındı": {"int": 1},
         "top2alındı": {"int": 2}, "topdeğişti": {"int": 1}, "eskiskor": {"float": 187.4}}'

# The menu, the store with its banner, and the advert on leaving it.
shoot menu "$PLAYER" 'wait 70
shot menu.png
wait 1
click Marketbutonu
wait 75
shot store.png
wait 1
click Markettençık
wait 2
shot advert.png'

# A run: its start, the floor's spike (the red edge, the shake, the heart), pause, the result.
shoot run "$PLAYER" 'wait 30
shot game-start.png
wait 1
press Sağagit
wait 42
shot game-hit.png
wait 8
release Sağagit
wait 10
click Oyunudurdurvedeametbutonu
wait 2
shot pause.png
wait 1
click Oyunudurdurvedeametbutonu
wait 2
press Sağagit
wait 50
release Sağagit
wait 10
press Sağagit
wait 50
release Sağagit
wait 30
shot result.png' --scene oyunsahnesi

# The demo player's climb: a coin flying to the counter, high up the column, and its top.
shoot climb '{}' 'wait 1204
shot game-coin.png
wait 4796
shot game-climb.png
wait 11530
shot game-top.png' --scene oyunsahnesi --autoplay

# The connection check, offline (an answer without a body counts as none): checking, then the
# message.
: > "$WORK/empty"
PROBE="${PROBE}empty" shoot offline '{}' 'shot connection-checking.png
wait 30
shot connection.png' --scene girişinternetkontrolü

ls "$OUT"
