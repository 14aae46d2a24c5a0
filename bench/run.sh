#!/usr/bin/env bash
# Builds the game and its benchmarks in release mode, runs them, and prints one table: each figure,
# what it measured, its limit and whether it holds. Every ratio compares two things measured in
# the same run, so the table holds on a busy machine. Not a step of ./test.sh.
#
#   bench/run.sh                 everything
#   STARTUP_RUNS=31 bench/run.sh more start-up runs (default 21; the median is taken)
#   CLIMB_FRAMES=N CLIMB_SEED=S  the autoplay climb (default 60000 frames, seed 7)
#   CLIMB_SEEDS=N                the demo player's climbs to the top, seeds 1..N (default 20)
#   BENCH_BUILD=DIR              build folder (default build-bench)
#   BENCH_DOC=FILE               the page whose BENCH-TABLE block gets the table (default
#                                docs/performance.md; empty: none)
# The replays' rows: the recording's share of a frame, the ghost's, the file's bytes a minute for
# the demo player's climb to the top and the human-like player's runs, the link's length, and the
# program's headless check of that climb.
set -euo pipefail
source "$(dirname "$0")/../tools/setup.sh"   # ROOT, install_missing, njobs
install_missing "${TEST_PACKAGES[@]}" python3   # the benchmark library, Xvfb

BUILD="$ROOT/${BENCH_BUILD:-build-bench}"
STARTUP_RUNS=${STARTUP_RUNS:-21}
CLIMB_FRAMES=${CLIMB_FRAMES:-60000}
CLIMB_SEED=${CLIMB_SEED:-7}
CLIMB_SEEDS=${CLIMB_SEEDS:-20}

# -Wno-restrict: GCC 12 at -O3 warns falsely about std::string concatenation (GCC bug 105651).
echo "Building in $BUILD (Release) ..." >&2
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTOPKULE_TESTS=OFF -DTOPKULE_BENCH=ON \
  -DCMAKE_CXX_FLAGS=-Wno-restrict >/dev/null
cmake --build "$BUILD" -j "$(njobs)" >/dev/null

WORK="$(mktemp -d /tmp/topkule-bench.XXXXXX)"
PROBE_SERVER_PID=""
cleanup() {
  [ -n "$PROBE_SERVER_PID" ] && kill "$PROBE_SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The connectivity probe waits on a local port that never answers, so the program stays on the
# screen it started on.
source "$ROOT/tools/probe_server.sh"
start_probe_server hold "$WORK"

ROWS="$WORK/rows"   # figure|measured|limit|verdict|detail
: >"$ROWS"
row() { printf '%s|%s|%s|%s|%s\n' "$1" "$2" "$3" "$4" "$5" >>"$ROWS"; }
# verdict VALUE LIMIT: pass when VALUE <= LIMIT
verdict() { awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 <= l + 0) ? "pass" : "FAIL" }'; }
# at_least VALUE LIMIT: pass when VALUE >= LIMIT
at_least() { awk -v v="$1" -v l="$2" 'BEGIN { print (v + 0 >= l + 0) ? "pass" : "FAIL" }'; }
median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) print ""; else if (NR % 2) print a[(NR + 1) / 2]; else print (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
fmt() { awk -v v="$1" -v d="${2:-2}" 'BEGIN { printf "%.*f", d, v }'; }
# ns VALUE: a time in nanoseconds, readably
ns() { awk -v v="$1" 'BEGIN { if (v >= 1e6) printf "%.2f ms", v / 1e6; else if (v >= 1e3) printf "%.2f us", v / 1e3; else printf "%.0f ns", v }'; }

# ---- the paired benchmarks --------------------------------------------------------------
echo "Running the paired benchmarks ..." >&2
# Five runs of each, interleaved at random; the table takes the median of each figure.
# (The pairs in windows run on their own below, under Xvfb.)
"$BUILD/topkule_bench" --benchmark_filter='^Limit[^W]' --benchmark_repetitions=5 \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_out="$WORK/limits.json" --benchmark_out_format=json >"$WORK/limits.txt" 2>&1 || true
# The drawn game against the scene-like frame in real windows: a virtual display, vsync off, the
# renderer SDL picks for a window (Mesa's llvmpipe here), CPU time of the process per frame.
if command -v xvfb-run >/dev/null; then
  xvfb-run -a -s "-screen 0 1280x1024x24" "$BUILD/topkule_bench" --benchmark_filter='^LimitWindow' \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$WORK/window.json" --benchmark_out_format=json >"$WORK/window.txt" 2>&1 || true
fi
# NAME FIELD: a field of a benchmark's median in the JSON output ("" when missing); an error
# is reported in place of the aggregates
field() {
  perl -0777 -ne '
    while (/\{([^{}]*)\}/gs) {
      my $o = $1;
      next unless $o =~ /"name":\s*"\Q$ENV{B_NAME}\E(\/[^"]*)?"/;
      next unless $o =~ /"aggregate_name":\s*"median"/ || $o =~ /"error_occurred":\s*true/;
      if ($o =~ /"\Q$ENV{B_FIELD}\E":\s*("?)([^",\n]*)\1/) { print $2; exit }
    }' "${B_FILE:-$WORK/limits.json}" 2>/dev/null || true
}
get() { B_NAME="$1" B_FIELD="$2" field; }

