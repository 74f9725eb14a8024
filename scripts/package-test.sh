#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds the Debian packages of every architecture with scripts/package.sh
# and checks them as a user gets them (tests/debian/run.sh), in
# build/package-test/; the last step of scripts/test.sh, and a run of its
# own for whoever changes the packaging alone.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."
exec sh tests/debian/run.sh "$PWD" "$PWD/build/package-test" "$(dpkg-parsechangelog -S Version)"
