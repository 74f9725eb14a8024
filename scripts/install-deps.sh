#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Installs what the build, the tests and the benchmark need on Debian 12:
# compilers able to target i686, aarch64 and s390x, qemu to run aarch64
# and s390x programs, Debian's own i386 and arm64 builds of the test
# libraries through multiarch and its s390x builds of them unpacked into
# /usr/local/lib/divdc3-deps/s390x (or $DIVDC3_S390X_ROOT), the tools that
# build and check the Debian packages and the manual page (debhelper, the
# i686 cross compiler that Debian's cross build for i386 calls, and the
# s390x runtime packages that the s390x package build reads), and gnuplot
# for the accuracy report's picture. Run as root; it changes nothing else.
set -eu

# The versioned multilib packages, since the unversioned gcc-multilib
# conflicts with the aarch64 cross compiler; linux-libc-dev:i386 brings the
# <asm/...> headers that gcc-multilib would have linked in.
packages="cmake make pkg-config g++ g++-12-multilib gcc-12-multilib linux-libc-dev:i386 clang binutils
  libgtest-dev libgtest-dev:i386 libgtest-dev:arm64
  libmpfr-dev libgmp-dev libmpfr-dev:i386 libgmp-dev:i386 libmpfr-dev:arm64 libgmp-dev:arm64
  libclang-rt-14-dev libbenchmark-dev libbenchmark-dev:i386
  g++-aarch64-linux-gnu g++-s390x-linux-gnu qemu-user
  libstdc++6:i386 dpkg-dev lintian groff-base man-db gnuplot-nox
  debhelper g++-i686-linux-gnu"

if [ "$(id -u)" != 0 ]; then
  echo "run as root: sudo sh $0" >&2
  exit 1
fi

for arch in i386 arm64 s390x; do
  dpkg --print-foreign-architectures | grep -qx $arch || dpkg --add-architecture $arch
done
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $packages

# Debian's s390x builds of the test libraries, and the runtime packages
# that cdiv links (C, C++, MPFR, GMP), not through multiarch: Debian's
# security archive has no s390x, so after a security update of the host's
# libc6 no libc6:s390x of the same version exists and apt refuses them.
# cmake/s390x-linux-gnu.cmake links the libraries' static archives (the C
# and C++ runtimes come with the cross compiler); the s390x package build
# (debian/rules, pkg.divdc3.unpacked) links the shared MPFR and GMP of the
# runtime packages, unpacked with their control files, and dpkg-shlibdeps
# reads their symbols files.
s390x_root=${DIVDC3_S390X_ROOT:-/usr/local/lib/divdc3-deps/s390x}
runtime=${DIVDC3_RUNTIME_PACKAGES:-/usr/local/lib/divdc3-deps/s390x-runtime}
download=$(mktemp -d)
chown _apt "$download" 2>/dev/null || true   # apt fetches as its own unprivileged user
(cd "$download" && apt-get download -q libgtest-dev:s390x libmpfr-dev:s390x libgmp-dev:s390x \
  libc6:s390x libstdc++6:s390x libgcc-s1:s390x libmpfr6:s390x libgmp10:s390x)
rm -rf "$s390x_root" "$runtime"
mkdir -p "$s390x_root" "$runtime"
for deb in "$download"/*.deb; do
  package=$(dpkg-deb --field "$deb" Package)
  case $package in
    *-dev) dpkg-deb -x "$deb" "$s390x_root" ;;
    *) dpkg-deb -R "$deb" "$runtime/$package" ;;
  esac
done
rm -rf "$download"