paired() {  # NAME FIGURE LIMIT A-LABEL B-LABEL
  local name="$1" figure="$2" limit="$3"
  local error ratio a b blocks label extra=""
  error="$(get "$name" error_message)"
  ratio="$(get "$name" ratio)"
  if [ -n "$error" ] || [ -z "$ratio" ]; then
    row "$figure" "-" "$limit" "FAIL" "${error:-did not run (see $name in the benchmark output)}"
    return
  fi
  a="$(get "$name" "A ns")"
  b="$(get "$name" "B ns")"
  blocks="$(get "$name" blocks)"
  [ -n "$blocks" ] && extra=", $(fmt "$blocks" 0) blocks"
  label="$(get "$name" label)"
  [ -n "$label" ] && [ "$name" != "${name#LimitWindow}" ] && extra="$extra, $label"
  if [ "$limit" = "-" ]; then
    row "$figure" "$(fmt "$ratio")" "-" "-" "$4 $(ns "$a") / $5 $(ns "$b")$extra"
  else
    row "$figure" "$(fmt "$ratio")" "$limit" "$(verdict "$ratio" "$limit")" "$4 $(ns "$a") / $5 $(ns "$b")$extra"
  fi
}
paired LimitColumnFrame "frame without drawing: full column / start" 1.25 column start
paired LimitTwentyColumns "frame without drawing, fingers tapping: 20 columns / 1" 1.1 "20 columns" "1 column"
paired LimitPhysicsShare "frame without drawing / Box2D step alone, ball rolling" 1.25 frame step
paired LimitColumnDrawn "drawn frame 540x960 offscreen: full column / start" 1.25 column start
paired LimitStartDrawnScene "drawn frame offscreen, start / scene-like frame" 1.3 start "scene-like"
paired LimitColumnDrawnScene "drawn frame offscreen, full column / scene-like frame" 1.3 column "scene-like"
B_FILE="$WORK/window.json" paired LimitWindowStartScene "drawn frame in a window, start / scene-like, CPU" 1.2 start "scene-like"
B_FILE="$WORK/window.json" paired LimitWindowColumnScene "drawn frame in a window, full column / scene-like, CPU" 1.2 column "scene-like"
paired LimitRecordingShare "frame without drawing, the run recorded / not recorded" 1.02 recorded "not recorded"
paired LimitGhostShare "  (frame without drawing, a ghost beside the run / none)" - "with ghost" "without"
paired LimitPrefFlush "preference flush / write+fsync+rename by hand" 1.5 store "by hand"
paired LimitPrefFlushSameSteps "  (the same, folder fsync by hand too)" - store "by hand"

