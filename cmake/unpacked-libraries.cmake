# SPDX-License-Identifier: BSL-1.0
# For the toolchain files of architectures whose GoogleTest, MPFR and GMP
# are Debian's builds unpacked by scripts/install-deps.sh into
# /usr/local/lib/divdc3-deps/ARCH (or DIVDC3_<ARCH>_ROOT, as a CMake or
# environment variable) rather than installed through multiarch: Debian's
# security archive does not carry the architecture, so once the host's libc6
# has a security update, libc6:ARCH (whose version must equal it) cannot be
# installed. Their static archives are linked, so that nothing of theirs is
# loaded at run time; qemu finds the C and C++ runtime libraries in the
# cross compilers' tree.
#
#   divdc3_unpacked_libraries(DEBIAN_ARCH)   after CMAKE_LIBRARY_ARCHITECTURE
macro(divdc3_unpacked_libraries debian_arch)
  string(TOUPPER "DIVDC3_${debian_arch}_ROOT" _divdc3_root)
  if(NOT DEFINED ${_divdc3_root})
    if(DEFINED ENV{${_divdc3_root}})
      set(${_divdc3_root} $ENV{${_divdc3_root}})
    else()
      set(${_divdc3_root} /usr/local/lib/divdc3-deps/${debian_arch})
    endif()
  endif()
  set(CMAKE_FIND_ROOT_PATH ${${_divdc3_root}})
  set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
  set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  # gmp.h is built per architecture; the host's is for x86_64.
  foreach(lang C CXX)
    set(CMAKE_${lang}_STANDARD_INCLUDE_DIRECTORIES
      ${${_divdc3_root}}/usr/include/${CMAKE_LIBRARY_ARCHITECTURE} ${${_divdc3_root}}/usr/include)
  endforeach()
endmacro()
