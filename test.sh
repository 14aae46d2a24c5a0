#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build, the Debian package
# (built hardened and twice, lintian, never installed here), the tests built with AddressSanitizer
# and UndefinedBehaviorSanitizer (float-cast-overflow included), and the threaded tests (adverts,
# web requests, routines, the probe, the audio device) under ThreadSanitizer, the browser build
# (WebAssembly) and its tests in headless Chromium, then a short run of the libFuzzer targets
# (FUZZ_SECONDS each, default 20; tools/fuzz.sh for longer runs). Exits non-zero on any failure,
# and when the tests leave anything in the temporary folder.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
source "$ROOT/tools/web_setup.sh"
install_missing "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}" "${BROWSER_PACKAGES[@]}"
# Each step's heading says how long the run has taken so far.
step() { echo "== $* (at ${SECONDS} s)"; }

# The tests' temporary folder is one of this run's own: what they leave there is seen at the end
# whatever else this machine runs meanwhile.
SYSTEM_TMP="${TMPDIR:-/tmp}"
export TMPDIR
TMPDIR="$(mktemp -d "$SYSTEM_TMP/topkule-test-run.XXXXXX")"
chmod 1777 "$TMPDIR"  # as /tmp is: tests that become another user (nobody) reach their folders
trap 'rm -rf "$TMPDIR"' EXIT
ours() { find "$SYSTEM_TMP" /dev/shm -mindepth 1 -maxdepth 1 -name 'topkule*' ! -path "$TMPDIR" 2>/dev/null | sort; }
system_before="$(ours)"

step "tools (each program the tests run comes with the packages installed above, or with every Debian)"
python3 "$ROOT/tools/check_tools.py"

step "format (clang-format)"
"$ROOT/tools/check_format.sh"

step "static analysis (clang-tidy over src/)"
"$ROOT/tools/tidy.sh"

step "build (release with debug info)"
build build -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=ON
step "tests"
(cd "$ROOT/build" && ctest --output-on-failure -j "$(njobs)")

step "Debian package (hardened, lintian, built twice the same; installed only on a fresh machine)"
"$ROOT/tests/deb_package_test.sh"

step "build (AddressSanitizer + UndefinedBehaviorSanitizer)"
# GCC leaves float-cast-overflow out of "undefined": a float too large for its integer is undefined too.
build build-asan -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=OFF -DTOPKULE_SANITIZE=address,undefined,float-cast-overflow
step "tests (AddressSanitizer + UndefinedBehaviorSanitizer)"
(cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$(njobs)")

step "build (ThreadSanitizer)"
THREADED='Ads|Reklam|Revive|Web|Routine|Connectivity|ConnectionCheck|AudioDevice|OffscreenTheFirstFrameMadeAhead'
# CMakePresets.json's tsan test preset runs the same ones.
grep -qF "\"$THREADED\"" "$ROOT/CMakePresets.json" || { echo "CMakePresets.json's tsan filter is not $THREADED" >&2; exit 1; }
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

step "fuzzing (libFuzzer: preference file reader, sound switch's file, script parser, replay reader; ${FUZZ_SECONDS:-20} s each)"
"$ROOT/tools/fuzz.sh" "${FUZZ_SECONDS:-20}"

step "temporary folder (the tests remove what they make)"
left="$(find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'topkule*' | sort)"
if [ -n "$left" ]; then
  echo "the tests left $(echo "$left" | wc -l) topkule-* entries in the temporary folder, e.g.:" >&2
  echo "$left" | head -n 20 >&2
  exit 1
fi
# Past the run's own folder (a test that wrote to /tmp by name): on CI's fresh machine nothing else
# runs, so a new one fails the run; on a shared machine it may be another program's, and is named.
new="$(comm -13 <(echo "$system_before") <(ours))"
if [ -n "$new" ]; then
  echo "new topkule-* in $SYSTEM_TMP or /dev/shm since the start: $(echo "$new" | head -n 10 | paste -sd' ')" >&2
  [ "${CI:-}" != true ] || exit 1
fi
# What the tools the tests run leave there (a browser's, a library's) goes with the run's folder.
others="$(find "$TMPDIR" -mindepth 1 -maxdepth 1 ! -name 'topkule*' -printf '%f\n' | sort | paste -sd' ')"
echo "temporary folder: nothing of the tests left${others:+ (removed with it, left by the tools they run: $others)}"

step "all tests passed"
