# Cross-compiles for big-endian IBM Z (s390x) Linux (package
# g++-s390x-linux-gnu); the tests run under qemu-s390x, and prove the
# portable level's byte order.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(INTSTATS_CROSS_TRIPLET s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
