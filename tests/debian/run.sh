#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The Debian packages as a user gets them, from scripts/package.sh, for
# every architecture that debian/control names:
# - per architecture: the packages that debian/control builds there, the
#   fields and contents Debian's policy expects; the
#   packages unpacked with dpkg -x into a fresh root, where the object and
#   the archive are of that architecture's machine (the object checks),
#   consumers built through pkg-config and find_package link the packaged
#   object and divide right (cross-built and run under qemu where the
#   architecture is not the build machine's), and the packaged cdiv runs;
# - every libdivdc3-dev holds the same bytes outside its multiarch
#   directory, and all of them install side by side into one dpkg root;
# - lintian: no error and no warning;
# - the source package: every tracked file and no build tree; unpacked with
#   dpkg-source -x into a fresh directory, it rebuilds the host's packages,
#   its tests run, and they hold the same files byte for byte; the i686
#   preset builds there too.
# usage: run.sh SOURCE_DIR WORK_DIR VERSION
set -eu
source=$1 work=$2 version=$3
scripts=$source/scripts
. "$scripts/package-architectures.sh"
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

packages=$work/packages
sh "$source/scripts/package.sh" "$packages" > "$work/package.log" 2>&1 ||
  { cat "$work/package.log"; echo "FAIL: scripts/package.sh"; exit 1; }
control=$source/debian/control
architectures=$(architectures "$control")
build_arch=$(dpkg --print-architecture)
dsc=$packages/divdc3_$version.dsc
tarball=$packages/divdc3_$version.tar.xz
for f in "$dsc" "$tarball"; do
  [ -f "$f" ] || { echo "FAIL: no $f"; ls "$packages"; exit 1; }
