#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The x87's side of the bound: its nine operations (src/quotient.h, both
# branches, in its order) in the real 80-bit format, over the operands'
# real range, for each rounding mode given, each branch (c: |c| >= |d|,
# dividing by c; d: |d| > |c|) and each part (x, y).
#
# The T/D term is tractable as two relative errors: e1 = (Tt - t)/t, r's
# error carried through T/D (t = F r / den, with its sign, |t| = T/D), and
# e2 = (X - Y)/Y, X against Y = M/den, M the numerator before its rounding:
# N's rounding, DEN's error and X's own. Then
# X - x = e2 x + sg e1 (1 + e2) t (ident_*), as x87_error in
# coq/Combination.v takes it. For each mode, part and branch:
#   *_all    |R/r - 1| <= U (the four pieces below cover it), |e1| <= E1
#   *_zero   a numerator below 2^-400 is zero, and so is X (e2 then undefined)
#   *_p1..4  the numerator nonzero, R/r - 1 in one quarter of [-U, U]:
#            |e1| (1 + e2) <= A and |e2| <= B. Unsplit, Gappa reaches
#            2u + 10u^2 for A, not 2u + 9u^2: r's error enters both the
#            numerator and DEN, and only the split lets it see them move
#            together.
#   ident_*  the field identities above, mode-independent
# and, for a dividend part exactly zero (the other in range, beyond.h), each
# part's scripts with a0 or b0 in their names:
#   *_t0     the zero is the part that r enters (T = 0): FR is zero, N the
#            other dividend part exactly, Y the exact part, and |e2| <= B
#            (e1 has no meaning there, and its term is zero)
#   *_all, *_p1..4  the zero is the added part: M = +-FR, at least 2^-400
#            in magnitude (proved in *_all, taken in the pieces), and the
#            same goals as above
# Usage: x87.sh OUTDIR "MODES" E1 A B LOW HIGH [ident]
#   E1, A, B Gappa numbers; the operands' magnitudes in [2^LOW, 2^HIGH].
set -eu
out=$1 modes=$2 E1=$3 A=$4 B=$5 low=$6 high=$7 ident=${8:-}
range="[1b$low, 1b$high]"
mkdir -p "$out"
for branch in c d; do
  if [ $branch = c ]; then L=c S=d; else L=d S=c; fi
  for part in x y; do
    # F R is the product that r enters, M the numerator before its
    # rounding, n its exact value; Y - x = sg (Tt - t).
    case $branch$part in
      cx) F=b M="FR + a" n="b * r0 + a" flip=-;;
      cy) F=a M="b - FR" n="b - a * r0" flip=+;;
      dx) F=a M="FR + b" n="a * r0 + b" flip=-;;
      dy) F=b M="FR - a" n="b * r0 - a" flip=-;;
    esac
    # defs MODE [ZERO]: ZERO the dividend part that is exactly zero
    defs() {
      if [ "${2:-}" = a ]; then ab="a = 0; b = dbl(b_);" hyp="|b| in $range"
      elif [ "${2:-}" = b ]; then ab="a = dbl(a_); b = 0;" hyp="|a| in $range"
      else ab="a = dbl(a_); b = dbl(b_);" hyp="|a| in $range /\\ |b| in $range"; fi
      cat <<EOF
@x87 = float<x86_80, $1>;
@dbl = float<ieee_64, ne>;   # only says that the operands are doubles
$ab c = dbl(c_); d = dbl(d_);
r0 = $S / $L;
# src/quotient.h, the branch dividing by $L, operation for operation
R x87= $S / $L;
P x87= $S * R;
DEN x87= P + $L;
FR x87= $F * R;
N x87= $M;
X x87= N / DEN;              # the part before its store
M = $M;
den0 = $S * r0 + $L;           # D / $L
t = $F * r0 / den0;            # $F$S / D
Tt = FR / den0;
Y = M / den0;
xe = ($n) / den0;             # the exact part
e1 = (Tt - t) / t;
e2 = (X - Y) / Y;
{ $hyp /\\ |c| in $range /\\ |d| in $range
  /\\ r0 in [-1, 1]
EOF
    }
    # Each rewriting is an identity under its condition; Gappa checks it
    # and warns where it is not, which check.sh counts as a failure.
    hints() {
      echo "den0 -> $L * (r0 * r0 + 1) { $L <> 0 };"
      echo "P + $L -> den0 * (1 + ((P + $L) - den0) / den0) { den0 <> 0 };"
      [ "$1" = nonzero ] && echo "N -> M * (1 + (N - M) / M) { M <> 0 };"
      echo "$S * r0 / ($S * r0 + $L) -> 1 - 1 / (r0 * r0 + 1) { $L <> 0 };"
      echo "\$ r0 in (0);"
      echo "\$ $L in (0);"
    }
    if [ -n "$ident" ]; then
      cat > "$out/ident_$branch$part.g" <<EOF
r0 = $S / $L; den0 = $S * r0 + $L; t = $F * r0 / den0; Tt = FR / den0;
M = $M; Y = M / den0; xe = ($n) / den0;
{ |c| in $range /\\ |d| in $range /\\ r0 in [-1, 1]
  -> t - $F * $S / (c * c + d * d) in [0, 0] /\\ (Y - xe) $flip (Tt - t) in [0, 0] }
den0 -> $L * (r0 * r0 + 1) { $L <> 0 };
t - $F * $S / (c * c + d * d) -> 0 { $L <> 0, den0 <> 0 };
(Y - xe) $flip (Tt - t) -> 0 { den0 <> 0 };
\$ $L in (0);
EOF
    fi
    for mode in $modes; do
      # R's relative error: the mode's unit, halved to nearest
      if [ $mode = ne ]; then U=1b-64 H=1b-65; else U=1b-63 H=1b-64; fi
      base=$out/x87_$branch${part}_$mode
      { echo "#@-Eprecision=128"; defs $mode
        echo "  -> R -/ r0 in [-$U, $U] /\\ |e1| <= $E1 }"; hints zero; } > "${base}_all.g"
      { echo "#@-Eprecision=128"; defs $mode
        echo "  /\\ M in [-1b-400, 1b-400] -> M in [0, 0] /\\ X in [0, 0] }"; hints zero; } > "${base}_zero.g"
      i=0
      for piece in "-$U, -$H" "-$H, 0" "0, $H" "$H, $U"; do
        i=$((i + 1))
        { echo "#@-Eprecision=128"; defs $mode
          echo "  /\\ |M| >= 1b-400 /\\ R -/ r0 in [$piece]"
          echo "  -> |e1| * (1 + e2) <= $A /\\ |e2| <= $B }"; hints nonzero; } > "${base}_p$i.g"
      done
      for zero in a b; do
        zbase=$out/x87_$branch${part}_${zero}0_$mode
        if [ $zero = $F ]; then
          { echo "#@-Eprecision=128"; defs $mode $zero
            echo "  -> Y - xe in [0, 0] /\\ |e2| <= $B }"; hints nonzero; } > "${zbase}_t0.g"
          continue
        fi
        { echo "#@-Eprecision=128"; defs $mode $zero
          echo "  -> |M| >= 1b-400 /\\ R -/ r0 in [-$U, $U] /\\ |e1| <= $E1 }"; hints zero; } > "${zbase}_all.g"
        i=0
        for piece in "-$U, -$H" "-$H, 0" "0, $H" "$H, $U"; do
          i=$((i + 1))
          { echo "#@-Eprecision=128"; defs $mode $zero
            echo "  /\\ |M| >= 1b-400 /\\ R -/ r0 in [$piece]"
            echo "  -> |e1| * (1 + e2) <= $A /\\ |e2| <= $B }"; hints nonzero; } > "${zbase}_p$i.g"
        done
      done
    done
  done
done
