#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The quotient of the two pairs with its residual's correction (divided in
# src/fast/fast.h, operation for operation) and the bound as evaluate computes
# it, per rounding mode. The pairs enter through what numerator.sh and
# divisor.sh prove (KN, KNL, KD, KDL), the same numbers check.sh gives them.
#   q_*   v = hi + lo within KQ S/D of x = n/D, |lo| <= KLO S/D
#   q0_*  the same where the numerator's high part is zero
#   b_*   fma(|T|, kWithR ri, kPart |q|) within KB, relatively, of
#         kWithR T/D + kPart |q|
#   b0_*  the same with T = 0 (a zero dividend part where r enters,
#         src/fast/beyond.h): the bound is kPart |q| rounded, within KB of
#         it; normalized on q, |q| in [1, 2] (coq/Cases.v's bound_scaled
#         with T = 0 scales q alone)
# Normalized: S = |P1| + |P2| in [1, 2], D in [1, 4] for q_*; T in [1, 2]
# and D in [1, 4] for b_*, where the operands' range keeps |q| below
# 2^QMAX (the quotient scales with the numerator's pair and inversely
# with the divisor's, the bound with T over D: coq/Cases.v).
# Usage: quotient.sh OUTDIR KQ KLO KB KN KNL KD KDL kWithR kPart QMAX [MODES [b|q]]
#   b: the b_* scripts alone (the constants as the code scales them to
#   nearest, where the q_* scripts are those of every mode); q: the q_*
#   scripts alone (the second decider's quotient of two exact pairs,
#   src/fast/replay.h: KN = KD = 0).
set -eu
out=$1 KQ=$2 KLO=$3 KB=$4 KN=$5 KNL=$6 KD=$7 KDL=$8 kW=$9 kP=${10} QMAX=${11}
modes=${12:-ne up dn zr} only=${13:-}
mkdir -p "$out"
for mode in $modes; do
  for nz in q q0; do
    [ "$only" != b ] || continue
    if [ $nz = q ]; then high="ns <> 0"; else high="ns in [0, 0]"; fi
    {
    cat <<EOG
#@-Eprecision=100
# rounding $mode, the numerator's high part $( [ $nz = q ] && echo nonzero || echo zero)
@o = float<53, $mode>;
ns = o(ns_); nlo = o(nlo_); sD = o(sD_); Dlo = o(Dlo_);   # the two pairs
ri o= 1 / sD;
qq o= ns * ri;                 # q
r1 = o(ns - qq * sD);          # fma(-q, den.hi, n.hi)
r2 o= r1 + nlo;
res = o(r2 - qq * Dlo);        # fma(-q, den.lo, ...)
lo o= res * ri;
N_ = ns + nlo; D_ = sD + Dlo;  # the pairs' values; n, D the exact ones
rho = N_ - qq * D_;
G = (qq + lo - n / D) * D / S;
th = (D_ - D) / D;
{ S in [1, 2] /\\ D in [1, 4] /\\ |n / S| <= 1 /\\ $high
  /\\ |(N_ - n) / S| <= $KN /\\ |nlo / S| <= $KNL /\\ |th| <= $KD /\\ |Dlo / D| <= $KDL
  -> |G| <= $KQ /\\ |lo * D / S| <= $KLO }
G -> (lo - res * ri) * D / S + (res - (r2 - qq * Dlo)) * ri * D / S + (r2 - (r1 + nlo)) * ri * D / S
     + (r1 - (ns - qq * sD)) * ri * D / S + rho * (ri - 1 / D_) * D / S
     + ((N_ - n) / S) * (D / D_) - (n / S) * ((D_ - D) / D_)  { D_ <> 0, S <> 0, D <> 0 };
lo * D / S -> (lo - res * ri) * D / S + (res - rho) * ri * D / S + (rho / S) * (ri * D) { S <> 0 };
res - rho -> (res - (r2 - qq * Dlo)) + (r2 - (r1 + nlo)) + (r1 - (ns - qq * sD));
ns -> n + (N_ - n) - nlo;
sD -> D + (D_ - D) - Dlo;
D / D_ -> 1 / (1 + th) { D <> 0 };
(D_ - D) / D_ -> th / (1 + th) { D <> 0 };
ri * D -> (ri * sD) * (D / sD) { sD <> 0 };
D / sD -> 1 / (1 + th - Dlo / D) { D <> 0 };
ri * sD -> 1 + (ri - 1 / sD) / (1 / sD) { sD <> 0 };
rho -> (ns - qq * sD) + nlo - qq * Dlo;
qq * Dlo -> (ns - (ns - qq * sD)) * (Dlo / D) * (D / sD) { sD <> 0, D <> 0 };
rho * (ri - 1 / D_) * D / S -> (rho / S) * ((ri - 1 / D_) * D) { S <> 0 };
(ri - 1 / D_) * D -> ((ri - 1 / sD) / (1 / sD)) * (D / sD) + (Dlo / D) * (D / sD) * (D / D_) { sD <> 0, D_ <> 0, D <> 0 };
EOG
    [ $nz = q ] && echo "ns - qq * sD -> -ns * ((ri - 1 / sD) / (1 / sD)) - ns * ((qq - ns * ri) / (ns * ri)) * (ri * sD) { sD <> 0, ns <> 0, ri <> 0 };"
    printf '$ S in 4;\n$ D in 4;\n'
    } > "$out/${nz}_$mode.g"
  done
  [ "$only" != q ] || continue
  cat > "$out/b_$mode.g" <<EOG
#@-Eprecision=100
# rounding $mode
@o = float<53, $mode>;
sD = o(sD_); Dlo = o(Dlo_); qq = o(qq_);
kW = $kW; kP = $kP;            # kWithR, kPart, from src/fast/fast.h
ri o= 1 / sD;
Tp = o(T);                     # the rounded product whose magnitude is taken
wr o= kW * ri;                 # with_r
kq o= kP * |qq|;
Bc = o(Tp * wr + kq);          # the fma
Bx = T * (kW * (1 / D)) + kP * |qq|;
th = (sD + Dlo - D) / D;
{ D in [1, 4] /\\ T in [1, 2] /\\ |qq| <= 1b$QMAX /\\ |th| <= $KD /\\ |Dlo / D| <= $KDL
  -> Bc -/ Bx in [-$KB, $KB] }
Tp * wr ~ T * (kW * (1 / D));
Tp * wr + kq ~ Bx;
(sD - D) / D -> th - Dlo / D { D <> 0 };
EOG
  cat > "$out/b0_$mode.g" <<EOG
#@-Eprecision=100
# rounding $mode, T = 0
@o = float<53, $mode>;
sD = o(sD_); Dlo = o(Dlo_); qq = o(qq_);
kW = $kW; kP = $kP;            # kWithR, kPart, from src/fast/fast.h
ri o= 1 / sD;
Tp = 0;                        # the product r enters, exactly zero
wr o= kW * ri;
kq o= kP * |qq|;
Bc = o(Tp * wr + kq);
Bx = kP * |qq|;
th = (sD + Dlo - D) / D;
{ D in [1, 4] /\\ |qq| in [1, 2] /\\ |th| <= $KD /\\ |Dlo / D| <= $KDL
  -> Bc -/ Bx in [-$KB, $KB] }
Tp * wr + kq -> kq;
EOG
done
