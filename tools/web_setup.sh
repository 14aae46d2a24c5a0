#!/usr/bin/env bash
# Shared by web.sh and test.sh (sourced after tools/setup.sh): the browser build.
#
#   web_deps     the four libraries (SDL2, freetype, SDL2_ttf, Box2D) from Debian's source packages,
#                built once with Debian's emscripten into a prefix and kept there
#   web_build    the game, configured with emcmake, into build-web/ (site/ is what a host serves)
#
# The libraries' folder is build-webdeps/ (TOPKULE_WEB_DEPS chooses another). It is rebuilt only when
# the pinned versions or the way they are built change (its stamp file says which).

WEB_PACKAGES=(emscripten xz-utils python3 fonttools brotli)
BROWSER_PACKAGES=(chromium)

# Pinned: the versions the game is built and tested against.
WEB_SOURCES=(libsdl2=2.26.5+dfsg-1 freetype=2.12.1+dfsg-5+deb12u4 libsdl2-ttf=2.20.1+dfsg-2 box2d=2.4.1-3)
WEB_DEPS="${TOPKULE_WEB_DEPS:-$ROOT/build-webdeps}"
WEB_PREFIX="$WEB_DEPS/prefix"

# Debian's emscripten runs node with Debian's node modules (acorn); a node that is not Debian's does
# not look there by itself.
web_env() {
  local acorn
  acorn="$(dpkg -L node-acorn 2>/dev/null | grep -m 1 '/nodejs/acorn$' || true)"
  if [ -n "$acorn" ]; then export NODE_PATH="$(dirname "$acorn")${NODE_PATH:+:$NODE_PATH}"; fi
  # The compiler's Python must not pick up a project's or a user's site packages.
  export PYTHONNOUSERSITE=1
}

# Options of each library: only what the game uses (SDL: video, renderer, events, timers, audio for
# the sound to come; no joystick, haptics, sensors, threads or dynamic loading).
SDL_OPTIONS=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON -DSDL_CCACHE=OFF
             -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_SENSOR=OFF
             -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_THREADS=OFF -DSDL_LOADSO=OFF
             -DSDL_DISKAUDIO=OFF -DSDL_DUMMYVIDEO=OFF -DSDL_OFFSCREEN=OFF)
FREETYPE_OPTIONS=(-DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON
                  -DFT_DISABLE_BROTLI=ON)
BOX2D_OPTIONS=(-DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_DOCS=OFF)
TTF_OPTIONS=(-DBUILD_SHARED_LIBS=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_SAMPLES=OFF)
LIB_FLAGS=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG")

# SDL's configure asks the compiler some 160 questions about its C library, half a second each
# with emcc. The answers for the pinned SDL and Debian's emscripten 3.1.6 are kept in this file and
# given to its configure; TOPKULE_WEB_RECHECK=1 asks the questions again and writes the file anew.
SDL_CHECKS="$ROOT/tools/web/sdl2-emscripten-checks.cmake"

web_stamp() {
  printf '%s\n' "${WEB_SOURCES[*]}" "${SDL_OPTIONS[*]}" "${FREETYPE_OPTIONS[*]}" "${BOX2D_OPTIONS[*]}" \
    "${TTF_OPTIONS[*]}" "${LIB_FLAGS[*]}" "$(emcc --version | head -n 1)"
}

