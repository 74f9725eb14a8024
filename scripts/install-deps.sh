#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Installs what the build, the tests and the benchmark need on Debian 12:
# compilers able to target i686 and every other architecture below, qemu to
# run their programs, Debian's own builds of the test libraries (through
# multiarch, or unpacked into /usr/local/lib/divdc3-deps/ARCH where
# multiarch cannot install them), the tools that build and check the Debian
# packages and the manual page (debhelper, the i686 cross compiler that
# Debian's cross build for i386 calls, and the runtime packages that an
# unpacked architecture's package build reads), gnuplot for the
# accuracy report's picture, Eigen for the benchmark's workload, and
# Gappa, Coq, Flocq and Interval for the
# proof of the fast path's bound (proof/), and musl's i386 toolchain, under
# which the plain i386 objects are tested. Run as root; it changes nothing
# else.
#
# `install-deps.sh main` installs only what the main job (scripts/main.sh)
# needs: the i686 compilers and CMake, and the i386 libraries that cdiv
# links. The rest can follow later with a plain run.
set -eu
case ${1:-} in
  "" | main) ;;
  *) echo "usage: install-deps.sh [main]" >&2; exit 2 ;;
esac

. "$(cd "$(dirname "$0")" && pwd)/architectures.sh"

# The main job's: gcc's i686 multilib (the versioned packages, since the
# unversioned gcc-multilib conflicts with the cross compilers;
# linux-libc-dev:i386 brings the <asm/...> headers that gcc-multilib would
# have linked in), and MPFR and GMP for cdiv --exact.
main_packages="cmake make g++ g++-12-multilib gcc-12-multilib linux-libc-dev:i386 binutils
  libmpfr-dev:i386 libgmp-dev:i386 libstdc++6:i386"

# The test libraries of each architecture, and the runtime packages that
# cdiv links (C, C++, MPFR, GMP).
libraries="libgtest-dev libmpfr-dev libgmp-dev"
runtime_packages="libc6 libstdc++6 libgcc-s1 libmpfr6 libgmp10"

packages="$main_packages pkg-config clang musl-dev:i386 musl-tools
  libgtest-dev libgtest-dev:i386 googletest libmpfr-dev libgmp-dev
  libclang-rt-14-dev libbenchmark-dev libbenchmark-dev:i386 qemu-user
  dpkg-dev lintian groff-base man-db gnuplot-nox libeigen3-dev
  debhelper build-essential g++-i686-linux-gnu gappa coq libcoq-flocq libcoq-interval bc"
for arch in $multiarch $unpacked $compiler_only; do
  packages="$packages g++-$(triplet "$arch")"
done
for arch in $multiarch; do
  for library in $libraries; do packages="$packages $library:$arch"; done
done

if [ "$(id -u)" != 0 ]; then
  echo "run as root: sudo sh $0" >&2
  exit 1
fi

architectures="i386 $multiarch $unpacked"
if [ "${1:-}" = main ]; then
  packages=$main_packages architectures=i386 unpacked=""
fi

for arch in $architectures; do
  dpkg --print-foreign-architectures | grep -qx "$arch" || dpkg --add-architecture "$arch"
done
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -q
# shellcheck disable=SC2086
apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends $packages

# The unpacked architectures' test libraries and runtime packages, fetched
# with apt-get download. The cross presets (cmake/unpacked-libraries.cmake)
# link the libraries' static archives (the C and C++ runtimes come with the
# cross compiler); an unpacked architecture's package build (debian/rules,
# pkg.divdc3.unpacked) links the shared MPFR and GMP of the runtime
# packages, unpacked with their control files, and dpkg-shlibdeps reads
# their symbols files.
for arch in $unpacked; do
  root=$(unpacked_root "$arch") runtime=$(unpacked_runtime "$arch")
  download=$(mktemp -d)
  chown _apt "$download" 2>/dev/null || true   # apt fetches as its own unprivileged user
  names=""
  for package in $libraries $runtime_packages; do names="$names $package:$arch"; done
  # shellcheck disable=SC2086
  (cd "$download" && apt-get download -q $names)
  rm -rf "$root" "$runtime"
  mkdir -p "$root" "$runtime"
  for deb in "$download"/*.deb; do
    package=$(dpkg-deb --field "$deb" Package)
    case $package in
      *-dev) dpkg-deb -x "$deb" "$root" ;;
      *) dpkg-deb -R "$deb" "$runtime/$package" ;;
    esac
  done
  rm -rf "$download"
done