# ---- 5: start-up to the first menu frame ------------------------------------------------------
echo "Timing $STARTUP_RUNS start-ups of the game and of the bare window ..." >&2
cat >"$WORK/startup.sh" <<'EOF'
#!/usr/bin/env bash
# startup.sh TAG: takes the programs in turn, in an order shuffled each round, so that a change in
# the machine's load hits them alike: the game, the bare window, the bare window with one picture.
# Each writes the moment its first frame is on screen (TOPKULE_MARK_FIRST_PRESENT): from the
# launch to that moment is the start (TAG.WHICH, us); to the process's end, the whole run
# (TAG.WHICH.whole, us), exit and all.
set -u
tag="$1"
now() { date +%s%N; }
export TOPKULE_MARK_FIRST_PRESENT=1
for i in $(seq "$STARTUP_RUNS"); do
  data="$WORK/startup-data-$tag-$i"; mkdir -p "$data"
  for which in $(printf '%s\n' game bare picture | shuf); do
    err="$WORK/startup-$tag-$which.err"
    t0=$(now)
    case "$which" in
      game) "$BUILD/topkule" --window 540x960 --frames 1 --probe-url "$PROBE" --data-dir "$data" >/dev/null 2>"$err" ;;
      bare) "$BUILD/topkule_bare_window" >/dev/null 2>"$err" ;;
      picture) "$BUILD/topkule_bare_window" --picture >/dev/null 2>"$err" ;;
    esac || echo "$which: exit status $?" >>"$WORK/startup-$tag.fail"
    t1=$(now)
    shown=$(sed -n 's/^first present \([0-9][0-9]*\)$/\1/p' "$err" | head -n 1)
    if [ -z "$shown" ]; then
      echo "$which: no first present" >>"$WORK/startup-$tag.fail"
      continue
    fi
    echo $(( (shown - t0) / 1000 )) >>"$WORK/startup-$tag.$which"
    echo $(( (t1 - t0) / 1000 )) >>"$WORK/startup-$tag.$which.whole"
  done
done
EOF
chmod +x "$WORK/startup.sh"
export WORK BUILD PROBE STARTUP_RUNS
startup_row() {  # TAG FIGURE LIMIT HOW
  local tag="$1" figure="$2" limit="$3" how="$4" game_us bare_us ratio result
  if [ -s "$WORK/startup-$tag.fail" ] || [ ! -s "$WORK/startup-$tag.game" ]; then
    row "$figure" "-" "$limit" "FAIL" "a start-up failed under $how: $(head -n 1 "$WORK/startup-$tag.fail" 2>/dev/null)"
    return
  fi
  game_us=$(median <"$WORK/startup-$tag.game")
  bare_us=$(median <"$WORK/startup-$tag.bare")
  picture_us=$(median <"$WORK/startup-$tag.picture")
  ratio=$(awk -v g="$game_us" -v b="$bare_us" 'BEGIN { print g / b }')
  result="-"
  [ "$limit" != "-" ] && result="$(verdict "$ratio" "$limit")"
  row "$figure" "$(fmt "$ratio")" "$limit" "$result" \
    "game $(ns "$((game_us * 1000))") / bare $(ns "$((bare_us * 1000))") to the first present, medians of $STARTUP_RUNS, $how"
  # The same runs to the process's end: freeing the scene and the engine, and the exit, come in.
  local game_whole bare_whole
  game_whole=$(median <"$WORK/startup-$tag.game.whole")
  bare_whole=$(median <"$WORK/startup-$tag.bare.whole")
  row "  (the same runs to the process's end / bare window's)" \
    "$(fmt "$(awk -v g="$game_whole" -v b="$bare_whole" 'BEGIN { print g / b }')")" "-" "-" \
    "game $(ns "$((game_whole * 1000))") / bare $(ns "$((bare_whole * 1000))"), $how"
  # What showing one picture at all costs on the same renderer, for comparison.
  row "  (bare window showing one picture / bare window)" \
    "$(fmt "$(awk -v p="$picture_us" -v b="$bare_us" 'BEGIN { print p / b }')")" "-" "-" \
    "one picture $(ns "$((picture_us * 1000))") / bare $(ns "$((bare_us * 1000))"), $how"
}
startup_figure="start to first menu frame / bare SDL window"
have_offscreen=0
SDL_VIDEODRIVER=offscreen "$BUILD/topkule_bare_window" >/dev/null 2>&1 && have_offscreen=1
if command -v xvfb-run >/dev/null; then
  # The figure: a real X11 window on a virtual display, one server for every run.
  xvfb-run -a -s "-screen 0 1280x1024x24" "$WORK/startup.sh" xvfb || true
  startup_row xvfb "$startup_figure" 1.1 "Xvfb"
  if [ $have_offscreen -eq 1 ]; then
    # For comparison: SDL's offscreen driver talks to no server, so the bare program is quicker
    # there and the game's own start weighs more.
    SDL_VIDEODRIVER=offscreen "$WORK/startup.sh" offscreen || true
    startup_row offscreen "  (the same with SDL's offscreen video driver)" - "SDL offscreen driver"
  fi
