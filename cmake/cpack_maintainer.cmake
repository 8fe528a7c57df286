# Read by cpack before each package: the .deb and the .rpm name their
# maintainer, whom only the INTSTATS_MAINTAINER setting gives
# (cmake/packaging.cmake).
if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$" AND NOT CPACK_PACKAGE_CONTACT)
  message(FATAL_ERROR "the ${CPACK_GENERATOR} package needs a maintainer: configure with "
                      "-DINTSTATS_MAINTAINER=\"Name <address>\" (docs/building.md)")
endif()
