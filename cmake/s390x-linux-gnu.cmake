# SPDX-License-Identifier: BSL-1.0
# 64-bit IBM Z, big-endian, which has no x87: built by Debian's cross
# compilers; ctest runs every test program under qemu's user-mode emulation,
# which finds the C and C++ runtime libraries in the cross compilers' tree.
#
# GoogleTest, MPFR and GMP are Debian's s390x builds, unpacked by
# scripts/install-deps.sh into DIVDC3_S390X_ROOT rather than installed
# through multiarch: Debian's security archive carries no s390x, so once
# the host's libc6 has a security update, libc6:s390x (whose version must
# equal it) cannot be installed. Their static archives are linked, so that
# nothing of theirs is loaded at run time.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L /usr/s390x-linux-gnu)

if(NOT DEFINED DIVDC3_S390X_ROOT)
  if(DEFINED ENV{DIVDC3_S390X_ROOT})
    set(DIVDC3_S390X_ROOT $ENV{DIVDC3_S390X_ROOT})
  else()
    set(DIVDC3_S390X_ROOT /usr/local/lib/divdc3-deps/s390x)
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH ${DIVDC3_S390X_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
# gmp.h is built per architecture; the host's is for x86_64.
foreach(lang C CXX)
  set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES
    ${DIVDC3_S390X_ROOT}/usr/include/s390x-linux-gnu ${DIVDC3_S390X_ROOT}/usr/include)
endforeach()
