# One layer's include root against one include that runs against the direction: compiled with that
# root alone, the allowed headers must compile and the refused one must not be found. Without the
# first half the check would pass for a root that is simply broken.
#
#   cmake -DCXX=compiler -DSRC=src -DROOT=include-root -DWORK=folder -DALLOWED=a.h;b.h -DREFUSED=c.h -P include_check.cmake
#   cmake -DSRC=src -DMODE=relative -P include_check.cmake     no include climbs out of its root ("../")

if(MODE STREQUAL "relative")
  file(GLOB_RECURSE files ${SRC}/*.cpp ${SRC}/*.h)
  set(bad)
  foreach(file IN LISTS files)
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(\\.\\.|/)")
    if(lines)
      list(APPEND bad "${file}: ${lines}")
    endif()
  endforeach()
  if(bad)
    message(FATAL_ERROR "an include past the layer's root (include from the top of src/ instead):\n${bad}")
  endif()
  return()
endif()

foreach(header IN LISTS ALLOWED REFUSED)
  if(NOT EXISTS ${SRC}/${header})
    message(FATAL_ERROR "${header} is not in src/: the check would prove nothing")
  endif()
endforeach()

file(MAKE_DIRECTORY ${WORK})
get_filename_component(name ${ROOT} NAME)
set(allowed_source)
foreach(header IN LISTS ALLOWED)
  string(APPEND allowed_source "#include \"${header}\"\n")
endforeach()
set(flags -std=c++20 -fsyntax-only -I${ROOT})

file(WRITE ${WORK}/${name}_allowed.cpp "${allowed_source}")
execute_process(COMMAND ${CXX} ${flags} ${WORK}/${name}_allowed.cpp RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the layer ${name} cannot include what it may see (${ALLOWED}):\n${err}")
endif()

file(WRITE ${WORK}/${name}_refused.cpp "${allowed_source}#include \"${REFUSED}\"\n")
execute_process(COMMAND ${CXX} ${flags} ${WORK}/${name}_refused.cpp RESULT_VARIABLE code ERROR_VARIABLE err)
file(REMOVE ${WORK}/${name}_allowed.cpp ${WORK}/${name}_refused.cpp)
if(code EQUAL 0)
  message(FATAL_ERROR "the layer ${name} includes ${REFUSED}, which lies above it or beside it")
endif()
string(FIND "${err}" "${REFUSED}" named)
if(named EQUAL -1 OR NOT (err MATCHES "No such file" OR err MATCHES "not found"))
  message(FATAL_ERROR "the layer ${name} failed on ${REFUSED} for another reason than not seeing it:\n${err}")
endif()
message(STATUS "${name}: ${REFUSED} is refused, ${ALLOWED} compile")
