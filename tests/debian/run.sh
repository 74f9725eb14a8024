#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The Debian packages and the source tarball as a user gets them: built by
# scripts/package.sh, their fields and contents as Debian's policy expects,
# lintian without an error or a warning, unpacked with dpkg -x into a fresh
# root where the consumers build against them (consumers.sh) and cdiv and
# its manual page work, and the source tarball building the object and cdiv
# with the README's commands.
# usage: run.sh SOURCE_DIR WORK_DIR VERSION
set -eu
source=$1 work=$2 version=$3
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

sh "$source/scripts/package.sh" "$work/build" > "$work/package.log" 2>&1 ||
  { cat "$work/package.log"; echo "FAIL: scripts/package.sh"; exit 1; }
packages=$work/build/packages
dev=$packages/libdivdc3-dev_${version}_i386.deb
tool=$packages/cdiv_${version}_i386.deb
tarball=$packages/divdc3-$version.tar.gz
for f in "$dev" "$tool" "$tarball"; do
  [ -f "$f" ] || { echo "FAIL: no $f"; ls "$packages"; exit 1; }
done

# field PACKAGE NAME: the control field's value
field() { dpkg-deb --field "$1" "$2"; }
for deb in "$dev" "$tool"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$deb: Version $(field "$deb" Version)"
  [ "$(field "$deb" Architecture)" = i386 ] || fail "$deb: Architecture $(field "$deb" Architecture)"
  field "$deb" Maintainer | grep -q '^[^<]* <[^@>]*@[^>]*>$' || fail "$deb: Maintainer $(field "$deb" Maintainer)"
  [ "$(field "$deb" Priority)" = optional ] || fail "$deb: Priority"
  [ "$(field "$deb" Description | wc -l)" -ge 3 ] || fail "$deb: no long description"
  dpkg-deb --contents "$deb" | awk '{print $6}' > "$work/$(basename "$deb").files"
  grep -v '^\./usr/' "$work/$(basename "$deb").files" | grep -v '^\./$' && fail "$deb: files outside /usr"
done
[ "$(field "$dev" Package)" = libdivdc3-dev ] || fail "dev package name"
[ "$(field "$dev" Section)" = libdevel ] || fail "dev package section"
[ -z "$(field "$dev" Depends)" ] || fail "the dev package depends on $(field "$dev" Depends): it needs nothing at run time"
[ "$(field "$tool" Package)" = cdiv ] || fail "tool package name"
[ "$(field "$tool" Section)" = math ] || fail "tool package section"
for lib in libc6 libstdc++6 libgcc-s1 libmpfr6; do
  field "$tool" Depends | tr ',' '\n' | grep -q "^ *$lib " || fail "cdiv does not depend on $lib: $(field "$tool" Depends)"
done
for f in usr/include/divdc3.h usr/include/divdc3_version.h usr/lib/i386-linux-gnu/divdc3.o \
         usr/lib/i386-linux-gnu/libdivdc3.a usr/lib/i386-linux-gnu/pkgconfig/divdc3.pc \
         usr/lib/i386-linux-gnu/cmake/divdc3/divdc3Config.cmake \
         usr/lib/i386-linux-gnu/cmake/divdc3/divdc3ConfigVersion.cmake \
         usr/share/doc/libdivdc3-dev/copyright usr/share/doc/libdivdc3-dev/changelog.gz; do
  grep -qx "\./$f" "$work/libdivdc3-dev_${version}_i386.deb.files" || fail "libdivdc3-dev lacks /$f"
done
for f in usr/bin/cdiv usr/share/man/man1/cdiv.1.gz usr/share/doc/cdiv/copyright usr/share/doc/cdiv/changelog.gz; do
  grep -qx "\./$f" "$work/cdiv_${version}_i386.deb.files" || fail "cdiv lacks /$f"
done

# lintian: informational tags may stay (the README explains them), nothing worse.
lintian --display-info "$dev" "$tool" > "$work/lintian.txt" 2>&1 || fail "lintian: $(cat "$work/lintian.txt")"
grep -E '^[EW]: ' "$work/lintian.txt" && fail "lintian errors or warnings"

# Unpacked into a fresh root, the packages serve a consumer and run.
root=$work/root
dpkg -x "$dev" "$root"
dpkg -x "$tool" "$root"
sh "$source/tests/package/consumers.sh" "$root/usr" lib/i386-linux-gnu "$source" "$work/consumers" "$version" -m32 ||
  fail "consumers against the unpacked packages"
[ "$("$root/usr/bin/cdiv" --version)" = "cdiv (divdc3) $version" ] || fail "the packaged cdiv --version"
sh "$source/tests/manual_test.sh" "$root/usr/bin/cdiv" "$root/usr/share/man/man1/cdiv.1.gz" "$work/manual" ||
  fail "the packaged manual page"

# The source tarball: every file git tracks, no build tree or repository,
# and it builds with the README's presets.
tar -tzf "$tarball" | sed "s|^divdc3-$version/||" | grep -v '/$' | grep -v '^$' | sort > "$work/tarball.files"
grep -E '^(build|\.git)/' "$work/tarball.files" && fail "the tarball holds a build tree or the repository"
(cd "$source" && git ls-files 2>/dev/null | sort) > "$work/tracked.files" || true
missing=$(comm -23 "$work/tracked.files" "$work/tarball.files")
[ -z "$missing" ] || fail "the tarball lacks tracked files: $missing"
mkdir -p "$work/source"
tar -xzf "$tarball" -C "$work/source"
(cd "$work/source/divdc3-$version" && cmake --preset i686 > "$work/source.log" 2>&1 &&
  cmake --build --preset i686 --target divdc3_o cdiv >> "$work/source.log" 2>&1) ||
  { cat "$work/source.log"; fail "the source tarball does not build"; }
"$work/source/divdc3-$version/build/i686/cdiv" 1 2 3 4 | grep -q '^real   0.44 ' || fail "cdiv built from the tarball"

if [ $failures -ne 0 ]; then
  exit 1
fi
echo "debian package checks passed"
