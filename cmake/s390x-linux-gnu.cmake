# SPDX-License-Identifier: BSL-1.0
# 64-bit IBM Z, big-endian, which has no x87: built by Debian's cross
# compilers; ctest runs every test program under qemu's user-mode emulation,
# which finds the C and C++ runtime libraries in the cross compilers' tree.
# GoogleTest, MPFR and GMP are Debian's s390x builds, unpacked by
# scripts/install-deps.sh (unpacked-libraries.cmake says why).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/unpacked-libraries.cmake)
divdc3_unpacked_libraries(s390x)
