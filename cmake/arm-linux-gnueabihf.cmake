# SPDX-License-Identifier: BSL-1.0
# 32-bit Arm with the VFP's hard-float calling convention (Debian's armhf),
# which has no x87: built by Debian's cross compilers against Debian's armhf
# libraries installed through multiarch; ctest runs every test program under
# qemu's user-mode emulation.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
