# What `cmake --install` puts where, and the packages CPack makes of it: a
# Debian package and an RPM package from a Linux build, a tarball from a
# static Linux build, a zip from the Windows build. The version of each comes
# from project() alone.
include(GNUInstallDirs)

# The newest changelog entry names the version being packaged: a release
# without its entry is a mistake caught here rather than by a packager.
file(STRINGS packaging/changelog newest_changelog_entry LIMIT_COUNT 1)
string(REGEX MATCH "^intstats \\([^)]*\\) " newest_changelog_heading "${newest_changelog_entry}")
if(NOT newest_changelog_heading STREQUAL "intstats (${PROJECT_VERSION}) ")
  message(FATAL_ERROR "packaging/changelog: the newest entry is not for version ${PROJECT_VERSION} "
                      "but \"${newest_changelog_heading}\": add one")
endif()

# The packages' maintainer, as "Name <address>": the one setting that gives
# a contact. The Debian control file's Maintainer, the changelog's
# signature and so the RPM changelog's author take it from here. It has no
# default: the project has no address of its own, and a package cannot be
# made without one (packaging/make-artifacts takes the builder's git
# identity when it is not given). A source install without it signs the
# changelog with the authors' name alone.
set(INTSTATS_MAINTAINER "" CACHE STRING
    "The maintainer the .deb and .rpm name, as \"Name <address>\" (needed to make them)")
if(INTSTATS_MAINTAINER AND NOT INTSTATS_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "INTSTATS_MAINTAINER: \"${INTSTATS_MAINTAINER}\" is not of the form \"Name <address>\"")
endif()
# The changelog as installed: packaging/changelog with its entries signed
# (@maintainer@) by the maintainer, or by the authors' name where none is
# set.
if(INTSTATS_MAINTAINER)
  set(maintainer "${INTSTATS_MAINTAINER}")
else()
  set(maintainer "The intstats authors")
endif()
configure_file(packaging/changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)

# The manual page's footer names the program, and the installed page's its
# version too.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/intstats.1)
file(READ docs/intstats.1 manual_page_source)
string(REGEX REPLACE "^(\\.TH [^\n]*)\"intstats\"" "\\1\"intstats ${PROJECT_VERSION}\""
       manual_page "${manual_page_source}")
if(manual_page STREQUAL manual_page_source)
  message(FATAL_ERROR "docs/intstats.1: the first line is not .TH ... \"intstats\" ...")
endif()
set(versioned_manual_page_file ${CMAKE_CURRENT_BINARY_DIR}/intstats.1)
if(EXISTS ${versioned_manual_page_file})
  file(READ ${versioned_manual_page_file} manual_page_written)
endif()
if(NOT manual_page_written STREQUAL manual_page)
  file(WRITE ${versioned_manual_page_file} "${manual_page}")
endif()

# The processor as the kernel and RPM name it (cmake/levels.cmake), and as
# Debian does.
set(linux_architecture ${INTSTATS_ARCHITECTURE})
string(REGEX REPLACE "^x86_64$" "amd64" debian_architecture "${linux_architecture}")
string(REGEX REPLACE "^aarch64$" "arm64" debian_architecture "${debian_architecture}")
# The empty list's average, 0.0 / 0.0, as the platform writes it: that NaN
# has its sign bit set on x86-64 and clear on 64-bit ARM and s390x, and
# Windows has a spelling of its own. The tarball's README and the
# end-to-end table both take it from here.
if(WIN32)
  set(empty_average "-nan(ind)")
elseif(INTSTATS_ARCHITECTURE STREQUAL "x86_64")
  set(empty_average "-nan")
else()
  set(empty_average "nan")
endif()

if(WIN32)
  # Unpacked anywhere, the zip holds the program, the license and a README
  # of its own: the project's README links to documents the zip does not
  # hold, and speaks of Linux.
  configure_file(packaging/zip-README.md ${CMAKE_CURRENT_BINARY_DIR}/zip-README.md @ONLY)
  install(TARGETS intstats RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zip-README.md DESTINATION . RENAME README.md)
  install(FILES LICENSE DESTINATION .)