elif [ $have_offscreen -eq 1 ]; then
  SDL_VIDEODRIVER=offscreen "$WORK/startup.sh" offscreen || true
  startup_row offscreen "$startup_figure" 1.1 "SDL offscreen driver"
else
  row "$startup_figure" "-" 1.1 "FAIL" "no display: neither xvfb-run nor SDL's offscreen driver"
fi

# ---- the menu left alone in a window: CPU of one core ----------------------------------------
echo "The menu left alone in a window for ${MENU_SECONDS:-10} s ..." >&2
cat >"$WORK/menu.sh" <<'EOF'
#!/usr/bin/env bash
# menu.sh: the CPU ticks the game's process takes on the menu in a window over MENU_SECONDS, once
# it has settled (2 s).
set -u
mkdir -p "$WORK/menu-data"
"$BUILD/topkule" --window 540x960 --probe-url "$PROBE" --data-dir "$WORK/menu-data" >/dev/null 2>&1 &
pid=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 2
t0=$(ticks)
sleep "$MENU_SECONDS"
t1=$(ticks)
kill "$pid"; wait "$pid" 2>/dev/null
echo "$t0 $t1 $(getconf CLK_TCK)" >"$WORK/menu.ticks"
EOF
chmod +x "$WORK/menu.sh"
export MENU_SECONDS=${MENU_SECONDS:-10}
if command -v xvfb-run >/dev/null && xvfb-run -a -s "-screen 0 1280x1024x24" "$WORK/menu.sh" && [ -s "$WORK/menu.ticks" ]; then
  share=$(awk -v s="$MENU_SECONDS" '{ print 100 * ($2 - $1) / $3 / s }' "$WORK/menu.ticks")
  row "the menu left alone in a window, % of one core" "$(fmt "$share" 1)" 15 "$(verdict "$share" 15)" \
    "${MENU_SECONDS} s under Xvfb, the renderer the game picks (TOPKULE_RENDERER=${TOPKULE_RENDERER:-auto})"
else
  row "the menu left alone in a window, % of one core" "-" 15 "FAIL" "no window under Xvfb"
fi

# ---- the lean state through a climb: its largest line ------------------------------------------
echo "The lean state through a climb ..." >&2
LEAN_FRAMES=${LEAN_FRAMES:-18000}
awk -v n="$LEAN_FRAMES" 'BEGIN { print "state - view"; for (i = 0; i < n / 10 - 1; ++i) print "wait 10\nstate - view" }' >"$WORK/lean.script"
mkdir -p "$WORK/lean-data"
if "$BUILD/topkule" --headless --autoplay --seed "$CLIMB_SEED" --frames "$LEAN_FRAMES" --probe-url "$PROBE" \
    --data-dir "$WORK/lean-data" --script "$WORK/lean.script" >"$WORK/lean.out" 2>/dev/null; then
  largest=$(LC_ALL=C awk '{ if (length($0) > m) m = length($0) } END { print m + 1 }' "$WORK/lean.out")
  lines=$(wc -l <"$WORK/lean.out")
  # The full state at the end of the same climb, for comparison.
  printf 'wait %d\nstate -\n' "$((LEAN_FRAMES - 2))" >"$WORK/full.script"
  rm -rf "$WORK/lean-data"; mkdir -p "$WORK/lean-data"
  full=$("$BUILD/topkule" --headless --autoplay --seed "$CLIMB_SEED" --frames "$LEAN_FRAMES" --probe-url "$PROBE" \
    --data-dir "$WORK/lean-data" --script "$WORK/full.script" 2>/dev/null | LC_ALL=C wc -c)
  kb=$(awk -v b="$largest" 'BEGIN { print b / 1000 }')
  row "lean state (state - view), largest line of a climb (KB)" "$(fmt "$kb" 1)" 30 "$(verdict "$kb" 30)" \
    "$lines states, one every 10 frames of $LEAN_FRAMES, seed $CLIMB_SEED; the full state at the end $(fmt "$(awk -v b="$full" 'BEGIN { print b / 1000 }')" 0) KB"
