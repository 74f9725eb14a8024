#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# A numerator's sum in either order (any_order_sum in src/fast/fast.h, operation
# for operation) with its products' errors: per rounding mode and per case
# of the ratio of the two rounded products p and q, the pair is within
# KE (|P1| + |P2|) of the exact sum and its low part within KL of it.
#
# Normalized: the larger of |p|, |q| in [1, 2] and positive. Scaling both
# products by a power of two scales the pair, and negating both negates it
# under the opposite mode (up and down change places): with all four modes
# proved, these cases cover every pair of products (coq/Cases.v; the
# unbounded format is right for them by coq/Range.v and coq/Magnitudes.v).
#
# Each case's hypothesis on a rounded value (that ns, or qp, lies between
# two doubles) is monotonic rounding applied to the case's own bounds: the
# lemmas of coq/Sums.v, named beside it. Gappa then proves the Sterbenz steps
# itself.
# Usage: numerator.sh OUTDIR KE KL
set -eu
out=$1 KE=$2 KL=$3
mkdir -p "$out"
for mode in ne up dn zr; do
  for case in Ia Ib Ic IIa IIb IIc; do
    case $case in
      II*) big=q small=p;;
      I*) big=p small=q;;
    esac
    case $case in
      Ia) hyp="q / p in [0, 1] /\\ ns -/ p in [0, 1]"
          why="p <= p + q <= 2p, so p <= ns <= 2p (Sums.v: case_Ia)";;
      Ib) hyp="q / p in [-1b-1, 0] /\\ ns -/ p in [-1b-1, 0]"
          why="p/2 <= p + q <= p, so p/2 <= ns <= p (Sums.v: case_Ib)";;
      Ic) hyp="q / p in [-1, -1b-1] /\\ p -/ -q in [0, 1]"
          why="the case itself: -q <= p <= -2q";;
      IIa) hyp="p / q in [0, 1] /\\ ns -/ qp in [0, 1]"
           why="2p <= p + q, so 2p <= ns and ns/2 <= qp <= ns (Sums.v: case_IIa)";;
      IIb) hyp="p / q in [-1b-1, 0] /\\ ns -/ qp in [-1b-1, 0]"
           why="-p <= p + q, so -p <= ns and ns <= qp <= 2ns (Sums.v: case_IIb)";;
      IIc) hyp="p / q in [-1, -1b-1] /\\ q -/ -p in [0, 1]"
           why="the case itself: -p <= q <= -2p";;
    esac
    taken=""
    case $case in
      Ia|Ib) goal="qp - (ns - p) in [0, 0] /\\ (ns - qp = p ->";;
      IIa|IIb) goal="pp - (ns - qp) in [0, 0] /\\ (";;
      # the exact steps proved by the case's *_exact.g, taken here
      Ic|IIc) taken=" /\\ ns - p = q /\\ ns - q = p /\\ ns - qp = p"
              goal="pp - p in [0, 0] /\\ (";;
    esac
    cat > "$out/n_${case}_$mode.g" <<EOF
#@-Eprecision=100
# case $case, rounding $mode
@o = float<53, $mode>;
p = o(P1); q = o(P2);          # P1, P2 the exact products
ep = P1 - p; eq = P2 - q;      # fma(a, c, -p), exact (Products.v)
ns o= p + q;
qp o= ns - p;                  # q_part
pp o= ns - qp;                 # p_part
t1 o= p - pp;
t2 o= q - qp;
tt o= t1 + t2;
w o= ep + eq;
nlo o= tt + w;
En = (ns + nlo) - (P1 + P2);
S = |P1| + |P2|;
# $why
{ $big in [1, 2] /\\ $hyp$taken
  -> $goal |En / S| <= $KE /\\ |nlo / S| <= $KL) }
En -> (nlo - (tt + w)) + (tt - (t1 + t2)) + (t1 - (p - pp)) + (t2 - (q - qp)) + (w - (ep + eq)) + (ns - pp - qp);
q - qp -> -(ns - (p + q)) - (qp - (ns - p));
p - pp -> (qp - (ns - p)) - (pp - (ns - qp));
ns - pp - qp -> -(pp - (ns - qp));
t1 + t2 -> ((p + q) - ns) + (t1 - (p - pp)) + (t2 - (q - qp)) + (ns - pp - qp);
$small -> $big * ($small / $big) { $big <> 0 };
EOF
    case $case in
      Ic) echo "p + q -> p - -q;" >> "$out/n_${case}_$mode.g";;
      IIc) echo "p + q -> q - -p;" >> "$out/n_${case}_$mode.g";;
    esac
    printf '$ %s in 4;\n$ %s / %s in 4;\n' $big $small $big >> "$out/n_${case}_$mode.g"
    case $case in Ic|IIc)
      # the products of opposite signs within a factor two: s = p + q
      # exactly (Sterbenz), so q_part = q
      cat > "$out/n_${case}_${mode}_exact.g" <<EOF
#@-Eprecision=100
@o = float<53, $mode>;
p = o(P1); q = o(P2);
ns o= p + q;
qp o= ns - p;
{ $big in [1, 2] /\\ $hyp
  -> ns - (p + q) in [0, 0] /\\ (ns - p = q -> qp - q in [0, 0]) }
EOF
      case $case in
        Ic) echo "p + q -> p - -q;" >> "$out/n_${case}_${mode}_exact.g";;
        IIc) echo "p + q -> q - -p;" >> "$out/n_${case}_${mode}_exact.g";;
      esac;;
    esac
  done
done
