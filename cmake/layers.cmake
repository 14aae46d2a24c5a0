# The layers of the program, each a static library of its folders under src/ (or, with no source
# file, an interface library), included by CMakeLists.txt for the desktop and by web/web.cmake for
# the browser.
#
# A layer is compiled against an include root of its own, made here in the build folder: it holds
# links to the folders the layer may see (its own and, through SEES, those of the layers below it)
# and to nothing else. So an include that runs against the direction does not build:
#   src/platform/render/x.cpp: #include "platform/world/scene.h"  ->  "No such file or directory"
# The tests, the benchmarks and the tools see the whole of src/.
#
# A folder's browser variants are in its browser/ subfolder: compiled in the browser build only, in
# place of the files named DESKTOP_ONLY.
#
# Before this file: TOPKULE_WARNINGS and the libraries the layers link (TOPKULE_LINK_*).

set(TOPKULE_INC ${CMAKE_BINARY_DIR}/inc)
# The roots are made anew at every configuration: no link of an older layout survives.
file(REMOVE_RECURSE ${TOPKULE_INC})

# topkule_layer(NAME FOLDERS folder... [SEES layer...] [LINKS target...] [DESKTOP_ONLY file...])
# makes the target topkule_NAME and its include root ${TOPKULE_INC}/NAME.
function(topkule_layer name)
  cmake_parse_arguments(L "" "" "FOLDERS;SEES;LINKS;DESKTOP_ONLY" ${ARGN})
  set(visible ${L_FOLDERS})
  set(below)
  foreach(dep IN LISTS L_SEES)
    if(NOT TARGET topkule_${dep})
      message(FATAL_ERROR "layer ${name} sees ${dep}, which is not (yet) a layer: declare the lower one first")
    endif()
    get_property(seen GLOBAL PROPERTY TOPKULE_SEES_${dep})
    list(APPEND visible ${seen})
    list(APPEND below topkule_${dep})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY TOPKULE_SEES_${name} ${visible})
  set_property(GLOBAL APPEND PROPERTY TOPKULE_CLAIMED ${L_FOLDERS})

  set(root ${TOPKULE_INC}/${name})
  file(MAKE_DIRECTORY ${root})
  foreach(folder IN LISTS visible)
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endforeach()

  set(sources)
  foreach(folder IN LISTS L_FOLDERS)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    if(EMSCRIPTEN)
      file(GLOB variants CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/browser/*.cpp)
      foreach(file IN LISTS L_DESKTOP_ONLY)
        list(REMOVE_ITEM found ${CMAKE_SOURCE_DIR}/src/${folder}/${file})
      endforeach()
      list(APPEND found ${variants})
    endif()
    list(APPEND sources ${found})
  endforeach()

  if(sources)
    add_library(topkule_${name} STATIC ${sources})
    target_include_directories(topkule_${name} PRIVATE ${root})
    target_compile_options(topkule_${name} PRIVATE ${TOPKULE_WARNINGS})
    target_link_libraries(topkule_${name} PUBLIC ${below} ${L_LINKS})
  else()
    add_library(topkule_${name} INTERFACE)
    target_link_libraries(topkule_${name} INTERFACE ${below} ${L_LINKS})
  endif()
endfunction()

# The engine (src/platform/), from the bottom up. It sees no folder of the game.
topkule_layer(platform_core FOLDERS platform/core LINKS ${TOPKULE_LINK_CORE})
topkule_layer(platform_net FOLDERS platform/net SEES platform_core LINKS ${TOPKULE_LINK_NET}
              DESKTOP_ONLY web.cpp curl_api.cpp)
topkule_layer(platform_storage FOLDERS platform/storage SEES platform_core LINKS ${TOPKULE_LINK_STORAGE})
topkule_layer(platform_audio FOLDERS platform/audio SEES platform_core LINKS ${TOPKULE_LINK_SDL})
topkule_layer(platform_render FOLDERS platform/render SEES platform_storage LINKS ${TOPKULE_LINK_RENDER})
# The physics world and the scene model are one layer: a scene owns its physics world
# (world/scene.h holds a PhysicsWorld), and the world's contacts and ray hits are reported as the
# colliders' components (physics/physics.cpp reads world/components.h).
topkule_layer(platform_world FOLDERS platform/world platform/physics
              SEES platform_net platform_storage platform_audio platform_render LINKS ${TOPKULE_LINK_PHYSICS})
topkule_layer(platform_sdk FOLDERS platform/sdk SEES platform_world DESKTOP_ONLY sdk_callbacks.cpp)
topkule_layer(platform_automation FOLDERS platform/automation SEES platform_world)
topkule_layer(platform_app FOLDERS platform/app SEES platform_automation platform_sdk LINKS ${TOPKULE_LINK_SDL}
              DESKTOP_ONLY app_desktop.cpp)
# What the game's folders may use of the engine: all of it but the script and the program's runner.
topkule_layer(platform SEES platform_world platform_sdk)

# The game: the names under the rules, the rules under the scenes, the scenes under main.cpp; the
# demo player beside the scenes.
# The names: the keys of the preference store with what each may hold (save/), and the tags, the
# cues and the scene list (names/).
topkule_layer(save FOLDERS save SEES platform)
topkule_layer(names FOLDERS names)
set(TOPKULE_RULES_SEE names save platform)
topkule_layer(ads FOLDERS ads SEES ${TOPKULE_RULES_SEE})
topkule_layer(connectivity FOLDERS connectivity SEES ${TOPKULE_RULES_SEE})
topkule_layer(placement FOLDERS placement SEES ${TOPKULE_RULES_SEE})
topkule_layer(sound FOLDERS sound SEES ${TOPKULE_RULES_SEE})
topkule_layer(level FOLDERS level SEES placement ${TOPKULE_RULES_SEE})
topkule_layer(run FOLDERS run SEES ads connectivity placement ${TOPKULE_RULES_SEE})
topkule_layer(screens FOLDERS screens SEES ads connectivity ${TOPKULE_RULES_SEE})
topkule_layer(stages FOLDERS stages SEES ads connectivity placement sound level run screens ${TOPKULE_RULES_SEE})
topkule_layer(demo FOLDERS demo SEES level run ${TOPKULE_RULES_SEE})
# The replays: every run recorded, played back in an engine of their own, their buttons on the screens.
topkule_layer(replay FOLDERS replay SEES stages run ads ${TOPKULE_RULES_SEE})
# main.cpp: the whole program.
topkule_layer(program SEES stages demo replay platform_app)

# Every folder under src/ with a source or header belongs to a layer: a new one is declared above.
file(GLOB_RECURSE TOPKULE_ALL_SOURCES LIST_DIRECTORIES false RELATIVE ${CMAKE_SOURCE_DIR}/src
     CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
get_property(TOPKULE_CLAIMED GLOBAL PROPERTY TOPKULE_CLAIMED)
foreach(file IN LISTS TOPKULE_ALL_SOURCES)
  get_filename_component(folder ${file} DIRECTORY)
  string(REGEX REPLACE "/browser$" "" folder "${folder}")
  if(NOT file STREQUAL "main.cpp" AND NOT folder IN_LIST TOPKULE_CLAIMED)
    message(FATAL_ERROR "src/${file} is in no layer: put it in a folder of cmake/layers.cmake (the engine's "
                        "files live in src/platform/<subsystem>/), or declare its folder there")
  endif()
endforeach()

add_executable(topkule ${CMAKE_SOURCE_DIR}/src/main.cpp)
target_include_directories(topkule PRIVATE ${TOPKULE_INC}/program)
target_compile_options(topkule PRIVATE ${TOPKULE_WARNINGS})
target_link_libraries(topkule PRIVATE topkule_program)

# The tests, the benchmarks and the tools: the whole program, and all of src/ to include from.
add_library(topkule_everything INTERFACE)
target_include_directories(topkule_everything INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(topkule_everything INTERFACE topkule_program)