else
  row "lean state (state - view), largest line of a climb (KB)" "-" 30 "FAIL" "the climb failed"
fi

# ---- the autoplay climb: speed and peak memory ------------------------------------------------
echo "Climbing $CLIMB_FRAMES frames with the demo player ..." >&2
# PEAK_KIB COMMAND...: runs the command and sets PEAK_KIB to its peak resident memory
peak_of() {
  PEAK_KIB=""
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f '%M' -o "$WORK/time.out" "$@" >/dev/null 2>"$WORK/climb.err" || return 1
    PEAK_KIB=$(tail -n 1 "$WORK/time.out")
  else
    # The kernel's own high-water mark, read while the process runs.
    "$@" >/dev/null 2>"$WORK/climb.err" &
    local pid=$! hwm
    while kill -0 "$pid" 2>/dev/null; do
      hwm=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$hwm" ] && PEAK_KIB=$hwm
      sleep 0.02
    done
    wait "$pid" || return 1
  fi
}
# FILE NAME FIELD: a field of the one benchmark NAME in a JSON output file
one_field() {
  B_NAME="$2" B_FIELD="$3" perl -0777 -ne '
    while (/\{([^{}]*)\}/gs) { my $o = $1; next unless $o =~ /"name":\s*"\Q$ENV{B_NAME}\E[\/"]/;
      if ($o =~ /"\Q$ENV{B_FIELD}\E":\s*("?)([^",\n]*)\1/) { print $2 } last }' "$1" 2>/dev/null || true
}
printf 'wait %d\nstate %s\n' "$((CLIMB_FRAMES - 2))" "$WORK/climb.json" >"$WORK/climb.script"
mkdir -p "$WORK/climb-data"
t0=$(date +%s%N)
climb_ok=1
peak_of "$BUILD/topkule" --headless --autoplay --seed "$CLIMB_SEED" --frames "$CLIMB_FRAMES" \
  --probe-url "$PROBE" --data-dir "$WORK/climb-data" --script "$WORK/climb.script" || climb_ok=0
