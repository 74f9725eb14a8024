#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds every preset and runs its tests: the i686 target, the x86_64 build
# of the same routine, the portable build (the software extended type) on
# x86_64, held against the x87 one, and the portable build cross-built for
# aarch64, s390x (big-endian), ppc64el, mips64el, riscv64, armhf, armel and
# mipsel, with its tests under qemu (riscv64's and armel's differential
# check reads the x86_64 preset's cdiv, built before them). All must give
# identical bits and flags. Then the Debian packages of every architecture,
# built and checked as a user gets them (package-test.sh).
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."

status=0
for preset in i686 x86_64 portable aarch64 s390x ppc64el mips64el riscv64 armhf armel mipsel; do
  echo "== $preset"
  cmake --preset "$preset" -DBUILD_TESTING=ON >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
echo "== Debian packages"
sh "$here/package-test.sh" || status=1
exit $status
