#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The version is written once, in CMakeLists.txt's project() call; every
# place that states it must agree: debian/changelog's latest entry,
# CHANGELOG.md's latest heading, cdiv --version, the header's macros, the
# CMake package, the pkg-config file and the manual page.
# usage: version_test.sh VERSION SOURCE_DIR BUILD_DIR CDIV WORK_DIR
set -eu
version=$1 source=$2 build=$3 cdiv=$4 work=$5
mkdir -p "$work"
cd "$work"

major=${version%%.*} rest=${version#*.}
minor=${rest%%.*} patch=${rest#*.}

# Each place, as a reader or a tool finds the version there.
debian=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)
# Changes not yet released gather under "## Unreleased", which names no version.
changelog=$(sed -n 's/^## \([^ ]*\).*/\1/p' "$source/CHANGELOG.md" | grep -vx Unreleased | head -n 1)
tool=$("$cdiv" --version | sed -n 's/^cdiv (divdc3) //p')
printf '#include "divdc3_version.h"\nDIVDC3_VERSION\nDIVDC3_VERSION_MAJOR DIVDC3_VERSION_MINOR DIVDC3_VERSION_PATCH\n' > macros.c
cpp -P -I"$build/include" macros.c | grep . > macros.txt
header=$(sed -n '1s/"//gp' macros.txt)
parts=$(sed -n '2s/ /./gp' macros.txt)
printf '#include "divdc3_version.h"\n#if DIVDC3_VERSION_NUMBER != %d\n#error\n#endif\n' \
  $((10000 * major + 100 * minor + patch)) > number.c
number=$version
cpp -P -I"$build/include" number.c > /dev/null 2>&1 || number="not $((10000 * major + 100 * minor + patch))"
printf 'include(%s/divdc3ConfigVersion.cmake)\nmessage("${PACKAGE_VERSION}")\n' "$build" > version.cmake
package=$(cmake -P version.cmake 2>&1)
pc=$(PKG_CONFIG_PATH=$build pkg-config --modversion divdc3)
manual=$(sed -n 's/^\.TH .* "divdc3 \([^"]*\)".*/\1/p' "$build/cdiv.1")

status=0
for place in "debian/changelog|$debian" "CHANGELOG.md|$changelog" "cdiv --version|$tool" \
    "DIVDC3_VERSION|$header" "DIVDC3_VERSION_MAJOR.MINOR.PATCH|$parts" \
    "DIVDC3_VERSION_NUMBER|$number" "divdc3ConfigVersion.cmake|$package" \
    "divdc3.pc|$pc" "cdiv.1|$manual"; do
  name=${place%%|*} found=${place#*|}
  if [ "$found" != "$version" ]; then
    echo "FAIL: $name says ${found:-nothing}, the project $version"
    status=1
  fi
done
[ $status = 0 ] && echo "every place says $version"
exit $status
