# SPDX-License-Identifier: BSL-1.0
# 32-bit MIPS, little-endian (Debian's mipsel, o32 ABI, legacy NaN
# encoding), which has no x87: built by Debian's cross compilers; ctest runs
# every test program under qemu's user-mode emulation, whose default CPU
# model keeps the rounding mode and the flags. GoogleTest, MPFR and GMP are
# Debian's mipsel builds, unpacked by scripts/install-deps.sh
# (unpacked-libraries.cmake says why).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE mipsel-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -L /usr/mipsel-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/unpacked-libraries.cmake)
divdc3_unpacked_libraries(mipsel)
