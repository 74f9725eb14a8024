# SPDX-License-Identifier: BSL-1.0
# 32-bit Arm, soft-float (Debian's armel: no floating-point hardware is
# assumed, doubles travel in core registers): built by Debian's cross
# compilers; ctest runs every test program under qemu's user-mode emulation.
# qemu-arm emulates a VFP, through whose status register glibc's armel
# fesetround and feraiseexcept work there. GoogleTest, MPFR and GMP are
# Debian's armel builds, unpacked by scripts/install-deps.sh
# (unpacked-libraries.cmake says why).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabi)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /usr/arm-linux-gnueabi)
include(${CMAKE_CURRENT_LIST_DIR}/unpacked-libraries.cmake)
divdc3_unpacked_libraries(armel)
