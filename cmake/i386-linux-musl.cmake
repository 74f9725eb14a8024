# SPDX-License-Identifier: BSL-1.0
# 32-bit x86 with musl: Debian's i386-linux-musl-gcc (musl-dev:i386), a C
# compiler alone. Its library architecture points find_package at musl's
# multiarch directory, /usr/lib/i386-linux-musl, where the i386 package
# puts a CMake package whose divdc3::divdc3 is the plain object.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i386-linux-musl-gcc)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-musl)
