# intstats_write_rpm_changelog(DEBIAN_CHANGELOG OUTPUT) writes the entries of
# a Debian changelog as an RPM %changelog, newest first:
#
#   intstats (1.0.0) unstable; urgency=medium        * Sat Dec 12 2026 Name <mail> - 1.0.0-1
#     * A change, over                          ->   - A change, over
#       two lines.                                     two lines.
#    -- Name <mail>  Sat, 12 Dec 2026 12:00:00 +0000
#
# The release of every entry is CPACK_RPM_PACKAGE_RELEASE.
function(intstats_write_rpm_changelog debian_changelog output)
  file(STRINGS ${debian_changelog} lines)
  set(rpm_changelog "")
  set(changes "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[a-z0-9.+-]+ \\(([^)]+)\\) ")
      set(version ${CMAKE_MATCH_1})
      set(changes "")
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND changes "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)$")
      string(APPEND changes "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      set(author ${CMAKE_MATCH_1})
      set(date "${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${CMAKE_MATCH_3} ${CMAKE_MATCH_5}")
      # RPM writes the day of the month without a leading zero.
      string(REGEX REPLACE " 0([0-9]) " " \\1 " date "${date}")
      if(rpm_changelog)
        string(APPEND rpm_changelog "\n")
      endif()
      string(APPEND rpm_changelog "* ${date} ${author} - "
                                  "${version}-${CPACK_RPM_PACKAGE_RELEASE}\n${changes}")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${debian_changelog}: a line neither heading, change nor signature: \"${line}\"")
    endif()
  endforeach()
  file(WRITE ${output} "${rpm_changelog}")
endfunction()
