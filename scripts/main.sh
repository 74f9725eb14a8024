#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds the routine's i686 objects, their archives and the cdiv tool, shows
# what each object holds, and runs cdiv on a few telling quotients, one of them step
# by step and one against the exact quotient.
set -eu
# Only what this job needs is installed: no test libraries, so the build
# configures no tests (scripts/test.sh installs the rest and turns them on).
deps=main
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."

cmake --preset i686 -DBUILD_TESTING=OFF >/dev/null
cmake --build --preset i686 --target divdc3_o divdc3 divdc3_plain_o divdc3_plain divdc3_plain_sse2_o divdc3_plain_sse2 cdiv

# The default object, whose __divdc3 is an indirect function (glibc), and
# the plain ones beside it (every loader).
for object in build/i686/divdc3.o build/i686/divdc3-plain.o build/i686/divdc3-plain-sse2.o; do
  echo
  echo "== $object: $(readelf -h "$object" | awk -F: '/Class|Machine/ {gsub(/^ +/, "", $2); printf "%s ", $2}')"
  readelf -sW "$object" | awk 'NR > 3 && $5 == "GLOBAL" {print "  " $4, $6, ($7 == "UND" ? "undefined" : "defined"), $8}'
done

cdiv=build/i686/cdiv
echo
echo "== a plain quotient"
$cdiv 1 2 3 4
echo
echo "== intermediates beyond double range: b*r + a is 3e308, exact in the extended format"
$cdiv 1.5e308 1.5e308 2 2
echo
echo "== nonzero over zero: the infinity takes c's sign"
$cdiv 1 1 -0 0
echo
echo "== z/z rounding down: 1 - 1 is -0, step by step"
$cdiv --explain --rounding down 1 1 1 1
echo
echo "== against the exact quotient"
$cdiv --exact 1 2 3 4
