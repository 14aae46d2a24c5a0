#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer (float-cast-overflow included), and the threaded
# tests (adverts, web requests, routines, the probe, the audio device) under ThreadSanitizer, the
# browser build (WebAssembly) and its tests in headless Chromium, then a short run of the libFuzzer
# targets (FUZZ_SECONDS each, default 20; tools/fuzz.sh for longer runs). Exits non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
source "$ROOT/tools/web_setup.sh"
install_missing "${WEB_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}"
# Each step's heading says how long the run has taken so far.
step() { echo "== $* (at ${SECONDS} s)"; }

step "format (clang-format)"
"$ROOT/tools/check_format.sh"

step "build (release with debug info)"
build build -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=ON
step "tests"
(cd "$ROOT/build" && ctest --output-on-failure -j "$(njobs)")

step "build (AddressSanitizer + UndefinedBehaviorSanitizer)"
# GCC leaves float-cast-overflow out of "undefined": a float too large for its integer is undefined too.
build build-asan -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=OFF -DTOPKULE_SANITIZE=address,undefined,float-cast-overflow
step "tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$(njobs)")

step "build (ThreadSanitizer)"
THREADED='Ads|Reklam|Revive|Web|Routine|Connectivity|ConnectionCheck|AudioDevice|OffscreenTheFirstFrameMadeAhead'
# Only the test files that hold a threaded test (a TEST whose Suite.Name the pattern matches).
threaded_files=$(for f in "$ROOT"/tests/*.cpp; do
  grep -oE '^(TEST|TEST_F|TEST_P)\(\s*\w+\s*,\s*\w+' "$f" | sed -E 's/^[A-Z_]+\(\s*(\w+)\s*,\s*(\w+)/\1.\2/' |
    grep -E "$THREADED" >/dev/null && basename "$f" .cpp
done | paste -sd';')
build build-tsan -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=OFF -DTOPKULE_SANITIZE=thread "-DTOPKULE_TEST_FILES=$threaded_files"
step "threaded tests (ThreadSanitizer)"
# The same threaded tests as the full build has, or a file was left out.
selected() { (cd "$ROOT/$1" && ctest -N -R "$THREADED" | grep -c 'Test *#'); }
full=$(selected build) tsan=$(selected build-tsan)
if [ "$full" != "$tsan" ]; then
  echo "the ThreadSanitizer build has $tsan threaded tests, the full build $full" >&2
  exit 1
fi
(cd "$ROOT/build-tsan" && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$(njobs)" -R "$THREADED")

step "browser build (WebAssembly: the libraries once, then the game)"
web_deps
web_build
step "browser tests (headless Chromium)"
python3 "$ROOT/tests/browser/browser_test.py"
step "replays across builds (a desktop run played in headless Chromium from its link, a page's run checked on the desktop)"
python3 "$ROOT/tests/browser/replay_across.py" "$ROOT/build" "$ROOT/build-web/site"

step "fuzzing (libFuzzer: preference file reader, script parser, replay reader; ${FUZZ_SECONDS:-20} s each)"
"$ROOT/tools/fuzz.sh" "${FUZZ_SECONDS:-20}"

step "all tests passed"
