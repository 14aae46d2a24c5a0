#!/usr/bin/env bash
# Installs what the game's build needs (only what is missing), builds, and starts the game with the
# options given.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"
install_missing
build build -DTOPKULE_TESTS=OFF -DTOPKULE_BENCH=OFF

# Without a display (and without --headless) the game says so in one line and exits with 1.
exec "$ROOT/build/topkule" "$@"