else()
  # Before anything is put in place, the install notes which of its folders
  # it makes, so that the uninstall target, which removes what the install
  # manifest lists, takes those away too once they are empty.
  install(CODE "set(intstats_install_folders \"${CMAKE_INSTALL_BINDIR};${CMAKE_INSTALL_MANDIR}/man1;${CMAKE_INSTALL_DOCDIR}\")
set(intstats_build_folder \"${CMAKE_BINARY_DIR}\")")
  install(SCRIPT cmake/note_install_folders.cmake)
  add_custom_target(uninstall
                    COMMAND ${CMAKE_COMMAND} -D BUILD_FOLDER=${CMAKE_BINARY_DIR}
                            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/uninstall.cmake
                    VERBATIM)
  install(TARGETS intstats RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages and the changelog are installed compressed, as Debian's
  # policy asks; gzip -n keeps the archives the same from build to build.
  find_program(INTSTATS_GZIP gzip)
  if(INTSTATS_GZIP)
    set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/intstats.1.gz)
    set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
    add_custom_command(OUTPUT intstats.1.gz
                       COMMAND ${INTSTATS_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/intstats.1 > intstats.1.gz
                       DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/intstats.1 VERBATIM)
    add_custom_command(OUTPUT changelog.gz
                       COMMAND ${INTSTATS_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > changelog.gz
                       DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog VERBATIM)
    add_custom_target(compressed_documents ALL DEPENDS intstats.1.gz changelog.gz)
  else()
    set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/intstats.1)
    set(changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog)
  endif()
  install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  if(INTSTATS_STATIC)
    # The tarball, unpacked into a prefix such as /usr/local, serves systems
    # with no package of their own: the license goes with it, and a README
    # written for it, which links to nothing the tarball does not hold.
    configure_file(packaging/tarball-README.md ${CMAKE_CURRENT_BINARY_DIR}/tarball-README.md @ONLY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarball-README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
            RENAME README.md)
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    install(FILES ${changelog} packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

set(CPACK_PACKAGE_NAME intstats)
set(CPACK_PACKAGE_VENDOR "The intstats authors")
# The one contact the packages carry is the maintainer's; they name no home
# page (the deb's Homepage, the rpm's URL) until the project has one.
# Without a maintainer, cpack stops at the .deb and the .rpm and says which
# setting is missing.
set(CPACK_PACKAGE_CONTACT "${INTSTATS_MAINTAINER}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_maintainer.cmake)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "minimum, maximum, sum and average of whole numbers")
set(CPACK_PACKAGE_DESCRIPTION
    "intstats asks how many numbers follow, reads that many signed 32-bit
whole numbers from standard input and writes their minimum, maximum, sum
and average, exactly as a C++ program reading with std::cin would, at
close to the speed the machine can read them.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME intstats-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
elseif(INTSTATS_STATIC)
  # One folder, laid out as a prefix: bin, share/man, share/doc.
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME intstats-${PROJECT_VERSION}-linux-${linux_architecture})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_RELEASE 1)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  # RPM's summaries begin with a capital, Debian's do not.
  set(CPACK_RPM_PACKAGE_SUMMARY "Minimum, maximum, sum and average of whole numbers")
  set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
  set(CPACK_RPM_PACKAGE_ARCHITECTURE ${linux_architecture})
  set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
  # The package owns its files and its documentation folder, not the
  # manual's folders; and it holds no /usr/lib/.build-id links: they serve
  # debug-information packages, and none is made.
  set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
      ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}
      ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1)
  set(CPACK_RPM_SPEC_MORE_DEFINE "%define _build_id_links none")
  set(CPACK_RPM_USER_FILELIST
      "%doc ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/changelog.gz"
      "%license ${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/copyright")
  # The RPM changelog, written from the Debian one so that both say the same.
  set(rpm_changelog ${CMAKE_CURRENT_BINARY_DIR}/rpm-changelog)
  include(${CMAKE_CURRENT_LIST_DIR}/rpm_changelog.cmake)
  intstats_write_rpm_changelog(${CMAKE_CURRENT_BINARY_DIR}/changelog ${rpm_changelog})
  set(CPACK_RPM_CHANGELOG_FILE ${rpm_changelog})

  if(CMAKE_CROSSCOMPILING)
    # dpkg-shlibdeps knows the libraries of the machine's own architecture
    # only: the program needs the C library alone, at the version whose
    # symbols it uses (readelf -V), which packaging/check-artifacts compares
    # with this line. rpmbuild reads what an executable of any architecture
    # needs from the executable itself, so both RPM packages state theirs as
    # it finds them.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debian_architecture})
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()
include(CPack)
