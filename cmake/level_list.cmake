# Reads the kernel's levels from src/scan/levels.def under `source_dir`, for
# the build (cmake/levels.cmake) and for the check of their flags
# (tests/level_flags.cmake, run as a script). Stops at a line not of the
# form the list's header gives. For each level built for `architecture`
# (that family's, or `any`), slowest first, it sets in the caller's scope
#   INTSTATS_LEVELS                 their names
#   INTSTATS_LEVEL_UNIT_<name>      its source, from the project's folder
#   INTSTATS_LEVEL_FLAGS_<name>     its compile flags, as the line writes them
#   INTSTATS_LEVEL_FEATURES_<name>  the features it needs, a list (`none` alone)
function(intstats_read_levels source_dir architecture)
  file(STRINGS ${source_dir}/src/scan/levels.def lines REGEX "^INTSTATS_LEVEL\\(")
  set(levels)
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^INTSTATS_LEVEL\\(([a-z0-9_]+), ([a-z0-9_]+), ([^,]+), \"([^\"]*)\", ([a-z0-9_ |]+)\\)$")
      message(FATAL_ERROR "src/scan/levels.def: a line not of the form its header gives:\n${line}")
    endif()
    if(NOT CMAKE_MATCH_2 STREQUAL "any" AND NOT CMAKE_MATCH_2 STREQUAL architecture)
      continue()
    endif()
    set(level ${CMAKE_MATCH_1})
    list(APPEND levels ${level})
    set(INTSTATS_LEVEL_UNIT_${level} src/scan/${CMAKE_MATCH_3} PARENT_SCOPE)
    set(INTSTATS_LEVEL_FLAGS_${level} "${CMAKE_MATCH_4}" PARENT_SCOPE)
    string(REPLACE "|" ";" features "${CMAKE_MATCH_5}")
    list(TRANSFORM features STRIP)
    set(INTSTATS_LEVEL_FEATURES_${level} "${features}" PARENT_SCOPE)
  endforeach()
  set(INTSTATS_LEVELS ${levels} PARENT_SCOPE)
endfunction()