climb_ns=$(( $(date +%s%N) - t0 ))
best=""
if [ $climb_ok -eq 1 ] && [ -s "$WORK/climb.json" ]; then
  best=$(perl -0777 -ne '
    my $y = /"ball":\s*\{[^}]*?"y":\s*(-?[\d.eE+]+)/s ? $1 + 17.146 : undef;
    # The best of the runs that ended, the current run as last recorded, and where the ball is now.
    my $doc = $_;
    my @h = grep { defined } ($y, map { $doc =~ /"\Q$_\E":\s*(-?[\d.eE+]+)/ ? $1 : undef } qw(eskiskor enyüksekskor));
    if (@h) { my $m = $h[0]; for (@h) { $m = $_ if $_ > $m } print $m }' "$WORK/climb.json")
fi
[ -n "$best" ] && fps=$(awk -v f="$CLIMB_FRAMES" -v t="$climb_ns" 'BEGIN { print f / (t / 1e9) }')
if [ $climb_ok -eq 1 ] && [ -n "${fps:-}" ]; then
  detail="$CLIMB_FRAMES frames, seed $CLIMB_SEED, the program with --autoplay; best height $(fmt "$best" 0) M"
  row "headless autoplay climb, frames per second of wall time" "$(fmt "$fps" 0)" ">=100000" \
    "$(at_least "$fps" 100000)" "$detail"
  if [ -n "$PEAK_KIB" ]; then
    mib=$(awk -v k="$PEAK_KIB" 'BEGIN { print k / 1024 }')
    row "peak resident memory of that climb (MiB)" "$(fmt "$mib" 1)" 64 "$(verdict "$mib" 64)" "$PEAK_KIB KiB"
  else
    row "peak resident memory of that climb (MiB)" "-" 64 "FAIL" "not measured"
  fi
else
  row "headless autoplay climb, frames per second of wall time" "-" ">=100000" "FAIL" "the climb failed: $(head -c 200 "$WORK/climb.err" 2>/dev/null)"
fi

# ---- the demo player's climbs to the top, one per seed -----------------------------------------
echo "Climbing to the top with the demo player, seeds 1..$CLIMB_SEEDS ..." >&2
if TOPKULE_COLUMN_SEEDS="$CLIMB_SEEDS" "$BUILD/topkule_bench" --benchmark_filter='^ColumnClimbSeeds' \
    --benchmark_out="$WORK/seeds.json" --benchmark_out_format=json >/dev/null 2>&1; then
  seeds_fps=$(one_field "$WORK/seeds.json" ColumnClimbSeeds fps)
  reached=$(one_field "$WORK/seeds.json" ColumnClimbSeeds "reached 486")
  missed=$(one_field "$WORK/seeds.json" ColumnClimbSeeds label)
  per_climb=$(one_field "$WORK/seeds.json" ColumnClimbSeeds "frames per climb")
  # At least nine tenths of the seeds.
  need=$(( (CLIMB_SEEDS * 9 + 9) / 10 ))
  row "the demo player's climbs to the top, frames per second of wall time" "$(fmt "$seeds_fps" 0)" ">=100000" \
    "$(at_least "$seeds_fps" 100000)" "seeds 1..$CLIMB_SEEDS, in-process, $(fmt "$per_climb" 0) frames a climb"
  row "  seeds whose climb reaches camera height 486" "$(fmt "$reached" 0)" ">=$need" "$(at_least "$reached" "$need")" \
    "of $CLIMB_SEEDS; $missed"
else
  row "the demo player's climbs to the top, frames per second of wall time" "-" ">=100000" "FAIL" "the benchmark failed"
fi

# The worst case for memory while the demo player cannot climb the whole column: the column full.
if peak_of "$BUILD/topkule_bench" --benchmark_filter='^FullColumnMemory' \
    --benchmark_out="$WORK/column-memory.json" --benchmark_out_format=json; then
  blocks=$(one_field "$WORK/column-memory.json" FullColumnMemory blocks)
  error=$(one_field "$WORK/column-memory.json" FullColumnMemory error_message)
  if [ -n "$error" ] || [ -z "$blocks" ] || [ -z "$PEAK_KIB" ]; then
    row "peak resident memory, whole column in play (MiB)" "-" 64 "FAIL" "${error:-not measured}"
  else
    mib=$(awk -v k="$PEAK_KIB" 'BEGIN { print k / 1024 }')
    row "peak resident memory, whole column in play (MiB)" "$(fmt "$mib" 1)" 64 "$(verdict "$mib" 64)" \
      "$PEAK_KIB KiB, $(fmt "$blocks" 0) blocks, in-process, the ball carried up"
  fi
else
  row "peak resident memory, whole column in play (MiB)" "-" 64 "FAIL" "the run failed"
fi

# ---- the replays: the file's size, the link's, the headless check ------------------------------
echo "Recording the demo player's climb and the human-like player's runs ..." >&2
if TOPKULE_REPLAY_OUT="$WORK/demo.tkr" "$BUILD/topkule_bench" --benchmark_filter='^Replay' \
    --benchmark_out="$WORK/replay.json" --benchmark_out_format=json >/dev/null 2>&1 && [ -s "$WORK/demo.tkr" ]; then
  r() { one_field "$WORK/replay.json" "$1" "$2"; }
  error=$(r ReplayDemoClimb error_message)
  frames=$(fmt "$(r ReplayDemoClimb frames)" 0)
  minutes=$(awk -v f="$frames" 'BEGIN { print f / 3600 }')
  per_min=$(r ReplayDemoClimb "bytes per minute")
  if [ -n "$error" ]; then
    row "replay file of the demo player's climb, bytes per minute" "-" 2048 "FAIL" "$error"
  else
    row "replay file of the demo player's climb, bytes per minute" "$(fmt "$per_min" 0)" 2048 "$(verdict "$per_min" 2048)" \
      "$(fmt "$(r ReplayDemoClimb "file bytes")" 0) bytes, $(fmt "$(r ReplayDemoClimb events)" 0) events, $frames frames ($(fmt "$minutes" 1) min), seed 7, to the top"
    link=$(r ReplayDemoClimb "link chars")
    row "  its link, #replay= and the file deflated in base64url (characters)" "$(fmt "$link" 0)" 8192 \
      "$(verdict "$link" 8192)" "the whole climb, $(fmt "$minutes" 1) min; a three-minute climb must fit in 8 KB"
  fi
  human=$(r ReplayHumanClimbs "worst bytes per minute")
  row "replay file of the human-like player's runs, bytes per minute (worst)" "$(fmt "$human" 0)" 2048 \
    "$(verdict "$human" 2048)" "average $(fmt "$(r ReplayHumanClimbs "bytes per minute")" 0) over $(fmt "$(r ReplayHumanClimbs minutes)" 1) min, seeds 1..5, at most 3 min each"
  # The program's own check of that file, the whole process (start-up included), wall time.
  t0=$(date +%s%N)
  if "$BUILD/topkule" --headless --replay "$WORK/demo.tkr" >"$WORK/verify.out" 2>&1; then
    verify_ns=$(( $(date +%s%N) - t0 ))
    vfps=$(awk -v f="$frames" -v t="$verify_ns" 'BEGIN { print f / (t / 1e9) }')
    row "headless replay check (--replay --headless), frames per second of wall time" "$(fmt "$vfps" 0)" ">=100000" \
      "$(at_least "$vfps" 100000)" "the whole process, $frames frames in $(ns "$verify_ns"); in-process $(fmt "$(r ReplayDemoClimb "verify fps")" 0) fps; the hash matches"
  else
    row "headless replay check (--replay --headless), frames per second of wall time" "-" ">=100000" "FAIL" \
      "$(head -c 200 "$WORK/verify.out")"
  fi
else
  row "replay file of the demo player's climb, bytes per minute" "-" 2048 "FAIL" "the benchmark failed"
fi

# ---- the table ---------------------------------------------------------------------------------
echo
awk -F'|' '
  { f[NR] = $1; m[NR] = $2; l[NR] = $3; v[NR] = $4; d[NR] = $5
    if (length($1) > wf) wf = length($1); if (length($2) > wm) wm = length($2) }
  END {
    if (wm < 8) wm = 8
    printf "%-*s  %*s  %6s  %-6s  %s\n", wf, "figure", wm, "measured", "limit", "result", "detail"
    line = sprintf("%*s", wf + wm + 30, ""); gsub(/ /, "-", line); print line
    for (i = 1; i <= NR; ++i) printf "%-*s  %*s  %6s  %-6s  %s\n", wf, f[i], wm, m[i], l[i], v[i], d[i]
  }' "$ROWS" | tee "$WORK/table.txt"
# The table, as printed, into the performance page between its markers: figures in the docs are
# this run's, never typed by hand. BENCH_DOC= leaves the page alone.
BENCH_DOC="${BENCH_DOC-$ROOT/docs/performance.md}"
if [ -n "$BENCH_DOC" ]; then
  python3 "$ROOT/bench/doc_block.py" "$BENCH_DOC" BENCH-TABLE "$WORK/table.txt"
  echo "The table is in $BENCH_DOC" >&2
fi
if grep -q '|FAIL|' "$ROWS"; then exit 1; fi
