#!/usr/bin/env bash
# Shared by run.sh and test.sh: installs the Debian packages that are missing (only those), then
# configures and builds the game in build/ (release with debug info). tools/check_tools.sh holds
# the test command to these lists.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# What the game's build needs (./run.sh installs these and no more): the compiler and CMake, the
# libraries' headers, and the CA certificates of the probe's HTTPS.
PACKAGES=(
  g++ cmake make
  libsdl2-dev libsdl2-ttf-dev libbox2d-dev libcurl4-openssl-dev zlib1g-dev nlohmann-json3-dev
  ca-certificates
)
# What the Debian package's build needs besides (packaging/build_deb.sh): dpkg-dev
# (dpkg-buildflags, dpkg-shlibdeps), file and binutils (CPack's library scan and strip).
DEB_BUILD_PACKAGES=(dpkg-dev file binutils)
# What the tests need besides (./test.sh; tools/web_setup.sh adds the browser build's): the test
# and benchmark libraries, SDL_image for reading screenshots back, fonttools and python3 for the
# cut fonts the fonts test reads, an X server, the sanitizers' and fuzzers' clang, the format
# check and clang-tidy, openssl for the tests' TLS server, and for the Debian package its build's, lintian,
# man-db (which lintian checks the man page with), desktop-file-utils and appstream.
TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev libsdl2-image-dev fonttools python3
  xvfb xauth
  clang libclang-rt-14-dev clang-format clang-tidy
  openssl
  "${DEB_BUILD_PACKAGES[@]}" lintian man-db desktop-file-utils appstream
)
# What the fresh machine's check of the installed package needs besides (tests/deb_install_test.sh):
# a user to play (passwd: useradd), a window (Xvfb) and a probe server on 127.0.0.1 (python3).
INSTALL_CHECK_PACKAGES=(passwd xvfb xauth python3)

# install_missing [more packages...]: PACKAGES and the ones given, where not installed yet.
install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local started=$SECONDS
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo=(sudo); else
      echo "Missing packages (${missing[*]}) and no root: install them and run again." >&2; exit 1
    fi
  fi
  # apt's and dpkg's lines are kept, and shown when it fails.
  local log
  log="$(mktemp)"
  if ! { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
         "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
       } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    rm -f "$log"
    echo "Installing ${missing[*]} failed" >&2
    exit 1
  fi
  echo "Installed ${#missing[@]} missing packages, $(grep -c '^Setting up ' "$log") with what they need, in $((SECONDS - started)) s"
  rm -f "$log"
}

njobs() { nproc 2>/dev/null || echo 2; }

# build DIR [cmake options...]
build() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$ROOT/$dir" -j "$(njobs)"
}
