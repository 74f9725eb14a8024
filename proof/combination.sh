#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The combination's arithmetic: with the lemmas' constants, the bound as
# computed covers |X - v| and the rounding of each end's first addition,
# coefficient by coefficient in T/D and |q|, by the chain of inequalities
# that coq/Combination.v proves (constants.sh's Coq file checks the same
# numbers again):
#   |X - x| <= A T/D + B |x|       x87.sh (with the numerator zero, E1 T/D)
#   |v - x| <= KQ S/D, |lo| <= KLO S/D, S/D <= |x| + 2 T/D     quotient.sh
#   so |x| <= (|q| + 2c T/D) / (1 - c), c = KLO + KQ
#   each end's first addition rounds by at most e (|lo| + B)
#   B >= (1 - KB)(kWithR T/D + kPart |q|)                       quotient.sh
# Usage: combination.sh OUTFILE u e E1 A B KQ KLO KB kWithR kPart
set -eu
out=$1
mkdir -p "$(dirname "$out")"
cat > "$out" <<EOG
#@-Eprecision=200
u = $2; e = $3;
E1 = $4; A = $5; B = $6; KQ = $7; KLO = $8; KB = $9;
kW = ${10}; kP = ${11};
c = KLO + KQ;
g = B + KQ + e * KLO;
needT = A + 2 * KQ + 2 * e * KLO + 2 * c * g / (1 - c);
needQ = g / (1 - c);
have = (1 - e) * (1 - KB);
{ (A - E1) / u >= 0 /\\ (have * kW - needT) / u >= 0 /\\ (have * kP - needQ) / u >= 0
  /\\ (have * kW - needT) / u in ? /\\ (have * kP - needQ) / u in ? }
EOG
