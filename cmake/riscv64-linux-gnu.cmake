# SPDX-License-Identifier: BSL-1.0
# 64-bit RISC-V, which has no x87: built by Debian's cross compilers; ctest
# runs every test program under qemu's user-mode emulation, which finds the
# C and C++ runtime libraries in the cross compilers' tree. Debian 12 has
# no riscv64 libraries: the riscv64 preset builds GoogleTest from the
# googletest package's source and, without MPFR, checks the routine against
# results computed on the host.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(CMAKE_C_COMPILER riscv64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE riscv64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-riscv64 -L /usr/riscv64-linux-gnu)
