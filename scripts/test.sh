#!/bin/sh
# Builds both presets and runs every test: the i686 target and the x86_64
# build of the same routine, which must give identical bits and flags.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."

status=0
for preset in i686 x86_64; do
  echo "== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" || status=1
done
exit $status
