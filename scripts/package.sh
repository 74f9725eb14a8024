#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds the i386 Debian packages (libdivdc3-dev, cdiv) and the source
# tarball into build/deb/packages/, or into the build directory given.
# usage: sh scripts/package.sh [BUILD_DIR]
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."

build=${1:-build/deb}
cmake --preset deb -B "$build" >/dev/null
cmake --build "$build" -j 8
cd "$build"
cpack -G DEB
cpack --config CPackSourceConfig.cmake
