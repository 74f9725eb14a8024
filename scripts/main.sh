#!/bin/sh
# Builds the routine's i686 object and archive, and shows what they hold.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."

cmake --preset i686 >/dev/null
cmake --build --preset i686 --target divdc3_o divdc3

object=build/i686/divdc3.o
echo
echo "== $object"
readelf -h "$object" | grep -E 'Class|Type|Machine'
echo
echo "== its global symbols (defined and referenced)"
readelf -sW "$object" | awk 'NR > 3 && $5 == "GLOBAL" {print "  " $4, $6, ($7 == "UND" ? "undefined" : "defined"), $8}'
echo
echo "== __divdc3 (the recovery stage lies out of line, in .text.unlikely)"
objdump -d --no-show-raw-insn "$object" | awk '/^[0-9a-f]+ <__divdc3>:/ {on=1} /^$/ {on=0} on'
echo
echo "== build/i686/libdivdc3.a holds"
ar tv build/i686/libdivdc3.a
