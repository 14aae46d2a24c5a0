# The browser build, included by CMakeLists.txt under emcmake: the game as WebAssembly and the page
# around it, all in ${CMAKE_BINARY_DIR}/site/, which any static host can serve as it is.
# The libraries come from TOPKULE_WEB_PREFIX (built from Debian's sources by tools/web_setup.sh).

set(TOPKULE_WEB_PREFIX "" CACHE PATH "Prefix of SDL2, SDL2_ttf, freetype and Box2D built for the browser")
if(NOT TOPKULE_WEB_PREFIX)
  message(FATAL_ERROR "TOPKULE_WEB_PREFIX is not set: build the browser version with ./web.sh")
endif()
# Only these: emscripten's own sysroot has an SDL2 package of its own that points at its ports.
set(TOPKULE_WEB_FIND PATHS ${TOPKULE_WEB_PREFIX}/lib/cmake NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
set(FREETYPE_LIBRARY ${TOPKULE_WEB_PREFIX}/lib/libfreetype.a)
set(FREETYPE_INCLUDE_DIRS ${TOPKULE_WEB_PREFIX}/include/freetype2)
find_package(SDL2 REQUIRED CONFIG ${TOPKULE_WEB_FIND})
find_package(SDL2_ttf REQUIRED CONFIG ${TOPKULE_WEB_FIND})
find_package(box2d REQUIRED CONFIG ${TOPKULE_WEB_FIND})

# -O2 rather than CMake's -O3: as fast here, and a smaller download.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(SITE ${CMAKE_BINARY_DIR}/site)

# The same layers as the desktop's (cmake/layers.cmake), with each folder's browser variants.
set(TOPKULE_LINK_CORE)
set(TOPKULE_LINK_NET)
set(TOPKULE_LINK_STORAGE SDL2::SDL2-static)
set(TOPKULE_LINK_SDL SDL2::SDL2-static)
set(TOPKULE_LINK_RENDER SDL2::SDL2-static SDL2_ttf::SDL2_ttf-static)
set(TOPKULE_LINK_PHYSICS box2d::box2d)
include(${CMAKE_SOURCE_DIR}/cmake/layers.cmake)
# Everything above the bottom layer links it, so what it carries reaches every layer.
target_include_directories(topkule_platform_core PUBLIC ${TOPKULE_WEB_PREFIX}/include)
# What the C++ library of this emscripten lacks of C++20 and the game uses.
target_include_directories(topkule_platform_core SYSTEM PUBLIC ${CMAKE_SOURCE_DIR}/src/platform/core/browser/compat)
target_compile_options(topkule_platform_core PUBLIC -Wno-deprecated-experimental-coroutine)
# Exceptions are caught in a few places (a malformed number in a script, a key that is not UTF-8).
target_compile_options(topkule_platform_core PUBLIC -fexceptions)
# The fonts are packed at the place an installed program finds them (the program's folder is /).
target_compile_definitions(topkule_platform_storage PUBLIC TOPKULE_ASSET_DIR="/share/topkule" PRIVATE TOPKULE_BUILD_DIR="")

# Link options shared by the game and the bare page it is measured against. The game also hands
# its page the file system (a replay from a link is written into it): a program without one, as
# the bare page is, would fail to start with FS exported.
set(TOPKULE_WEB_LINK
    -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sENVIRONMENT=web)

# The page's side of the browser variants: fetch, the preference folder in IndexedDB, the sound.
set(TOPKULE_WEB_LIBRARY ${CMAKE_SOURCE_DIR}/src/platform/app/browser/library.js)
# The fonts go into the download cut down to the characters the game draws.
include(${CMAKE_SOURCE_DIR}/web/fonts.cmake)
set(TOPKULE_CUT_FONTS ${CMAKE_BINARY_DIR}/fonts)
topkule_cut_fonts(${TOPKULE_CUT_FONTS})
add_dependencies(topkule topkule_fonts)
target_link_options(topkule PRIVATE ${TOPKULE_WEB_LINK} "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','ccall','FS']" -lidbfs.js --js-library ${TOPKULE_WEB_LIBRARY}
                    "SHELL:--preload-file ${TOPKULE_CUT_FONTS}/DejaVuSans.ttf@/share/topkule/fonts/DejaVuSans.ttf"
                    "SHELL:--preload-file ${TOPKULE_CUT_FONTS}/DejaVuSans-Bold.ttf@/share/topkule/fonts/DejaVuSans-Bold.ttf")
set_property(TARGET topkule APPEND PROPERTY LINK_DEPENDS ${TOPKULE_WEB_LIBRARY} ${TOPKULE_CUT_FONTS}/DejaVuSans.ttf
                                                         ${TOPKULE_CUT_FONTS}/DejaVuSans-Bold.ttf)
set_target_properties(topkule PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${SITE})

# The page around the game, and the service worker with the list of files it keeps and a version
# that changes with any of them.
# The probe's file is served beside the game but never kept: an offline start must find no answer.
set(TOPKULE_PAGE_FILES index.html page.js page.css manifest.webmanifest icon.svg icon-192.png icon-512.png)
list(TRANSFORM TOPKULE_PAGE_FILES PREPEND ${CMAKE_SOURCE_DIR}/web/ OUTPUT_VARIABLE TOPKULE_PAGE_PATHS)
list(APPEND TOPKULE_PAGE_PATHS ${CMAKE_SOURCE_DIR}/web/probe.txt)
add_custom_command(OUTPUT ${SITE}/sw.js
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOPKULE_PAGE_PATHS} ${SITE}
                   COMMAND ${CMAKE_COMMAND} -DSITE=${SITE} -DTEMPLATE=${CMAKE_SOURCE_DIR}/web/sw.js.in
                           "-DFILES=${TOPKULE_PAGE_FILES};topkule.js;topkule.wasm;topkule.data"
                           -P ${CMAKE_SOURCE_DIR}/web/service_worker.cmake
                   DEPENDS ${TOPKULE_PAGE_PATHS} ${CMAKE_SOURCE_DIR}/web/sw.js.in
                           ${CMAKE_SOURCE_DIR}/web/service_worker.cmake $<TARGET_FILE:topkule>
                   VERBATIM)
