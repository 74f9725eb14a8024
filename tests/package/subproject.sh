#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The consumers of consumers.sh, with divdc3's source taken in by
# add_subdirectory and by FetchContent in place of find_package: the same
# target names, each linking the routine built there (the link traced),
# and the version known.
# usage: subproject.sh SOURCE_DIR WORK_DIR -m32|-m64
set -eu
source=$1 work=$2 bits=$3
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $1"; [ -n "${2:-}" ] && cat "$2"; exit 1; }
toolchain=""
[ "$bits" = -m32 ] && toolchain="-DCMAKE_TOOLCHAIN_FILE=$source/cmake/i686-linux-gnu.cmake"
for way in add_subdirectory FetchContent; do
  dir=$work/$way
  cmake -S "$source/tests/package/consumer" -B "$dir" $toolchain -DCMAKE_BUILD_TYPE=Release \
    -DDIVDC3_TAKEN_IN_BY=$way -DDIVDC3_SOURCE="$source" > "$work/$way-configure.log" 2>&1 ||
    fail "configuring with divdc3 taken in by $way" "$work/$way-configure.log"
  cmake --build "$dir" -j 2 > "$work/$way-build.log" 2>&1 || fail "building with divdc3 taken in by $way" "$work/$way-build.log"
  # Each link takes __divdc3 from the routine built in the consumer's tree.
  links=$(grep -c 'definition of __divdc3$' "$work/$way-build.log")
  # (ld names them relative to the consumer's build tree.)
  inside=$(grep -c -E "^/usr/bin/ld: ($dir/)?[^/][^:]*: definition of __divdc3\$" "$work/$way-build.log")
  [ "$links" -ge 3 ] && [ "$links" = "$inside" ] ||
    fail "with $way, a link did not take __divdc3 from the subproject ($inside of $links)" "$work/$way-build.log"
  grep -q "divdc3_object.dir/.*: definition of __divdc3\$" "$work/$way-build.log" ||
    fail "with $way, divdc3::divdc3 is not the routine's object" "$work/$way-build.log"
  grep -q "libdivdc3.a(.*): definition of __divdc3\$" "$work/$way-build.log" ||
    fail "with $way, divdc3::archive is not the routine's archive" "$work/$way-build.log"
  for t in "$dir"/consumer_*; do
    [ -x "$t" ] && [ -f "$t" ] || continue
    "$t" > "$t.out" || fail "$t with $way" "$t.out"
  done
  echo "$way: $(ls "$dir" | grep -c '^consumer_[a-z_0-9]*$') consumers, $links links to the subproject's routine"
done
echo "subproject checks passed"
