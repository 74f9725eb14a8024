#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Installs the build into a fresh prefix and builds the consumers against
# it (consumers.sh); the installed cdiv runs and knows its version.
# usage: run.sh BUILD_DIR SOURCE_DIR WORK_DIR VERSION LIBDIR -m32|-m64
#   (LIBDIR: the build's library directory below the prefix)
set -eu
build=$1 source=$2 work=$3 version=$4 libdir=$5 bits=$6
prefix=$work/prefix
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

sh "$source/tests/package/consumers.sh" "$prefix" "$libdir" "$source" "$work" "$version" "$bits"

"$prefix/bin/cdiv" 1 2 3 4 | grep -q '^real   0.44 ' || { echo "FAIL: installed cdiv"; exit 1; }
[ "$("$prefix/bin/cdiv" --version)" = "cdiv (divdc3) $version" ] || { echo "FAIL: cdiv --version"; exit 1; }
echo "package checks passed"