# Beside each file a host may serve, its compressed copies (NAME.br, NAME.gz) for hosts that
# serve those to a browser that asks for them (see the hosting notes in docs/browser.md).
set(TOPKULE_COMPRESSED ${TOPKULE_PAGE_FILES} topkule.js topkule.wasm topkule.data sw.js)
list(FILTER TOPKULE_COMPRESSED EXCLUDE REGEX "\\.png$")  # PNG is compressed already
find_program(TOPKULE_BROTLI brotli REQUIRED)
find_program(TOPKULE_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${SITE}/compressed.stamp
                   COMMAND ${CMAKE_COMMAND} -DSITE=${SITE} "-DFILES=${TOPKULE_COMPRESSED}" -DBROTLI=${TOPKULE_BROTLI}
                           -DGZIP=${TOPKULE_GZIP} -P ${CMAKE_SOURCE_DIR}/web/compress.cmake
                   COMMAND ${CMAKE_COMMAND} -E touch ${SITE}/compressed.stamp
                   DEPENDS ${SITE}/sw.js ${CMAKE_SOURCE_DIR}/web/compress.cmake
                   VERBATIM)
add_custom_target(topkule_site ALL DEPENDS ${SITE}/sw.js ${SITE}/compressed.stamp)
add_dependencies(topkule_site topkule)

if(TOPKULE_BENCH)
  # A bare SDL page built the same way: clear and present each animation frame (bench/web_bench.py).
  add_executable(topkule_bare_page bench/bare_page.cpp)
  target_compile_options(topkule_bare_page PRIVATE ${TOPKULE_WARNINGS})
  target_link_libraries(topkule_bare_page PRIVATE SDL2::SDL2-static)
  target_link_options(topkule_bare_page PRIVATE ${TOPKULE_WEB_LINK} "-sEXPORTED_RUNTIME_METHODS=['UTF8ToString','ccall']")
  set_target_properties(topkule_bare_page PROPERTIES OUTPUT_NAME bare SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${SITE})
  add_custom_command(TARGET topkule_bare_page POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/bench/bare_page.html ${SITE}/bare.html)
endif()
