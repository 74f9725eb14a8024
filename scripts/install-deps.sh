#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Installs what the build, the tests and the benchmark need on Debian 12:
# compilers able to target i686 and aarch64, qemu to run aarch64 programs,
# Debian's own i386 and arm64 builds of the test libraries through
# multiarch, the tools that build and check the Debian packages and the
# manual page (debhelper, and the i686 cross compiler that Debian's cross
# build for i386 calls), and gnuplot for the accuracy report's picture. Run as root; it changes nothing else.
set -eu

# The versioned multilib packages, since the unversioned gcc-multilib
# conflicts with the aarch64 cross compiler; linux-libc-dev:i386 brings the
# <asm/...> headers that gcc-multilib would have linked in.
packages="cmake make pkg-config g++ g++-12-multilib gcc-12-multilib linux-libc-dev:i386 clang binutils
  libgtest-dev libgtest-dev:i386 libgtest-dev:arm64
  libmpfr-dev libgmp-dev libmpfr-dev:i386 libgmp-dev:i386 libmpfr-dev:arm64 libgmp-dev:arm64
  libclang-rt-14-dev libbenchmark-dev libbenchmark-dev:i386
  g++-aarch64-linux-gnu qemu-user
  libstdc++6:i386 dpkg-dev lintian groff-base man-db gnuplot-nox
  debhelper g++-i686-linux-gnu"

if [ "$(id -u)" != 0 ]; then
  echo "run as root: sudo sh $0" >&2
  exit 1
fi

for arch in i386 arm64; do
  dpkg --print-foreign-architectures | grep -qx $arch || dpkg --add-architecture $arch
done
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $packages

# The s390x runtime packages that cdiv links (C, C++, MPFR, GMP), unpacked
# with their control files: the s390x package build (debian/rules,
# pkg.divdc3.unpacked) links the shared MPFR and GMP there, and
# dpkg-shlibdeps reads their symbols files. Debian's security archive has
# no s390x, so after a security update of the host's libc6 they cannot be
# installed through multiarch.
runtime=${DIVDC3_RUNTIME_PACKAGES:-/usr/local/lib/divdc3-deps/s390x-runtime}
dpkg --print-foreign-architectures | grep -qx s390x || { dpkg --add-architecture s390x; apt-get update -q; }
download=$(mktemp -d)
chown _apt "$download" 2>/dev/null || true   # apt fetches as its own unprivileged user
(cd "$download" && apt-get download -q libc6:s390x libstdc++6:s390x libgcc-s1:s390x libmpfr6:s390x libgmp10:s390x)
rm -rf "$runtime"
mkdir -p "$runtime"
for deb in "$download"/*.deb; do
  name=$(dpkg-deb --field "$deb" Package)
  dpkg-deb -R "$deb" "$runtime/$name"
done
rm -rf "$download"
