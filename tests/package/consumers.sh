#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds and runs the consumers against an installed tree, both ways:
# find_package(divdc3) (C, the archive, C++) and pkg-config (C, C++). Every
# consumer must take __divdc3 from the installed object or archive, and see
# the installed version; a consumer that asks for version 2 is refused.
# usage: consumers.sh PREFIX LIBDIR SOURCE_DIR WORK_DIR VERSION -m32|-m64|TRIPLET
#   (LIBDIR: where below PREFIX the object lies, lib or lib/i386-linux-gnu;
#   TRIPLET: a cross target such as aarch64-linux-gnu, built by its cross
#   compilers with cmake/TRIPLET.cmake and run under qemu)
set -eu
prefix=$1 libdir=$2 source=$3 work=$4 version=$5 target=$6
scripts=$source/scripts
. "$scripts/package-architectures.sh"
consumer=$source/tests/package/consumer
mkdir -p "$work"
fail() { echo "FAIL: $1"; [ -n "${2:-}" ] && cat "$2"; exit 1; }

toolchain="" bits="" cc=gcc cxx=g++ run=""
case $target in
  -m32) bits=-m32 toolchain="-DCMAKE_TOOLCHAIN_FILE=$source/cmake/i686-linux-gnu.cmake" ;;
  -m64) bits=-m64 ;;
  *) toolchain="-DCMAKE_TOOLCHAIN_FILE=$source/cmake/$target.cmake"
     arch=$(dpkg-architecture -t"$target" -qDEB_HOST_ARCH 2> /dev/null)
     cc=$target-gcc cxx=$target-g++ run=$(emulator "$arch")
     # The toolchain of an architecture whose libraries are unpacked
     # searches those alone: the package's directory is named instead.
     if [ "$(libraries_of "$arch")" = unpacked ]; then
       toolchain="$toolchain -Ddivdc3_DIR=$prefix/$libdir/cmake/divdc3"
     fi ;;
esac
cmake -S "$consumer" -B "$work/cmake-consumer" $toolchain \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release > "$work/configure.log" ||
  fail "find_package(divdc3 1.1)" "$work/configure.log"
cmake --build "$work/cmake-consumer" > "$work/build.log" 2>&1 || fail "building the consumers" "$work/build.log"
# Two links name the object (consumer_object, consumer_cxx), one the archive.
[ "$(grep -c "$prefix/$libdir/divdc3.o: definition of __divdc3" "$work/build.log")" = 2 ] ||
  fail "the consumers did not take __divdc3 from the installed object" "$work/build.log"
grep -q "$prefix/$libdir/libdivdc3.a(.*): definition of __divdc3" "$work/build.log" ||
  fail "consumer_archive did not take __divdc3 from the installed archive" "$work/build.log"
for t in consumer_object consumer_archive consumer_cxx; do
  $run "$work/cmake-consumer/$t"
done
# On i386 the plain objects and their archives too, by find_package and
# by pkg-config.
if [ "$target" = -m32 ]; then
  for plain in plain plain-sse2; do
    t=consumer_$(echo $plain | tr - _)
    grep -q "$prefix/$libdir/divdc3-$plain.o: definition of __divdc3" "$work/build.log" ||
      fail "$t did not take __divdc3 from the installed divdc3-$plain.o" "$work/build.log"
    grep -q "$prefix/$libdir/libdivdc3-$plain.a(.*): definition of __divdc3" "$work/build.log" ||
      fail "${t}_archive did not take __divdc3 from the installed libdivdc3-$plain.a" "$work/build.log"
    $run "$work/cmake-consumer/$t"
    $run "$work/cmake-consumer/${t}_archive"
    PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --exists "divdc3-$plain" || fail "no pkg-config divdc3-$plain"
    $cc $bits -O2 -DWANT_VERSION="\"$version\"" "$consumer/consumer.c" \
      $(PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" pkg-config --cflags --libs "divdc3-$plain") \
      -Wl,--trace-symbol=__divdc3 -o "$work/consumer_pkgconfig_$plain" 2> "$work/pkgconfig-$plain.log"
    [ "$(realpath "$(sed -n 's/^.*: \(.*\.o\): definition of __divdc3$/\1/p' "$work/pkgconfig-$plain.log")")" = \
      "$(realpath "$prefix/$libdir/divdc3-$plain.o")" ] ||
      fail "pkg-config divdc3-$plain did not give the installed divdc3-$plain.o" "$work/pkgconfig-$plain.log"
    $run "$work/consumer_pkgconfig_$plain"
  done
fi

if cmake -S "$consumer" -B "$work/cmake-consumer-2" $toolchain \
     -DCMAKE_PREFIX_PATH="$prefix" -DDIVDC3_WANTED_VERSION=2 > "$work/configure-2.log" 2>&1; then
  fail "find_package(divdc3 2) accepted version $version"
fi
grep -q 'divdc3Config.cmake, version: ' "$work/configure-2.log" ||
  fail "the refusal does not name the version found" "$work/configure-2.log"

# pkg-config, with the compiler driven by hand; it knows the version too.
export PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig"
[ "$(pkg-config --modversion divdc3)" = "$version" ] || fail "pkg-config --modversion"
pkg-config --atleast-version=1.1 divdc3 || fail "pkg-config refuses 1.1"
pkg-config --atleast-version=2 divdc3 && fail "pkg-config accepts 2"
flags=$(pkg-config --cflags --libs divdc3)
$cc $bits -O2 -DWANT_VERSION="\"$version\"" "$consumer/consumer.c" $flags -Wl,--trace-symbol=__divdc3 \
  -o "$work/consumer_pkgconfig" 2> "$work/pkgconfig.log"
$cxx $bits -O2 -std=c++17 -DWANT_VERSION="\"$version\"" "$consumer/consumer.cpp" $flags \
  -Wl,--trace-symbol=__divdc3 -o "$work/consumer_pkgconfig_cxx" 2>> "$work/pkgconfig.log"
# pkg-config names the object by way of the .pc file's directory.
object=$(realpath "$prefix/$libdir/divdc3.o")
definitions=$(sed -n 's/^.*: \(.*divdc3\.o\): definition of __divdc3$/\1/p' "$work/pkgconfig.log")
[ "$(echo "$definitions" | wc -l)" = 2 ] || fail "the pkg-config builds took no single definition" "$work/pkgconfig.log"
for d in $definitions; do
  [ "$(realpath "$d")" = "$object" ] ||
    fail "a pkg-config build did not take __divdc3 from the installed object" "$work/pkgconfig.log"
done
$run "$work/consumer_pkgconfig"
$run "$work/consumer_pkgconfig_cxx"
