#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game with the options given.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
install_missing
build build -DTOPKULE_TESTS=OFF -DTOPKULE_BENCH=OFF

headless=0
for a in "$@"; do [ "$a" = "--headless" ] && headless=1; [ "$a" = "--help" ] && headless=1; done
if [ $headless -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run it under a virtual display with 'xvfb-run -a ./run.sh $*' or without a window with './run.sh --headless --frames N'." >&2
  exit 1
fi
exec "$ROOT/build/topkule" "$@"
