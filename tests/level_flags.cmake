cmake_minimum_required(VERSION 3.22)
# Fails when a level's compile flags (src/scan/levels.def) turn on an
# instruction set of src/processor_features.def that the level's line does
# not name among the features it needs: the compiler may use its
# instructions anywhere in the unit, and a processor without it would run
# them. What a set of flags turns on is what the compiler defines with them
# and not without (each feature's macro). Run by CTest with
#   -DCOMPILER=... -DSOURCE=<project> -DARCHITECTURE=<this build's family>
function(defined_with out)
  execute_process(COMMAND ${COMPILER} ${ARGN} -dM -E -x c++ -
                  INPUT_FILE /dev/null OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${COMPILER} ${ARGN} -dM -E failed")
  endif()
  string(REGEX MATCHALL "#define [A-Za-z0-9_]+" names "${text}")
  list(TRANSFORM names REPLACE "#define " "")
  set(${out} ${names} PARENT_SCOPE)
endfunction()

file(STRINGS ${SOURCE}/src/processor_features.def feature_lines REGEX "^INTSTATS_FEATURE\\(")
set(features)
foreach(line IN LISTS feature_lines)
  if(line MATCHES "^INTSTATS_FEATURE\\(([a-z0-9_]+), ([a-z0-9_]+), [^,]+, [^,]+, ([A-Za-z0-9_]+)\\)$"
     AND CMAKE_MATCH_2 STREQUAL ARCHITECTURE)
    list(APPEND features ${CMAKE_MATCH_1})
    set(macro_of_${CMAKE_MATCH_1} ${CMAKE_MATCH_3})
  endif()
endforeach()

defined_with(plain)
include(${SOURCE}/cmake/level_list.cmake)
intstats_read_levels(${SOURCE} ${ARCHITECTURE})
set(problems)
foreach(level IN LISTS INTSTATS_LEVELS)
  set(flag_text "${INTSTATS_LEVEL_FLAGS_${level}}")
  separate_arguments(flags UNIX_COMMAND "${flag_text}")
  defined_with(with_flags ${flags})
  foreach(feature IN LISTS features)
    if(macro_of_${feature} IN_LIST with_flags AND NOT macro_of_${feature} IN_LIST plain
       AND NOT feature IN_LIST INTSTATS_LEVEL_FEATURES_${level})
      list(APPEND problems "${level}: its flags (${flag_text}) turn on ${feature}, which its line does not need")
    endif()
  endforeach()
endforeach()
list(LENGTH INTSTATS_LEVELS checked)
if(checked EQUAL 0)
  message(FATAL_ERROR "no level of levels.def is built for ${ARCHITECTURE}")
endif()
if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "${checked} levels' flags turn on only features they need")
