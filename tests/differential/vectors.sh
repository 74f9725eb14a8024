#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The differential check of a target without the exact model: the target's
# vectors program writes the operand lines, the host's cdiv (the project's
# x87 object, of the x86_64 preset) answers them, and the target's program
# holds the routine to the answers (VERB check), or to the nearest answers'
# bits alone where the platform keeps no rounding mode and no flag (VERB
# nearest-bits: armel without a VFP).
# usage: vectors.sh VECTORS HOST_CDIV CASES VERB EMULATOR...
set -eu
vectors=$1 cdiv=$2 cases=$3 verb=$4
shift 4
if [ ! -x "$cdiv" ]; then
  echo "FAIL: no host cdiv at $cdiv to compute the expected results:" \
    "build the x86_64 preset first (cmake --preset x86_64 && cmake --build --preset x86_64)" >&2
  exit 1
fi
seed=$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')
echo "vectors: seed $seed, the grid and $cases generated cases, answered by $cdiv"
"$@" "$vectors" operands --cases "$cases" --seed "$seed" | "$cdiv" --batch |
  "$@" "$vectors" "$verb" --cases "$cases" --seed "$seed"
