#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds real clients against the routine's object: C compiled by gcc and by
# clang, and C++ dividing std::complex<double>, where the compilers
# themselves emit the calls. Proves that each call site was lowered to
# __divdc3, that the linker took its one definition from our object (the
# toolchains' runtime libraries carry one of the same name), and that every
# client gets the bits and flags of a direct call.
# usage: run.sh OBJECT INCLUDE_DIR WORK_DIR -m32|-m64
set -eu
object=$1 include=$2 work=$3 bits=$4
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
cd "$work"

# Default GNU modes: in strict ISO modes i686 gcc widens the division to
# long double and calls another helper.
gcc $bits -O2 -c -DLOWERED=lowered_gcc "$here/lowered.c" -o lowered_gcc.o
clang $bits -O2 -c -DLOWERED=lowered_clang "$here/lowered.c" -o lowered_clang.o
g++ $bits -O2 -c "$here/lowered.cpp" -o lowered_cxx.o
gcc $bits -O2 -Wall -Wextra -Werror -I"$include" -c "$here/compare.c" -o compare.o

for o in lowered_gcc.o lowered_clang.o lowered_cxx.o; do
  if ! nm "$o" | grep -q ' U __divdc3$'; then
    echo "FAIL: $o divides without calling __divdc3" >&2
    exit 1
  fi
done

g++ $bits compare.o lowered_gcc.o lowered_clang.o lowered_cxx.o "$object" -lm \
  -Wl,--trace-symbol=__divdc3 -o compare 2> trace.txt
cat trace.txt
definitions=$(grep -c 'definition of __divdc3' trace.txt || true)
if [ "$definitions" != 1 ] || ! grep -q "^/usr/bin/ld: $object: definition of __divdc3\$" trace.txt; then
  echo "FAIL: __divdc3 was not resolved to $object alone" >&2
  exit 1
fi
if nm -D compare 2>/dev/null | grep -q __divdc3; then
  echo "FAIL: the program imports or exports __divdc3 dynamically" >&2
  exit 1
fi
./compare

# Linked statically too: on i386 __divdc3 is an indirect function, which
# a static program's C library resolves at its start-up.
g++ $bits -static compare.o lowered_gcc.o lowered_clang.o lowered_cxx.o "$object" -lm -o compare_static
./compare_static
