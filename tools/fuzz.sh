#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each for SECONDS (default 20): the preference file reader (prefs_fuzz), the sound switch's
# file (settings_fuzz), the automation script parser (script_fuzz) and the replay reader
# (replay_fuzz), as many at once as there are cores. Exits non-zero when any of them finds a fault.
#
#   tools/fuzz.sh [SECONDS]       tools/fuzz.sh 3600  runs an hour per target
#
# Work folder: build-fuzz/ (FUZZ_DIR chooses another). The corpus grown there is kept between runs
# and starts from the seeds in tests/fuzz/corpus/; a finding is left as <target>-crash-* beside it.
# Only the sources a target needs are compiled: the file operations and the reader (file_ops.cpp,
# json_read.cpp, log.cpp) with the store (prefs.cpp, prefs_codec.cpp) or the sound switch's file
# (sound_setting.cpp), the parser (script.cpp, built without the engine) or the replay format
# (format.cpp). The two file targets share tests/fuzz/input_file.h.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SECONDS_EACH="${1:-20}"
OUT="${FUZZ_DIR:-$ROOT/build-fuzz}"
CXX="${FUZZ_CXX:-clang++}"
FUZZ="$ROOT/tests/fuzz"

if ! command -v "$CXX" >/dev/null; then
  echo "fuzz: $CXX not found (install clang and libclang-rt-14-dev)" >&2
  exit 1
fi
mkdir -p "$OUT"

FLAGS=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
       -Wall -Wextra -I"$ROOT/src")

# target name, then its sources; rebuilt only when a source or header is newer than the target
build() {
  local target="$1"; shift
  if [ -x "$OUT/$target" ] && [ -z "$(find "$ROOT/src/platform" "$ROOT/src/sound" "$ROOT/src/replay" "$FUZZ" "$0" -newer "$OUT/$target" -type f | head -n 1)" ]; then
    return 0
  fi
  echo "fuzz: building $target"
  "$CXX" "${FLAGS[@]}" "$@" -o "$OUT/$target"
}

# As many builds, then runs, side by side as there are cores (FUZZ_JOBS sets another number).
JOBS="${FUZZ_JOBS:-$(nproc)}"
failed=0
# Runs the command in the background, first waiting while JOBS of them are running; a failure is
# remembered for the end.
spawn() {
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || failed=1; done
  "$@" &
}
finish() {
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || failed=1; done
  [ $failed = 0 ] || exit 1
}

FILES=("$ROOT/src/platform/storage/file_ops.cpp" "$ROOT/src/platform/storage/json_read.cpp"
       "$ROOT/src/platform/core/log.cpp")
spawn build prefs_fuzz "$FUZZ/prefs_fuzz.cpp" "$ROOT/src/platform/storage/prefs.cpp" \
      "$ROOT/src/platform/storage/prefs_codec.cpp" "${FILES[@]}"
spawn build settings_fuzz "$FUZZ/settings_fuzz.cpp" "$ROOT/src/sound/sound_setting.cpp" "${FILES[@]}"
spawn build script_fuzz -DTOPKULE_SCRIPT_PARSER_ONLY "$FUZZ/script_fuzz.cpp" "$ROOT/src/platform/automation/script.cpp"
spawn build replay_fuzz "$FUZZ/replay_fuzz.cpp" "$ROOT/src/replay/format.cpp"
finish

# target, seed corpus, dictionary, longest input
run() {
  local target="$1" seeds="$2" dict="$3" maxlen="$4"
  local corpus="$OUT/corpus-$target" log="$OUT/$target.log"
  mkdir -p "$corpus"
  echo "fuzz: $target for ${SECONDS_EACH} s"
  # The first folder is where new inputs go; the seeds are only read.
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$OUT/$target" -max_total_time="$SECONDS_EACH" -timeout=10 -max_len="$maxlen" -dict="$dict" \
      -print_final_stats=1 -artifact_prefix="$OUT/$target-" "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "fuzz: $target found a fault; the input is in $OUT/$target-*" >&2
    exit 1
  fi
  local execs
  execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  echo "fuzz: $target: ${execs:-?} inputs, no fault; corpus $(ls "$corpus" | wc -l) files"
}

spawn run prefs_fuzz "$FUZZ/corpus/prefs" "$FUZZ/prefs.dict" 8192
spawn run settings_fuzz "$FUZZ/corpus/settings" "$FUZZ/settings.dict" 8192
spawn run script_fuzz "$FUZZ/corpus/script" "$FUZZ/script.dict" 4096
spawn run replay_fuzz "$FUZZ/corpus/replay" "$FUZZ/replay.dict" 65536
finish
