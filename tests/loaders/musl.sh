#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# A musl build finds the routine in an installed tree and gets a plain
# object, each link traced and each program held to the model's answers:
# find_package (musl's toolchain file), pkg-config, and, where the tree has
# musl's multiarch directory (the Debian package's layout), musl's own
# search: -ldivdc3 and the headers from that directory alone.
# usage: musl.sh PREFIX LIBDIR SOURCE_DIR WORK_DIR ANSWERS_FILE
#   (LIBDIR: the objects' directory below PREFIX, lib or lib/i386-linux-gnu)
set -eu
prefix=$1 libdir=$2 source=$3 work=$4 answers=$5
rm -rf "$work"
mkdir -p "$work"
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
musl=i386-linux-musl-gcc
musl_dir=$prefix/lib/i386-linux-musl
lib=$prefix/$libdir
# Where the plain objects are taken from: musl's directory, where there is one.
plain=$lib
[ -d "$musl_dir" ] && plain=$musl_dir

# run NAME: NAME holds the routine to the answers.
run() {
  "./$1" < "$answers" > "$1.out" 2>&1 || { cat "$1.out"; fail "$1: wrong quotients"; return; }
  echo "$1: $(tail -n 1 "$1.out")"
}
# from LOG FILE: the link in LOG took __divdc3 from FILE alone.
from() {
  [ "$(grep -c 'definition of __divdc3' "$1")" = 1 ] &&
    [ "$(realpath "$(sed -n 's/^.*: \(.*\): definition of __divdc3$/\1/p' "$1" | sed 's/(.*)$//')")" = "$(realpath "$2")" ]
}

# find_package: in musl's directory where there is one, else by the prefix.
where=-DCMAKE_PREFIX_PATH=$prefix
[ -d "$musl_dir" ] || where="$where -Ddivdc3_DIR=$lib/cmake/divdc3"
cmake -S "$source/tests/loaders/consumer" -B consumer -DCMAKE_TOOLCHAIN_FILE="$source/cmake/i386-linux-musl.cmake" \
  $where -DDIVDC3_CHECK_SOURCE="$source/tests/loaders/check.c" > configure.log 2>&1 ||
  { cat configure.log; fail "find_package(divdc3) in a musl build"; }
if [ -d "$musl_dir" ]; then
  grep -q "^divdc3_DIR:PATH=$musl_dir/cmake/divdc3\$" consumer/CMakeCache.txt ||
    fail "find_package did not look in musl's directory: $(grep divdc3_DIR consumer/CMakeCache.txt)"
fi
cmake --build consumer > build.log 2>&1 || { cat build.log; fail "building the musl consumer"; }
for t in divdc3 archive plain_sse2; do
  case $t in divdc3) want=$plain/divdc3-plain.o ;; archive) want=$plain/libdivdc3-plain.a ;; *) want=$plain/divdc3-plain-sse2.o ;; esac
  sed -n "/Linking C executable check_$t\$/,/Built target check_$t\$/p" build.log > "find_$t.link"
  from "find_$t.link" "$want" || { cat "find_$t.link"; fail "divdc3::$t is not $want in a musl build"; continue; }
  cp "consumer/check_$t" "find_package_$t"
  run "find_package_$t"
done

# pkg-config: divdc3 in musl's directory is the plain object; in a tree
# without it, divdc3-plain.
if [ -d "$musl_dir" ]; then
  pc_path=$musl_dir/pkgconfig module=divdc3
else
  pc_path=$lib/pkgconfig module=divdc3-plain
fi
flags=$(PKG_CONFIG_PATH=$pc_path pkg-config --cflags --libs $module)
$musl -O2 "$source/tests/loaders/check.c" $flags -Wl,--trace-symbol=__divdc3 -o pkg_config > pkg_config.link 2>&1 ||
  { cat pkg_config.link; fail "pkg-config $module in a musl build"; }
from pkg_config.link "$plain/divdc3-plain.o" || { cat pkg_config.link; fail "pkg-config $module is not the plain object"; }
run pkg_config

# musl's own search: its include and library directories, as
# i386-linux-musl-gcc searches /usr's (here the tree's).
if [ -d "$musl_dir" ]; then
  $musl -O2 -isystem "$prefix/include/i386-linux-musl" "$source/tests/loaders/check.c" -L"$musl_dir" -ldivdc3 -lm \
    -Wl,--trace-symbol=__divdc3 -o musl_search > musl_search.link 2>&1 ||
    { cat musl_search.link; fail "-ldivdc3 in musl's directory"; }
  from musl_search.link "$musl_dir/libdivdc3.a" || { cat musl_search.link; fail "-ldivdc3 is not musl's archive"; }
  for f in libdivdc3.a libdivdc3-plain.a divdc3-plain.o; do
    cmp -s "$musl_dir/$f" "$lib/$(echo $f | sed 's/^libdivdc3\.a$/libdivdc3-plain.a/')" ||
      fail "musl's $f is not the plain object's file"
  done
  run musl_search
fi

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "musl consumer checks passed"
