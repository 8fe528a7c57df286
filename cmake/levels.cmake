# The kernel's levels (src/scan/levels.def) and the processor families the
# lists name. Included by the top-level CMakeLists.txt, it sets
#   INTSTATS_ARCHITECTURE  this build's processor family, as the lists spell it
#   INTSTATS_LEVELS        the levels built here, slowest first
#   INTSTATS_WIDE_LEVELS   those of them built with flags of their own
# makes one object library a level built here, intstats_scan_NAME, with its
# line's flags, and writes generated/architectures.h, whose
# INTSTATS_IF_family(yes, no) is `yes` for this build's family (and `any`)
# and `no` for every other family that levels.def, report_clones.def or
# processor_features.def names: the C++ code's only test of a family.
# The family as the kernel and RPM name it, whatever the system calls it.
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" INTSTATS_ARCHITECTURE)
string(REGEX REPLACE "^(amd64|x64)$" "x86_64" INTSTATS_ARCHITECTURE "${INTSTATS_ARCHITECTURE}")
string(REGEX REPLACE "^arm64$" "aarch64" INTSTATS_ARCHITECTURE "${INTSTATS_ARCHITECTURE}")

set(lists src/scan/levels.def src/report_clones.def src/processor_features.def)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${lists})

# Every family the lists name: the second word of each line.
set(families any ${INTSTATS_ARCHITECTURE})
foreach(list IN LISTS lists)
  file(STRINGS ${list} lines REGEX "^INTSTATS_[A-Z_]+\\(")
  foreach(line IN LISTS lines)
    if(line MATCHES "^INTSTATS_[A-Z_]+\\([a-z0-9_]+, ([a-z0-9_]+),")
      list(APPEND families ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES families)
set(text "// Written by CMake from the lists of levels, report clones and processor\n"
         "// features, for a build for ${INTSTATS_ARCHITECTURE}.\n")
foreach(family IN LISTS families)
  if(family STREQUAL "any" OR family STREQUAL INTSTATS_ARCHITECTURE)
    list(APPEND text "#define INTSTATS_IF_${family}(yes, no) yes\n")
  else()
    list(APPEND text "#define INTSTATS_IF_${family}(yes, no) no\n")
  endif()
endforeach()
string(JOIN "" text ${text})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/architectures.h CONTENT "${text}" @ONLY)
add_library(intstats_architectures INTERFACE)
target_include_directories(intstats_architectures INTERFACE ${PROJECT_BINARY_DIR}/generated)

include(${CMAKE_CURRENT_LIST_DIR}/level_list.cmake)
intstats_read_levels(${PROJECT_SOURCE_DIR} ${INTSTATS_ARCHITECTURE})
set(INTSTATS_WIDE_LEVELS)
foreach(level IN LISTS INTSTATS_LEVELS)
  separate_arguments(flags UNIX_COMMAND "${INTSTATS_LEVEL_FLAGS_${level}}")
  add_library(intstats_scan_${level} OBJECT ${INTSTATS_LEVEL_UNIT_${level}})
  target_include_directories(intstats_scan_${level} PRIVATE src)
  target_compile_options(intstats_scan_${level} PRIVATE ${flags})
  target_link_libraries(intstats_scan_${level} PRIVATE intstats_program_options)
  if(flags)
    list(APPEND INTSTATS_WIDE_LEVELS ${level})
  endif()
endforeach()
message(STATUS "intstats: kernel levels built for ${INTSTATS_ARCHITECTURE}: ${INTSTATS_LEVELS}")
