#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The i386 objects under each C library and loader, each program held to
# the exact model's answers (answers.cpp, check.c) in every rounding mode
# and precision control, each link traced to the object named:
# - glibc, the indirect object: static, static-pie, a dynamic PIE, and a
#   dlopen'ed shared object that does not export __divdc3;
# - musl (Debian's i386-linux-musl-gcc), each plain object, static and
#   dynamic; the indirect object refused at link time, saying why;
# - a musl build finding the routine in the build's installed tree (musl.sh).
# usage: run.sh BUILD_DIR SOURCE_DIR WORK_DIR ANSWERS LIBDIR
#   (LIBDIR: the installed tree's library directory below its prefix)
set -eu
build=$1 source=$2 work=$3 answers=$4 libdir=$5
here=$source/tests/loaders
rm -rf "$work"
mkdir -p "$work"
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
include=$build/include

seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
echo "answers: seed $seed, every 17th set of the grid and 20000 generated, 12 modes each"
"$answers" --cases 20000 --grid-every 17 --seed "$seed" > answers.txt

# traced NAME OBJECT LINK...: links NAME (the rest of the command line),
# which must take __divdc3 from OBJECT alone, and runs it on the answers.
traced() {
  name=$1 object=$2
  shift 2
  "$@" -Wl,--trace-symbol=__divdc3 -o "$name" > "$name.link" 2>&1 || { cat "$name.link"; fail "$name: the link"; return; }
  [ "$(grep -c 'definition of __divdc3' "$name.link")" = 1 ] && grep -q ": $object: definition of __divdc3\$" "$name.link" ||
    { cat "$name.link"; fail "$name: __divdc3 not from $object alone"; return; }
  checked "$name" "./$name"
}
# checked NAME COMMAND...: COMMAND holds the routine to the answers.
checked() {
  name=$1
  shift
  "$@" < answers.txt > "$1.out" 2>&1 || { cat "$1.out"; fail "$name: wrong quotients"; return; }
  echo "$name: $(tail -n 1 "$1.out")"
}

# glibc applies IRELATIVE in every kind of link.
indirect=$build/divdc3.o
gcc -m32 -O2 -I"$include" -c "$here/check.c" -o check.o
gcc -m32 -O2 -fPIE -I"$include" -c "$here/check.c" -o check_pie.o
traced glibc_static "$indirect" gcc -m32 -static check.o "$indirect" -lm
traced glibc_static_pie "$indirect" gcc -m32 -static-pie check_pie.o "$indirect" -lm
traced glibc_pie "$indirect" gcc -m32 -pie check_pie.o "$indirect" -lm
gcc -m32 -O2 -fPIC -I"$include" -c "$here/library.c" -o library.o
gcc -m32 -shared library.o "$indirect" -lm -Wl,--trace-symbol=__divdc3 -o library.so > library.link 2>&1 ||
  { cat library.link; fail "the shared object's link"; }
grep -q ": $indirect: definition of __divdc3\$" library.link || fail "the shared object's __divdc3 is not the object's"
readelf --dyn-syms -W library.so | grep -w __divdc3 && fail "the shared object exports __divdc3"
gcc -m32 -pie check_pie.o -lm -ldl -o glibc_dlopen || fail "the dlopen program's link"
checked glibc_dlopen ./glibc_dlopen "$work/library.so"

# musl applies no IRELATIVE: the plain objects, and the indirect one
# refused at link time.
musl=i386-linux-musl-gcc
$musl -O2 -I"$include" -c "$here/check.c" -o check_musl.o
for plain in divdc3-plain divdc3-plain-sse2; do
  traced "musl_static_$plain" "$build/$plain.o" $musl -static check_musl.o "$build/$plain.o" -lm
  traced "musl_dynamic_$plain" "$build/$plain.o" $musl check_musl.o "$build/$plain.o" -lm
done
for link in -static -no-pie; do
  if $musl $link check_musl.o "$indirect" -lm -o musl_indirect > musl_indirect.link 2>&1; then
    fail "musl linked the indirect object ($link)"
  elif ! grep -q "in function .divdc3_resolve.:" musl_indirect.link ||
       ! grep -q "undefined reference to .gnu_get_libc_version." musl_indirect.link; then
    cat musl_indirect.link
    fail "musl's refusal of the indirect object ($link) does not say why"
  fi
done
echo "musl: the indirect object refused: $(grep -m1 'undefined reference' musl_indirect.link | sed 's/^.*: //')"
cmake --install "$build" --prefix "$work/prefix" > install.log
sh "$here/musl.sh" "$work/prefix" "$libdir" "$source" "$work/musl" "$work/answers.txt" || fail "a musl build of the installed tree"

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "loader checks passed"
