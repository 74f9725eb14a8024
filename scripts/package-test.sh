#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds the Debian packages of every architecture with scripts/package.sh
# and checks them as a user gets them (tests/debian/run.sh), in
# build/package-test/. A run of its own beside scripts/test.sh: the
# packages of four architectures and the source package's rebuild with its
# tests take longer than the test run can spare.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."
exec sh tests/debian/run.sh "$PWD" "$PWD/build/package-test" "$(dpkg-parsechangelog -S Version)"
