#!/usr/bin/env bash
# Runs clang-tidy (Debian's, 14) with the committed .clang-tidy over the game's sources and lists
# each finding once. Exits 1 when there is any finding, 0 when there is none.
#
#   tools/tidy.sh              every .cpp under src/
#   tools/tidy.sh tests/ ...   the files whose path matches any of these (regular expressions)
#
# The set is tuned on src/. Over tests/ and bench/ it also reports what tests do on purpose (fixed
# seeds, environment changes, system(), best-effort clean-up), so read those findings one by one.
#
# A step of ./test.sh, its longest on a small machine: over src/ it took some 340 s on a two-core fresh
# machine (some eleven minutes of processor time), about 110 s on fifteen cores.
# It configures (does not build) build-tidy/ for the compilation database; the full output is kept
# in build-tidy/tidy.log. TIDY_JOBS sets the number of parallel runs (default: cores, at most 6).
set -euo pipefail
source "$(dirname "$0")/setup.sh"
PACKAGES+=("${TEST_PACKAGES[@]}")   # clang-tidy; the tests and benchmarks are configured too
install_missing

jobs="${TIDY_JOBS:-$(njobs)}"
[ "$jobs" -gt 6 ] && [ -z "${TIDY_JOBS:-}" ] && jobs=6
dir="$ROOT/build-tidy"
cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
  -DTOPKULE_TESTS=ON -DTOPKULE_BENCH=ON >/dev/null

patterns=()
if [ $# -eq 0 ]; then
  patterns=("$ROOT/src/")
else
  for p in "$@"; do patterns+=("$ROOT/${p#./}"); done
fi

# The build passes GCC-only warning flags, which clang does not know.
run-clang-tidy -p "$dir" -j "$jobs" -quiet -extra-arg=-Wno-unknown-warning-option "${patterns[@]}" \
  2>"$dir/tidy.stderr" | sed 's/\x1b\[[0-9;]*m//g' >"$dir/tidy.log" || true

# A header's finding comes once from every file that includes it, and through a layer's include root
# (build-tidy/inc/LAYER/) it is named as that layer sees it: named here by its place in src/.
mapfile -t findings < <(grep -E '^/[^:]+:[0-9]+:[0-9]+: (warning|error):' "$dir/tidy.log" |
  sed -E "s#^$ROOT/##; s#^build-tidy/inc/[a-z_]+/#src/#" | sort -u)
if [ "${#findings[@]}" -gt 0 ]; then
  printf '%s\n' "${findings[@]}"
fi
files=$(printf '%s\n' "${findings[@]}" | cut -d: -f1 | sort -u | grep -c . || true)
echo "tidy: ${#findings[@]} findings in $files files (details with the code around them: build-tidy/tidy.log)"
[ "${#findings[@]}" -eq 0 ]
