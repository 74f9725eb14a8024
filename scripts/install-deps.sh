#!/bin/sh
# Installs what the build, the tests and the benchmark need on Debian 12:
# compilers able to target i686, and Debian's own i386 builds of the test
# libraries through multiarch. Run as root; it changes nothing else.
set -eu

packages="cmake make pkg-config g++ g++-multilib clang binutils
  libgtest-dev libgtest-dev:i386
  libmpfr-dev libgmp-dev libmpfr-dev:i386 libgmp-dev:i386 libclang-rt-14-dev
  libbenchmark-dev:i386"

if [ "$(id -u)" != 0 ]; then
  echo "run as root: sudo sh $0" >&2
  exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $packages
