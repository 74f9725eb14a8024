#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds the Debian source package (debian/) and, from it, the binary
# packages of every architecture that debian/control names: the build
# machine's natively, the others cross-built with Debian's cross compilers
# and the architecture's libraries (the cross and nocheck build profiles).
# Leaves the .dsc, its tarball and the .deb files in build/packages/, or in
# the directory given; each build's log lies in its work/ directory.
# usage: sh scripts/package.sh [OUT_DIR]
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
scripts=$here
. "$scripts/package-architectures.sh"
cd "$here/.."

out=${1:-build/packages}
case $out in /*) ;; *) out=$PWD/$out ;; esac
version=$(dpkg-parsechangelog -S Version)
build_arch=$(dpkg --print-architecture)
architectures=$(architectures debian/control)
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

rm -rf "$out"
mkdir -p "$out/work"

# The source package holds what git tracks (or, outside a repository, the
# tree without its build trees).
tree=$out/work/divdc3-$version
mkdir -p "$tree"
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  git ls-files -z | tar --null -T - -cf -
else
  tar --exclude=./build --exclude=./.git -cf - .
fi | tar -xf - -C "$tree"
(cd "$out/work" && dpkg-source -b "divdc3-$version") > "$out/work/source.log" 2>&1 ||
  { cat "$out/work/source.log"; exit 1; }
mv "$out/work/divdc3_$version.dsc" "$out/work/divdc3_$version.tar.xz" "$out/"

# Each architecture from the source package, unpacked afresh.
for arch in $architectures; do
  echo "== $arch"
  dir=$out/work/$arch
  mkdir -p "$dir"
  dpkg-source -x "$out/divdc3_$version.dsc" "$dir/divdc3-$version" > "$out/work/$arch.log" 2>&1 ||
    { cat "$out/work/$arch.log"; exit 1; }
  profiles=nocheck
  [ "$arch" = "$build_arch" ] || profiles="cross nocheck"
  # Where multiarch cannot install cdiv's libraries, they are unpacked.
  if packages_of debian/control "$arch" | grep -qw cdiv && [ "$(libraries_of "$arch")" = unpacked ]; then
    [ -d "$(unpacked_runtime "$arch")/libmpfr6/DEBIAN" ] ||
      { echo "no libmpfr-dev:$arch, and no runtime packages in $(unpacked_runtime "$arch"): run scripts/install-deps.sh" >&2; exit 1; }
    profiles="$profiles pkg.divdc3.unpacked"
  fi
  (cd "$dir/divdc3-$version" &&
    DEB_BUILD_PROFILES="$profiles" DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
      dpkg-buildpackage -b -uc -us --host-arch="$arch") >> "$out/work/$arch.log" 2>&1 ||
    { tail -n 40 "$out/work/$arch.log"; echo "the $arch packages failed: $out/work/$arch.log" >&2; exit 1; }
  mv "$dir"/*.deb "$out/"
done
ls "$out"
