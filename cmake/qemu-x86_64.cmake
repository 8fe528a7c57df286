# Builds for this x86-64 Linux and runs every test under Debian's qemu-user
# (package qemu-user), which emulates older x86-64 models: the processor
# model comes from QEMU_CPU, which the test presets set (core2duo, Nehalem,
# max). The emulator can run what no processor here would choose, such as
# the reports' default clone and the kernel's baseline level.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

find_program(INTSTATS_QEMU qemu-x86_64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${INTSTATS_QEMU})
