#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer (float-cast-overflow included), and the threaded
# tests (adverts, web requests, routines, the probe, the audio device) under ThreadSanitizer, then a
# short run of the libFuzzer targets (FUZZ_SECONDS each, default 20; tools/fuzz.sh for longer runs).
# Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
install_missing

echo "== format (clang-format)"
"$ROOT/tools/check_format.sh"

echo "== build (release with debug info)"
build build -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=ON
echo "== tests"
(cd "$ROOT/build" && ctest --output-on-failure -j "$(njobs)")

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
# GCC leaves float-cast-overflow out of "undefined": a float too large for its integer is undefined too.
build build-asan -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=OFF -DTOPKULE_SANITIZE=address,undefined,float-cast-overflow
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$(njobs)")

echo "== build (ThreadSanitizer)"
build build-tsan -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=OFF -DTOPKULE_SANITIZE=thread
echo "== threaded tests (ThreadSanitizer)"
(cd "$ROOT/build-tsan" && TSAN_OPTIONS=halt_on_error=1 \
  ctest --output-on-failure -j "$(njobs)" -R 'Ads|Reklam|Revive|Web|Routine|Connectivity|ConnectionCheck|AudioDevice')

echo "== fuzzing (libFuzzer: preference file reader, script parser; ${FUZZ_SECONDS:-20} s each)"
"$ROOT/tools/fuzz.sh" "${FUZZ_SECONDS:-20}"

echo "== all tests passed"
