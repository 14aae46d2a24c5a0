#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the tests built with
# AddressSanitizer and UndefinedBehaviorSanitizer, and the threaded advert tests under
# ThreadSanitizer, the browser build (WebAssembly) and its tests in headless Chromium, then a short
# run of the libFuzzer targets (FUZZ_SECONDS each, default 20; tools/fuzz.sh for longer runs). Exits
# non-zero on any failure.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
source "$ROOT/tools/web_setup.sh"
install_missing "${WEB_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}"

echo "== format (clang-format)"
"$ROOT/tools/check_format.sh"

echo "== build (release with debug info)"
build build -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=ON
echo "== tests"
(cd "$ROOT/build" && ctest --output-on-failure -j "$(njobs)")

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
build build-asan -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=OFF -DTOPKULE_SANITIZE=address,undefined
echo "== tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$(njobs)")

echo "== build (ThreadSanitizer)"
build build-tsan -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=OFF -DTOPKULE_SANITIZE=thread
echo "== threaded tests (ThreadSanitizer)"
(cd "$ROOT/build-tsan" && TSAN_OPTIONS=halt_on_error=1 \
  ctest --output-on-failure -j "$(njobs)" -R 'Ads|Reklam|Revive|Web|Routine')

echo "== browser build (WebAssembly: the libraries once, then the game)"
web_deps
web_build
echo "== browser tests (headless Chromium)"
python3 "$ROOT/tests/browser/browser_test.py"

echo "== fuzzing (libFuzzer: preference file reader, script parser; ${FUZZ_SECONDS:-20} s each)"
"$ROOT/tools/fuzz.sh" "${FUZZ_SECONDS:-20}"

echo "== all tests passed"
