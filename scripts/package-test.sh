#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds the Debian packages of every architecture with scripts/package.sh
# and checks them as a user gets them (tests/debian/run.sh), in
# build/package-test/; the last step of scripts/test.sh, and a run of its
# own for whoever changes the packaging alone.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."
# The musl build's check of the i386 package holds it to the exact model's
# answers, which the i686 preset's answers program writes.
cmake --preset i686 -DBUILD_TESTING=ON >/dev/null
cmake --build --preset i686 --target answers >/dev/null
exec sh tests/debian/run.sh "$PWD" "$PWD/build/package-test" "$(dpkg-parsechangelog -S Version)"
