#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# No double operation of the fast path overflows: in the real double format
# (float<ieee_64>, subnormals included), operands in [2^LOW, 2^HIGH], every
# result of evaluate and decided (src/fast/fast.h) stays below 2^1000 in
# magnitude, in each rounding mode. (coq/Magnitudes.v shows the other end:
# none is tiny.) The divisor's parts are taken positive, as only their
# squares enter D; the order of the numerator's products does not matter
# to a magnitude. The range_a0 and range_b0 scripts take a dividend part
# exactly zero, the other in range (src/fast/beyond.h): its product, and
# with a zero T the bound's first term, are then zeros.
# Usage: range.sh OUTDIR LOW HIGH kWithR kPart [MODES]
set -eu
out=$1 low=$2 high=$3 kW=$4 kP=$5 modes=${6:-ne up dn zr}
mkdir -p "$out"
for mode in $modes; do
for zero in "" a b; do
  case $zero in
    a) ab="a = 0; b = o(b_);" hyp="|b| in [1b$low, 1b$high]" name=range_a0_$mode;;
    b) ab="a = o(a_); b = 0;" hyp="|a| in [1b$low, 1b$high]" name=range_b0_$mode;;
    *) ab="a = o(a_); b = o(b_);" hyp="|a| in [1b$low, 1b$high] /\\ |b| in [1b$low, 1b$high]" name=range_$mode;;
  esac
  cat > "$out/$name.g" <<EOG
@o = float<ieee_64, $mode>;
$ab large = o(l_); small = o(s_);
ps o= large * large; qs o= small * small;
eps = o(large * large - ps); eqs = o(small * small - qs);
sD o= ps + qs; z o= sD - ps; t o= qs - z; w o= eps + eqs; Dlo o= t + w;
ri o= 1 / sD;
p o= a * large; q o= b * small;
ep = o(a * large - p); eq = o(b * small - q);
ns o= p + q; qp o= ns - p; pp o= ns - qp;
t1 o= p - pp; t2 o= q - qp; tt o= t1 + t2; w2 o= ep + eq; nlo o= tt + w2;
qq o= ns * ri;
r1 = o(ns - qq * sD); r2 o= r1 + nlo; res = o(r2 - qq * Dlo); lo o= res * ri;
wr o= $kW * ri; kq o= $kP * |qq|;
Bc = o(|p| * wr + kq);
e1 o= lo - Bc; e2 o= lo + Bc;
below o= qq + e1; above o= qq + e2;
{ $hyp
  /\\ large in [1b$low, 1b$high] /\\ small in [1b$low, 1b$high]
  -> |ps| <= 1b1000 /\\ |qs| <= 1b1000 /\\ |eps| <= 1b1000 /\\ |eqs| <= 1b1000
  /\\ |sD| <= 1b1000 /\\ |z| <= 1b1000 /\\ |t| <= 1b1000 /\\ |w| <= 1b1000 /\\ |Dlo| <= 1b1000
  /\\ |ri| <= 1b1000 /\\ |p| <= 1b1000 /\\ |q| <= 1b1000 /\\ |ep| <= 1b1000 /\\ |eq| <= 1b1000
  /\\ |ns| <= 1b1000 /\\ |qp| <= 1b1000 /\\ |pp| <= 1b1000 /\\ |t1| <= 1b1000 /\\ |t2| <= 1b1000
  /\\ |tt| <= 1b1000 /\\ |w2| <= 1b1000 /\\ |nlo| <= 1b1000 /\\ |qq| <= 1b1000
  /\\ |r1| <= 1b1000 /\\ |r2| <= 1b1000 /\\ |res| <= 1b1000 /\\ |lo| <= 1b1000
  /\\ |wr| <= 1b1000 /\\ |kq| <= 1b1000 /\\ |Bc| <= 1b1000
  /\\ |e1| <= 1b1000 /\\ |e2| <= 1b1000 /\\ |below| <= 1b1000 /\\ |above| <= 1b1000 }
EOG
done
done
