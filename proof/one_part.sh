#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The second decider's quotient of two doubles (divided(v2 n, v2 den, v2 ri,
# ...) in src/fast/replay.h, operation for operation), as by_one_part in
# src/fast/beyond.h takes it for a part n / l, l the nonzero divisor part:
# q1 = n / l rounded, the residual fma(-q1, l, n), exact (coq/OnePart.v),
# t = residual * ri with ri = 1 / l rounded, and eta = |t| ETA, exact.
# grid_rounded rounds q1 + t to the 64-bit grid where the ends t - eta and
# t + eta, each rounded once, round alike; that is the x87's rounding of
# n / l wherever the exact tail tau = n / l - q1 lies between the two
# rounded ends. (It is also the second decider's r, small / large.) Per rounding mode, sign of n, of l and of the residual (a
# zero residual is an exact quotient, which by_one_part takes as q1):
#   lo = t - eta rounded <= tau <= hi = t + eta rounded
#   |t / q1| <= KT, so that |t| + eta stays within the grid's reach of
#   q1's 53-bit units (check.sh checks that against grid_rounded<R>)
# Normalized: |n|, |l| in [1, 2] (the quotient scales with n and inversely
# with l: coq/OnePart.v, tail_scaled; its steps' exact results are zero or
# normal there, steps_normal, and the residual exact, residual_exact).
# Usage: one_part.sh OUTDIR ETA KT [MODES]
#   ETA a power of two as a Gappa number (1b-50), KT a Gappa number.
set -eu
out=$1 ETA=$2 KT=$3 modes=${4:-ne up dn zr}
mkdir -p "$out"
for mode in $modes; do
  for sn in p m; do
    for sl in p m; do
      for sr in p m; do
        if [ $sn = p ]; then nr="[1, 2]"; else nr="[-2, -1]"; fi
        if [ $sl = p ]; then lr="[1, 2]"; else lr="[-2, -1]"; fi
        if [ $sr = p ]; then rr="res >= 1b-2000"; else rr="res <= -1b-2000"; fi
        # eta = |t| ETA, t of the residual's sign times l's (ri has l's);
        # dividing by t < 0 turns each goal's sign
        if [ $sr = $sl ]; then abs=t below=- above=+ cmp=">= 0"
        else abs="(-t)" below=+ above=- cmp="<= 0"; fi
        cat > "$out/dq_${mode}_$sn$sl$sr.g" <<EOG
#@-Eprecision=100
# rounding $mode; n, l, the residual: $sn $sl $sr (p positive, m negative)
@o = float<53, $mode>;
n = o(n_); l = o(l_);
q1 o= n / l;
res = n - q1 * l;              # fma(-q1, l, n), exact
ri o= 1 / l;
t o= res * ri;
eta = $abs * $ETA;           # magnitude(t) * ETA, exact
lo o= t - eta;
hi o= t + eta;
tau = n / l - q1;              # the exact tail
{ n in $nr /\\ l in $lr /\\ $rr
  -> (tau - lo) / t $cmp /\\ (hi - tau) / t $cmp /\\ |t / q1| <= $KT }
tau -> res / l { l <> 0 };
(t - tau) / tau -> (t - res * ri) / (res * ri) * (ri * l) + (ri * l - 1) { res <> 0, l <> 0 };
ri * l - 1 -> (ri - 1 / l) / (1 / l) { l <> 0 };
(tau - lo) / t -> 1 / (1 + (t - tau) / tau) - (1 + (lo - (t - eta)) / (t - eta)) * (1 $below $ETA)
  { t <> 0, tau <> 0, t - eta <> 0 };
(hi - tau) / t -> (1 + (hi - (t + eta)) / (t + eta)) * (1 $above $ETA) - 1 / (1 + (t - tau) / tau)
  { t <> 0, tau <> 0, t + eta <> 0 };
EOG
      done
    done
  done
done
