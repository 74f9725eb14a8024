#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The divisor's ordered sum D = large^2 + small^2 (sum in src/fast/fast.h,
# operation for operation) with its products' errors: per rounding mode,
# the pair within KE D of D and its low part within KL D.
#
# Normalized: the larger square's double p in [1, 4] (the pair scales with
# the squares: coq/Cases.v). 0 <= q <= p is monotonic rounding of small^2 <=
# large^2, and p <= s <= 2p monotonic rounding of p <= p + q <= 2p, p and
# 2p doubles (coq/Sums.v: squares_ordered, case_Ia).
# Usage: divisor.sh OUTDIR KE KL
set -eu
out=$1 KE=$2 KL=$3
mkdir -p "$out"
for mode in ne up dn zr; do
  cat > "$out/d_$mode.g" <<EOG
#@-Eprecision=100
# rounding $mode
@o = float<53, $mode>;
p = o(P1); q = o(P2);          # P1 = large^2, P2 = small^2
ep = P1 - p; eq = P2 - q;      # fma(large, large, -p), exact (Products.v)
s o= p + q;
z o= s - p;
t o= q - z;
w o= ep + eq;
Dlo o= t + w;
D = P1 + P2;
ED = (s + Dlo) - D;
{ p in [1, 4] /\\ q / p in [0, 1] /\\ s -/ p in [0, 1] /\\ P1 >= 0 /\\ P2 >= 0
  -> z - (s - p) in [0, 0] /\\ |ED / D| <= $KE /\\ |Dlo / D| <= $KL }
ED -> (Dlo - (t + w)) + (t - (q - z)) + (w - (ep + eq)) + - (z - (s - p));
q - z -> ((p + q) - s) - (z - (s - p));
q -> p * (q / p) { p <> 0 };
\$ p in 4;
\$ q / p in 4;
EOG
done
