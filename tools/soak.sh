#!/usr/bin/env bash
# The long variants of the robustness tests, for a machine with time to spare:
#   - scene loads and restarts with random input, and the resident memory after them;
#   - trips menu -> run -> pause -> menu against a probe server that never answers, and the
#     descriptors and memory after them;
#   - random taps, holds and drags over every screen, watching for a way on;
#   - the process killed while coins are being saved;
#   - the same seed and script in the normal and the sanitizer build, compared by their state file;
#   - the libFuzzer targets (tools/fuzz.sh).
#
#   tools/soak.sh [LOADS] [FRAMES] [KILLS] [FUZZ_SECONDS] [TRIPS]
#                                              defaults: 20000 2000000 2000 600 20000
#
# SEEDS="1 2 3" runs the random tests once per seed (default: one seed). Uses build/ and, when it
# exists, build-asan/ (as ./test.sh leaves them; SOAK_BUILD and SOAK_ASAN_BUILD name others); builds
# build/ first if it is missing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
LOADS="${1:-20000}"
FRAMES="${2:-2000000}"
KILLS="${3:-2000}"
FUZZ_SECONDS="${4:-600}"
TRIPS="${5:-20000}"
SEEDS="${SEEDS:-20240611}"
BUILD="${SOAK_BUILD:-build}"
ASAN_BUILD="${SOAK_ASAN_BUILD:-build-asan}"

source "$ROOT/tools/setup.sh"
[ -x "$ROOT/$BUILD/topkule_tests" ] || build "$BUILD" -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=OFF

for seed in $SEEDS; do
  echo "== soak, seed $seed: $LOADS scene loads, $FRAMES frames of random input, $KILLS kills, $TRIPS trips"
  TOPKULE_SOAK_SEED="$seed" TOPKULE_SOAK_LOADS="$LOADS" TOPKULE_SOAK_FRAMES="$FRAMES" TOPKULE_SOAK_KILLS="$KILLS" \
    TOPKULE_SOAK_TRIPS="$TRIPS" "$ROOT/$BUILD/topkule_tests" \
    --gtest_filter='SoakTest.*:StalledProbeSoak.*:KilledWhileSaving.*'
done

# The same run in both builds: the sanitizers must not change what the game does.
if [ -x "$ROOT/$ASAN_BUILD/topkule" ]; then
  echo "== the same seed and script in the normal and the sanitizer build"
  TOPKULE_COMPARE_BINARY="$ROOT/$ASAN_BUILD/topkule" "$ROOT/$BUILD/topkule_tests" \
    --gtest_filter='SameRunTwice.TheSanitizerBuildPlaysTheSame*'
fi

echo "== fuzzing, $FUZZ_SECONDS s per target"
"$ROOT/tools/fuzz.sh" "$FUZZ_SECONDS"
echo "== soak passed"
