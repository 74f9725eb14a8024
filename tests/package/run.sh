#!/bin/sh
# Installs the build into a fresh prefix and builds a consumer project
# against it both ways: find_package(divdc3), and pkg-config. Every consumer
# must take __divdc3 from the installed object or archive.
# usage: run.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION -m32|-m64
set -eu
build=$1 source=$2 work=$3 version=$4 bits=$5
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

toolchain=""
[ "$bits" = -m32 ] && toolchain="-DCMAKE_TOOLCHAIN_FILE=$source/cmake/i686-linux-gnu.cmake"
cmake -S "$source/tests/package/consumer" -B "$work/cmake-consumer" $toolchain \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release > "$work/configure.log"
cmake --build "$work/cmake-consumer" > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
# Two links name the object (consumer_object, consumer_cxx), one the archive.
[ "$(grep -c "$prefix/lib/divdc3.o: definition of __divdc3" "$work/build.log")" = 2 ] ||
  { echo "FAIL: the consumers did not take __divdc3 from the installed object"; cat "$work/build.log"; exit 1; }
grep -q "$prefix/lib/libdivdc3.a(.*): definition of __divdc3" "$work/build.log" ||
  { echo "FAIL: consumer_archive did not take __divdc3 from the installed archive"; cat "$work/build.log"; exit 1; }
for t in consumer_object consumer_archive consumer_cxx; do
  "$work/cmake-consumer/$t"
done

# A consumer that asks for the next major version is refused.
if cmake -S "$source/tests/package/consumer" -B "$work/cmake-consumer-2" $toolchain \
     -DCMAKE_PREFIX_PATH="$prefix" -DDIVDC3_WANTED_VERSION=2 > "$work/configure-2.log" 2>&1; then
  echo "FAIL: find_package(divdc3 2) accepted version $version"; exit 1
fi
grep -q 'divdc3Config.cmake, version: ' "$work/configure-2.log" ||
  { echo "FAIL: the refusal does not name the version found"; cat "$work/configure-2.log"; exit 1; }

# pkg-config, with the compiler driven by hand; it knows the version too.
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
[ "$(pkg-config --modversion divdc3)" = "$version" ] || { echo "FAIL: pkg-config --modversion"; exit 1; }
pkg-config --atleast-version=1.0 divdc3 || { echo "FAIL: pkg-config refuses 1.0"; exit 1; }
pkg-config --atleast-version=2 divdc3 && { echo "FAIL: pkg-config accepts 2"; exit 1; }
flags=$(pkg-config --cflags --libs divdc3)
gcc $bits -O2 -DWANT_VERSION="\"$version\"" "$source/tests/package/consumer/consumer.c" $flags -Wl,--trace-symbol=__divdc3 \
  -o "$work/consumer_pkgconfig" 2> "$work/pkgconfig.log"
grep -q "lib/divdc3.o: definition of __divdc3" "$work/pkgconfig.log" ||
  { echo "FAIL: the pkg-config build did not take __divdc3 from the installed object"; cat "$work/pkgconfig.log"; exit 1; }
"$work/consumer_pkgconfig"

# The installed tool runs, and knows its version.
"$prefix/bin/cdiv" 1 2 3 4 | grep -q '^real   0.44 ' || { echo "FAIL: installed cdiv"; exit 1; }
[ "$("$prefix/bin/cdiv" --version)" = "cdiv (divdc3) $version" ] || { echo "FAIL: cdiv --version"; exit 1; }
echo "package checks passed"