done
# Every architecture that a preset cross-builds for has its packages.
for toolchain in "$source"/cmake/*-linux-gnu*.cmake; do
  arch=$(dpkg-architecture -t"$(basename "$toolchain" .cmake)" -qDEB_HOST_ARCH 2> /dev/null)
  packages_of "$control" "$arch" | grep -qw libdivdc3-dev || fail "debian/control builds no libdivdc3-dev for $arch"
done
# The packages built are those that debian/control asks for, no more.
for arch in $architectures; do
  for name in $(packages_of "$control" "$arch"); do echo "${name}_${version}_$arch.deb"; done
done | sort > "$work/expected.debs"
(cd "$packages" && ls -- *.deb) | sort | diff "$work/expected.debs" - > "$work/debs.diff" ||
  fail "the packages built are not those debian/control names: $(cat "$work/debs.diff")"

# field PACKAGE NAME: the control field's value
field() { dpkg-deb --field "$1" "$2"; }
# unpack PACKAGE DIR: its files into DIR, and their list (regular files) in DIR.files
unpack() {
  dpkg -x "$1" "$2"
  (cd "$2" && find . -type f | sed 's|^\./||' | sort) > "$2.files"
}

for arch in $architectures; do
  echo "== $arch"
  multiarch_dir=$(dpkg-architecture -a"$arch" -qDEB_HOST_MULTIARCH 2> /dev/null)
  gnu=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2> /dev/null)
  dev=$packages/libdivdc3-dev_${version}_$arch.deb
  tool=""
  packages_of "$control" "$arch" | grep -qw cdiv && tool=$packages/cdiv_${version}_$arch.deb
  for deb in "$dev" $tool; do
    [ -f "$deb" ] || { fail "no $deb"; continue 2; }
    [ "$(field "$deb" Version)" = "$version" ] || fail "$deb: Version $(field "$deb" Version)"
    [ "$(field "$deb" Architecture)" = "$arch" ] || fail "$deb: Architecture $(field "$deb" Architecture)"
    field "$deb" Maintainer | grep -q '^[^<]* <[^@>]*@[^>]*>$' || fail "$deb: Maintainer $(field "$deb" Maintainer)"
    [ "$(field "$deb" Priority)" = optional ] || fail "$deb: Priority"
    [ "$(field "$deb" Description | wc -l)" -ge 3 ] || fail "$deb: no long description"
  done
  [ "$(field "$dev" Package)" = libdivdc3-dev ] || fail "$arch: dev package name"
  [ "$(field "$dev" Section)" = libdevel ] || fail "$arch: dev package section"
  [ "$(field "$dev" Multi-Arch)" = same ] || fail "$arch: libdivdc3-dev is Multi-Arch: $(field "$dev" Multi-Arch)"
  [ -z "$(field "$dev" Depends)" ] || fail "$arch: libdivdc3-dev depends on $(field "$dev" Depends): it needs nothing at run time"
  if [ -n "$tool" ]; then
    [ "$(field "$tool" Package)" = cdiv ] || fail "$arch: tool package name"
    [ "$(field "$tool" Section)" = math ] || fail "$arch: tool package section"
    [ "$(field "$tool" Multi-Arch)" = foreign ] || fail "$arch: cdiv is Multi-Arch: $(field "$tool" Multi-Arch)"
    for lib in libc6 libstdc++6 libgcc-s1 libmpfr6; do
      field "$tool" Depends | tr ',' '\n' | grep -q "^ *$lib " || fail "$arch: cdiv does not depend on $lib: $(field "$tool" Depends)"
    done
  fi

  root=$work/$arch/root
  mkdir -p "$root"
  unpack "$dev" "$work/$arch/dev"
  dpkg -x "$dev" "$root"
  if [ -n "$tool" ]; then
    unpack "$tool" "$work/$arch/tool"
    dpkg -x "$tool" "$root"
  fi
  lib=usr/lib/$multiarch_dir
  for f in usr/include/divdc3.h usr/include/divdc3_version.h $lib/divdc3.o $lib/libdivdc3.a \
           $lib/pkgconfig/divdc3.pc $lib/cmake/divdc3/divdc3Config.cmake $lib/cmake/divdc3/divdc3ConfigVersion.cmake \
           usr/share/doc/libdivdc3-dev/copyright usr/share/doc/libdivdc3-dev/changelog.gz; do
    grep -qx "$f" "$work/$arch/dev.files" || fail "$arch: libdivdc3-dev lacks /$f"
  done
  # On i386 the plain objects too, and musl's directories: the plain
  # archive where i386-linux-musl-gcc looks, and the pkg-config file and
  # CMake package that give the plain object to a musl build.
  musl=""
  if [ "$arch" = i386 ]; then
    musl="usr/include/i386-linux-musl/|usr/lib/i386-linux-musl/|"
    for f in $lib/divdc3-plain.o $lib/libdivdc3-plain.a $lib/pkgconfig/divdc3-plain.pc \
             $lib/divdc3-plain-sse2.o $lib/libdivdc3-plain-sse2.a $lib/pkgconfig/divdc3-plain-sse2.pc \
             $lib/cmake/divdc3/divdc3CLibrary.cmake \
             usr/include/i386-linux-musl/divdc3.h usr/include/i386-linux-musl/divdc3_version.h \
             usr/lib/i386-linux-musl/libdivdc3.a usr/lib/i386-linux-musl/pkgconfig/divdc3.pc \
             usr/lib/i386-linux-musl/divdc3-plain.o usr/lib/i386-linux-musl/divdc3-plain-sse2.o \
             usr/lib/i386-linux-musl/cmake/divdc3/divdc3Config.cmake; do
      grep -qx "$f" "$work/$arch/dev.files" || fail "$arch: libdivdc3-dev lacks /$f"
    done
  fi
  grep -v -E "^(${musl}usr/include/divdc3|$lib/|usr/share/doc/libdivdc3-dev/|usr/share/lintian/overrides/libdivdc3-dev\$)" \
    "$work/$arch/dev.files" && fail "$arch: libdivdc3-dev has files outside the header, multiarch, doc and lintian directories"
  if [ -n "$tool" ]; then
    for f in usr/bin/cdiv usr/share/man/man1/cdiv.1.gz usr/share/doc/cdiv/copyright usr/share/doc/cdiv/changelog.gz; do
      grep -qx "$f" "$work/$arch/tool.files" || fail "$arch: cdiv lacks /$f"
    done
    grep -v '^usr/' "$work/$arch/tool.files" && fail "$arch: cdiv has files outside /usr"
  fi

  # The object as a linker sees it, for this architecture's machine.
  case $arch in
    amd64) cc=gcc cxx=g++ bits=-m64 arithmetic=x87 target=-m64 run="" ;;
    i386) cc=gcc cxx=g++ bits=-m32 arithmetic=x87 target=-m32 run="" ;;
    *) cc=$gnu-gcc cxx=$gnu-g++ bits="" arithmetic=soft target=$gnu run=$(emulator "$arch") ;;
  esac
  sh "$source/tests/object_test.sh" "$root/$lib/divdc3.o" "$root/$lib/libdivdc3.a" "$root/usr/include" \
    "$work/$arch/object" $arithmetic $cc $cxx $bits > "$work/$arch/object.log" 2>&1 ||
    { cat "$work/$arch/object.log"; fail "$arch: the packaged object"; }
  if [ "$arch" = i386 ]; then
    for plain in plain plain-sse2; do
      DIVDC3_ENTRIES=$plain DIVDC3_SAME_CODE_AS=$root/$lib/divdc3.o sh "$source/tests/object_test.sh" \
        "$root/$lib/divdc3-$plain.o" "$root/$lib/libdivdc3-$plain.a" "$root/usr/include" "$work/$arch/object-$plain" \
        x87 $cc $cxx $bits > "$work/$arch/object-$plain.log" 2>&1 ||
        { cat "$work/$arch/object-$plain.log"; fail "$arch: the packaged $plain object"; }
    done
    # A musl build finds the plain object in the package's layout; the
    # model's answers come from the i686 preset's answers program
    # (scripts/package-test.sh builds it).
    answers=$source/build/i686/tests/answers
    if [ -x "$answers" ]; then
      "$answers" --cases 2000 --grid-every 331 --seed 1 > "$work/answers.txt"
      sh "$source/tests/loaders/musl.sh" "$root/usr" "lib/$multiarch_dir" "$source" "$work/$arch/musl" "$work/answers.txt" \
        > "$work/$arch/musl.log" 2>&1 || { cat "$work/$arch/musl.log"; fail "$arch: a musl build of the package"; }
    else
      fail "no $answers for the musl build's check: build the i686 preset's target answers first"
    fi
  fi
  sh "$source/tests/package/consumers.sh" "$root/usr" "lib/$multiarch_dir" "$source" "$work/$arch/consumers" "$version" "$target" \
    > "$work/$arch/consumers.log" 2>&1 ||
    { cat "$work/$arch/consumers.log"; fail "$arch: consumers against the unpacked packages"; }
  [ -n "$tool" ] || continue
  # Where the architecture's libraries are unpacked rather than installed
  # (debian/rules, pkg.divdc3.unpacked), cdiv finds MPFR and GMP there.
  runtime=$(unpacked_runtime "$arch")
  cdiv="$run"
  if [ -n "$run" ] && [ "$(libraries_of "$arch")" = unpacked ]; then
    cdiv="$run -E LD_LIBRARY_PATH=$runtime/libmpfr6/usr/lib/$multiarch_dir:$runtime/libgmp10/usr/lib/$multiarch_dir"
  fi
  [ "$($cdiv "$root/usr/bin/cdiv" --version)" = "cdiv (divdc3) $version" ] || fail "$arch: the packaged cdiv --version"
  $cdiv "$root/usr/bin/cdiv" 1 2 3 4 > "$work/$arch/cdiv.txt" || fail "$arch: the packaged cdiv does not run"
  grep -q '^real   0.44 ' "$work/$arch/cdiv.txt" || fail "$arch: the packaged cdiv divides wrong"
  # The caller's mode and the flags reach the routine there (an emulator
  # that keeps neither fails here).
  grep -qx 'flags  inexact' "$work/$arch/cdiv.txt" || fail "$arch: the packaged cdiv's flags: $(cat "$work/$arch/cdiv.txt")"
  $cdiv "$root/usr/bin/cdiv" --rounding down 1 1 1 1 | grep -q '^imag   -0 ' ||
    fail "$arch: the packaged cdiv ignores the rounding mode"
  if [ "$arch" = "$build_arch" ]; then
    sh "$source/tests/manual_test.sh" "$root/usr/bin/cdiv" "$root/usr/share/man/man1/cdiv.1.gz" "$work/manual" ||
      fail "the packaged manual page"
  fi
done

# Multi-Arch: same. What lies outside the multiarch directory is the same
# file in every architecture's libdivdc3-dev, byte for byte ...
echo "== side by side"
# (musl's directories are i386's alone.)
shared() {
  grep -v -E "^usr/(lib/$(dpkg-architecture -a"$1" -qDEB_HOST_MULTIARCH 2> /dev/null)|include/i386-linux-musl|lib/i386-linux-musl)/" \
    "$work/$1/dev.files"
}
shared "$build_arch" > "$work/shared.files"
[ -s "$work/shared.files" ] || fail "libdivdc3-dev shares no file"
for arch in $architectures; do
  [ "$arch" = "$build_arch" ] && continue
  shared "$arch" | diff "$work/shared.files" - > /dev/null || fail "$arch: libdivdc3-dev shares other files than $build_arch's"
  while read -r f; do
    cmp -s "$work/$build_arch/dev/$f" "$work/$arch/dev/$f" || fail "/$f differs between $build_arch and $arch"
  done < "$work/shared.files"
done
# ... so that dpkg installs them together.
dpkgroot=$work/dpkg-root
mkdir -p "$dpkgroot/var/lib/dpkg/info" "$dpkgroot/var/lib/dpkg/updates"
touch "$dpkgroot/var/lib/dpkg/status"
for arch in $architectures; do
  [ "$arch" = "$build_arch" ] || dpkg --root="$dpkgroot" --add-architecture "$arch"
done
# shellcheck disable=SC2046
dpkg --root="$dpkgroot" --force-script-chrootless -i $(for arch in $architectures; do
    echo "$packages/libdivdc3-dev_${version}_$arch.deb"; done) > "$work/dpkg-root.log" 2>&1 ||
  { cat "$work/dpkg-root.log"; fail "the libdivdc3-dev packages do not install side by side"; }
[ "$(dpkg-query --root="$dpkgroot" -W -f '${db:Status-Abbrev}\n' 'libdivdc3-dev:*' | grep -c '^ii')" = \
  "$(echo $architectures | wc -w)" ] || fail "dpkg has not installed every libdivdc3-dev"

# lintian: informational tags may stay (docs/packaging.md explains them), nothing worse.
echo "== lintian"
lintian --display-info "$dsc" "$packages"/*.deb > "$work/lintian.txt" 2>&1 || fail "lintian: $(cat "$work/lintian.txt")"
grep -E '^[EW]: ' "$work/lintian.txt" && fail "lintian errors or warnings"

# The source package: what git tracks but git's own files (dpkg-source
# leaves those out), no build tree or repository.
echo "== source package"
tar -tJf "$tarball" | sed 's|^[^/]*/||' | grep -v '/$' | grep -v '^$' | sort > "$work/tarball.files"
grep -E '^(build|\.git)/' "$work/tarball.files" && fail "the source package holds a build tree or the repository"
if (cd "$source" && git ls-files > /dev/null 2>&1); then
  (cd "$source" && git ls-files | grep -v -E '(^|/)\.git' | sort) > "$work/tracked.files"
  missing=$(comm -23 "$work/tracked.files" "$work/tarball.files")
  [ -z "$missing" ] || fail "the source package lacks tracked files: $missing"
