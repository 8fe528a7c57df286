# What `cmake --install` puts where, and the packages CPack makes of it: a
# Debian package from a Linux build, a zip from the Windows build.
include(GNUInstallDirs)

if(WIN32)
  # Unpacked anywhere, the zip holds the program and its two documents.
  install(TARGETS intstats RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
else()
  install(TARGETS intstats RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Manual pages and the changelog are installed compressed, as Debian's
  # policy asks; gzip -n keeps the archives the same from build to build.
  find_program(INTSTATS_GZIP gzip)
  if(INTSTATS_GZIP)
    foreach(source docs/intstats.1 packaging/changelog)
      get_filename_component(name ${source} NAME)
      add_custom_command(OUTPUT ${name}.gz
                         COMMAND ${INTSTATS_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${name}.gz
                         DEPENDS ${source} VERBATIM)
    endforeach()
    add_custom_target(compressed_documents ALL DEPENDS intstats.1.gz changelog.gz)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/intstats.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  else()
    install(FILES docs/intstats.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES packaging/changelog DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME intstats)
set(CPACK_PACKAGE_VENDOR "The intstats authors")
set(CPACK_PACKAGE_CONTACT "The intstats authors <intstats@example.org>")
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
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    # dpkg-shlibdeps knows the libraries of the machine's own architecture
    # only; the program needs the C library alone, at the version whose
    # symbols it uses (readelf -V), which .ci/run checks.
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  endif()
endif()
include(CPack)
