# SPDX-License-Identifier: BSL-1.0
# 64-bit MIPS, little-endian (Debian's mips64el, n64 ABI, legacy NaN
# encoding), which has no x87: built by Debian's cross compilers; ctest runs
# every test program under qemu's user-mode emulation. qemu's default CPU
# model for it (5KEf) keeps no rounding mode and no flag in its FCSR, so
# that fesetround and feraiseexcept do nothing; MIPS64R2-generic keeps both.
# GoogleTest, MPFR and GMP are Debian's mips64el builds, unpacked by
# scripts/install-deps.sh (unpacked-libraries.cmake says why).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(CMAKE_C_COMPILER mips64el-linux-gnuabi64-gcc)
set(CMAKE_CXX_COMPILER mips64el-linux-gnuabi64-g++)
set(CMAKE_LIBRARY_ARCHITECTURE mips64el-linux-gnuabi64)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mips64el -cpu MIPS64R2-generic -L /usr/mips64el-linux-gnuabi64)
include(${CMAKE_CURRENT_LIST_DIR}/unpacked-libraries.cmake)
divdc3_unpacked_libraries(mips64el)
