# What a Debian cross toolchain for Linux has in common, for a toolchain
# file that sets CMAKE_SYSTEM_PROCESSOR and INTSTATS_CROSS_TRIPLET first:
# Debian's cross compiler (package g++-TRIPLET), its sysroot, and qemu-user
# (package qemu-user) as the emulator the tests run under, with the
# target's C library from that sysroot.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${INTSTATS_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${INTSTATS_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${INTSTATS_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(INTSTATS_QEMU qemu-${CMAKE_SYSTEM_PROCESSOR})
if(INTSTATS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${INTSTATS_QEMU} -L /usr/${INTSTATS_CROSS_TRIPLET})
endif()