# fetch_sources DIR: Debian's source packages of the pinned versions, unpacked with Debian's patches.
# A private apt configuration adds deb-src entries for the machine's Debian sources without
# changing them; apt checks every file against the signed index as it does for binary packages.
fetch_sources() {
  local dir="$1" apt="$1/apt"
  mkdir -p "$apt/sources" "$apt/lists/partial" "$apt/cache/archives/partial"
  local found=0
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    grep -Eq 'debian-archive-keyring|debian\.org' "$f" || continue  # Debian's own, not third parties
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources/$(basename "$f")"
    found=1
  done
  if [ "$found" -eq 0 ] && [ -f /etc/apt/sources.list ]; then
    grep -E '^deb .*debian' /etc/apt/sources.list | sed 's/^deb /deb-src /' >"$apt/sources/debian-src.list" || true
  fi
  local opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt/sources"
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root)
  apt-get "${opts[@]}" update -qq
  if ! (cd "$dir" && apt-get "${opts[@]}" source --download-only -qq "${WEB_SOURCES[@]}"); then
    echo "web: apt could not fetch the pinned sources (${WEB_SOURCES[*]}); if Debian no longer offers one of" \
         "these versions, pin the one it offers in tools/web_setup.sh" >&2
    return 1
  fi
  for dsc in "$dir"/*.dsc; do
    # The signatures are not checked again here (no Debian keyring needed): apt checked the files.
    (cd "$dir" && dpkg-source -x "$(basename "$dsc")" >"$dir/unpack.log" 2>&1) || { cat "$dir/unpack.log" >&2; return 1; }
  done
}

# lib NAME SOURCE_DIR [cmake options...]: configure, build and install into the prefix; the log is
# kept in the build folder and shown on failure.
lib() {
  local name="$1" src="$2"; shift 2
  local out="$WEB_DEPS/build/$name" log="$WEB_DEPS/build/$name.log"
  mkdir -p "$out"
  if ! { emcmake cmake -S "$src" -B "$out" "${LIB_FLAGS[@]}" -DCMAKE_INSTALL_PREFIX="$WEB_PREFIX" "$@" &&
         cmake --build "$out" -j "$(njobs)" && cmake --install "$out"; } >"$log" 2>&1; then
    echo "web: building $name failed; the end of $log:" >&2
    tail -n 30 "$log" >&2
    return 1
  fi
}

web_deps() {
  web_env
  local stamp
  stamp="$(web_stamp)"
  if [ -f "$WEB_DEPS/stamp" ] && [ "$(cat "$WEB_DEPS/stamp")" = "$stamp" ] && [ -z "${TOPKULE_WEB_RECHECK:-}" ]; then
    return 0
  fi
  echo "web: building the libraries from Debian's sources (${WEB_SOURCES[*]}) into $WEB_DEPS"
  rm -rf "$WEB_DEPS"
  mkdir -p "$WEB_DEPS/src" "$WEB_DEPS/build"
  fetch_sources "$WEB_DEPS/src"
  local s="$WEB_DEPS/src"
  local sdl_seed=(-C "$SDL_CHECKS")
  [ -n "${TOPKULE_WEB_RECHECK:-}" ] && sdl_seed=()
  # SDL, freetype and Box2D do not need each other; SDL2_ttf needs the first two.
  lib sdl2 "$s"/libsdl2-2.* "${sdl_seed[@]}" "${SDL_OPTIONS[@]}" &
  local sdl=$!
  lib freetype "$s"/freetype-2.* "${FREETYPE_OPTIONS[@]}" &
  local ft=$!
  lib box2d "$s"/box2d-2.* "${BOX2D_OPTIONS[@]}" &
  local b2=$!
  local failed=0
  wait $sdl || failed=1
  wait $ft || failed=1
  wait $b2 || failed=1
  [ $failed -eq 0 ] || return 1
  lib sdl2_ttf "$s"/libsdl2-ttf-2.* "${TTF_OPTIONS[@]}" -DCMAKE_FIND_ROOT_PATH="$WEB_PREFIX" \
    -DCMAKE_PREFIX_PATH="$WEB_PREFIX" -DSDL2_DIR="$WEB_PREFIX/lib/cmake/SDL2" \
    -DFREETYPE_LIBRARY="$WEB_PREFIX/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$WEB_PREFIX/include/freetype2"
  # nlohmann-json is header-only: Debian's own headers serve the browser build as they are.
  mkdir -p "$WEB_PREFIX/include"
  cp -r /usr/include/nlohmann "$WEB_PREFIX/include/"
  if [ -n "${TOPKULE_WEB_RECHECK:-}" ]; then
    {
      echo "# The answers of SDL's configure checks for the pinned SDL and Debian's emscripten 3.1.6,"
      echo "# written by TOPKULE_WEB_RECHECK=1 ./web.sh --build-only (tools/web_setup.sh)."
      grep -E '^(HAVE_|LIBC_|STDC_)[A-Za-z_0-9]*:INTERNAL=' "$WEB_DEPS/build/sdl2/CMakeCache.txt" |
        sed -E 's/^([^:]+):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
    } >"$SDL_CHECKS"
    echo "web: wrote $SDL_CHECKS"
  fi
  echo "$stamp" >"$WEB_DEPS/stamp"
}

web_build() {
  web_env
  mkdir -p "$ROOT/build-web"
  if ! emcmake cmake -S "$ROOT" -B "$ROOT/build-web" -DCMAKE_BUILD_TYPE=Release -DTOPKULE_WEB_PREFIX="$WEB_PREFIX" \
       -DTOPKULE_TESTS=OFF -DTOPKULE_BENCH="${TOPKULE_WEB_BENCH:-OFF}" >"$ROOT/build-web/configure.log" 2>&1; then
    cat "$ROOT/build-web/configure.log" >&2
    return 1
  fi
  cmake --build "$ROOT/build-web" -j "$(njobs)"
}
