#!/bin/sh
# Installs the build into a fresh prefix and builds a consumer project
# against it both ways: find_package(divdc3), and pkg-config. Every consumer
# must take __divdc3 from the installed object or archive.
# usage: run.sh BUILD_DIR SOURCE_DIR WORK_DIR -m32|-m64
set -eu
build=$1 source=$2 work=$3 bits=$4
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

# pkg-config, with the compiler driven by hand.
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs divdc3)
gcc $bits -O2 "$source/tests/package/consumer/consumer.c" $flags -Wl,--trace-symbol=__divdc3 \
  -o "$work/consumer_pkgconfig" 2> "$work/pkgconfig.log"
grep -q "lib/divdc3.o: definition of __divdc3" "$work/pkgconfig.log" ||
  { echo "FAIL: the pkg-config build did not take __divdc3 from the installed object"; cat "$work/pkgconfig.log"; exit 1; }
"$work/consumer_pkgconfig"

# The installed tool runs.
"$prefix/bin/cdiv" 1 2 3 4 | grep -q '^real   0.44 ' || { echo "FAIL: installed cdiv"; exit 1; }
echo "package checks passed"