fi
# Unpacked afresh, it builds the host's packages with their tests, the same
# bytes as scripts/package.sh built.
rebuild=$work/rebuild
mkdir -p "$rebuild"
dpkg-source -x "$dsc" "$rebuild/divdc3-$version" > "$work/rebuild.log" 2>&1 ||
  { cat "$work/rebuild.log"; fail "dpkg-source -x"; }
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
(cd "$rebuild/divdc3-$version" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -b -uc -us) \
  >> "$work/rebuild.log" 2>&1 || { tail -n 60 "$work/rebuild.log"; fail "the source package does not rebuild"; }
grep -q '100% tests passed' "$work/rebuild.log" || fail "the rebuild ran no tests"
for name in libdivdc3-dev cdiv; do
  deb=$rebuild/${name}_${version}_$build_arch.deb
  [ -f "$deb" ] || { fail "the rebuild made no $(basename "$deb")"; continue; }
  unpack "$deb" "$work/rebuilt-$name"
  diff -r "$work/rebuilt-$name" "$work/$build_arch/$([ $name = cdiv ] && echo tool || echo dev)" > "$work/rebuilt-$name.diff" ||
    { cat "$work/rebuilt-$name.diff"; fail "the rebuilt $name differs"; }
done
# And the README's presets build the object and cdiv from it.
(cd "$rebuild/divdc3-$version" && cmake --preset i686 > "$work/preset.log" 2>&1 &&
  cmake --build --preset i686 -j "$jobs" --target divdc3_o cdiv >> "$work/preset.log" 2>&1) ||
  { tail -n 40 "$work/preset.log"; fail "the i686 preset does not build from the source package"; }
"$rebuild/divdc3-$version/build/i686/cdiv" 1 2 3 4 | grep -q '^real   0.44 ' || fail "cdiv built from the source package"
# The i386 package's object has the code of the i686 preset's, whose cost
# the benchmark measures (their .comment may name two builds of gcc).
code() { objdump -d -r --no-show-raw-insn "$1" | grep -v 'file format'; }
if [ -d "$work/i386/root" ]; then
  code "$work/i386/root/usr/lib/i386-linux-gnu/divdc3.o" > "$work/i386-package.code"
  code "$rebuild/divdc3-$version/build/i686/divdc3.o" > "$work/i686-preset.code"
  diff "$work/i686-preset.code" "$work/i386-package.code" > "$work/i386-code.diff" ||
    { head -n 20 "$work/i386-code.diff"; fail "the i386 package's object has other code than the i686 preset's"; }
fi

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "debian package checks passed"
