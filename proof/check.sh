#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Proves the fast path's bound (src/fast/fast.h) by machine: generates every
# Gappa script from the generators here, with the code's own constants read
# from src/fast/fast.h (and replay.h and beyond.h beside it), runs Gappa on
# each, and compiles the Coq lemmas (coq/).
# Fails on any goal unproved and on any Gappa warning: Gappa exits 0 when a
# rewriting hint is no identity, and only warns.
#
#   check.sh [--jobs N] [--source FAST_H] [--out DIR] [--halved]
#
# --halved runs, instead, each constant of the proof halved in turn, and
# fails unless every one of them makes some script fail: the proof rests on
# each (slow, minutes: a failing Gappa script bisects until it gives up, or
# for a minute at most there, when it counts as unproved); and Scaling.v
# with the range of biased exponents it takes from beyond.h widened at
# either end, to the edge of double's normal range, must fail to compile.
# Needs gappa (Debian gappa 1.4), coqc, Flocq and Interval (coq,
# libcoq-flocq, libcoq-interval).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
jobs=2 source=$here/../src/fast/fast.h out="" halved=""
while [ $# -gt 0 ]; do
  case $1 in
    --jobs) jobs=$2; shift 2;;
    --source) source=$2; shift 2;;
    --out) out=$2; shift 2;;
    --halved) halved=1; shift;;
    *) echo "usage: check.sh [--jobs N] [--source FAST_H] [--out DIR] [--halved]" >&2; exit 2;;
  esac
done
for tool in gappa coqc bc; do
  command -v $tool >/dev/null || { echo "check.sh: no $tool (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
if [ -z "$out" ]; then
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
mkdir -p "$out"

# The code's constants, each read where the code defines it.
read_constant() {
  value=$(sed -n "s/.*constexpr $1 .*\\<$2 = \\([^,;]*\\)[,;].*/\\1/p" "$source")
  if ! printf '%s\n' "$value" | grep -Eqx -e "$3"; then
    echo "check.sh: no $2 in $source (found '$value')" >&2
    exit 1
  fi
  printf '%s\n' "$value"
}
hex='0x[0-9a-fA-F]+(\.[0-9a-fA-F]*)?p-?[0-9]+'
# A number halved: a Gappa number's exponent, or a hex float's, less one.
half() {
  case $1 in
    *b*) echo "${1%b*}b$((${1#*b} - 1))";;
    *p*) echo "${1%p*}p$((${1#*p} - 1))";;
  esac
}
kWithR=$(read_constant double kWithR "$hex")
kPart=$(read_constant double kPart "$hex")
# To nearest the code halves the bound (halving in src/fast/fast.h).
kWithRn=$(half "$kWithR") kPartn=$(half "$kPart")
kLowest=$(read_constant int kLowest '-?[0-9]+')
kHighest=$(read_constant int kHighest '-?[0-9]+')
# The operands' magnitudes lie in [2^kLowest, 2^(kHighest + 1)); Gappa is
# given the closed interval.
low=$kLowest high=$((kHighest + 1))
# The Coq lemmas take the range as Double.v defines it, and kWithR and
# kPart as positive doubles of at least 2^-100, and of at least 2^-63 for
# the bound's floor (Magnitudes.v).
coq_range=$(sed -n 's/^Definition lowest : Z := \(.*\)\.$/\1/p; s/^Definition highest : Z := \(.*\)\.$/\1/p' \
  "$here/coq/Double.v" | tr '\n' ' ')
if [ "$coq_range" != "$low $high " ]; then
  echo "check.sh: coq/Double.v's range ($coq_range) is not src/fast/fast.h's ($low $high)" >&2
  exit 1
fi
for k in "$kWithR" "$kPart" "$kWithRn" "$kPartn"; do
  case $k in
    0x1*) [ "${k#*p}" -ge -63 ] && [ "${k#*p}" -lt 0 ] && continue;;
  esac
  echo "check.sh: $k is not within [2^-63, 1) as coq/Magnitudes.v takes it" >&2
  exit 1
done

# |q| in the bound's script, T and D normalized (quotient.sh): S/T is below
# 2^(1 + 2w) for w exponents of range, T/D at most 2, with room.
qmax=$((2 * (high - low) + 4))

# The proof's own constants, each written once here. u = 2^-63, the x87's
# unit in a directed mode (2^-64 to nearest); e = 2^-52, a double's.
# c1 u + c2 u^2 as a Gappa number, u = 2^-k.
units() { echo "$(echo "$1 * 2^$3 + $2" | bc)b-$((2 * $3))"; }
E1=$(units 2 1 63) A=$(units 2 8 63) B=$(units 4 16 63)      # x87.sh, all modes
E1n=$(units 2 1 64) An=$(units 2 8 64) Bn=$(units 4 16 64)   # x87.sh, its own unit to nearest
KN=7b-104 KNL=5b-53                                          # numerator.sh: 7e^2 S, 2.5e S
KD=4b-104 KDL=5b-53                                          # divisor.sh: 4e^2 D, 2.5e D
KQ=3b-99 KLO=9b-52 KB=7b-52                                  # quotient.sh: 96e^2 S/D, 9e S/D, 7e
# The second decider's quotient of two exact 64-bit values (divided in
# src/fast/replay.h), each normalised, its low part below 2^-51 of its whole
# (KRN, with room): its tail within KR |n|/D of the exact quotient's, and
# at most KRLO |n|/D (quotient.sh's q_* scripts, KN = KD = 0).
KR=1b-98 KRLO=1b-49 KRN=1b-51
# Its interval's half-width, eta = 2^-k |q1| in src/fast/replay.h, must cover
# that and the rounding of the interval's ends, within 2^-52 of t ± eta:
# KR (1 + 2^-50) + 2^-52 (KRLO + 2^-k) <= 2^-k (q1 within 3 ulps of n/D).
replay=$(dirname "$source")/replay.h
k=$(sed -n 's/.*inline v2 quotient_eta(v2 q1) { return magnitude(q1) \* 0x1p-\([0-9]*\); }.*/\1/p' "$replay")
[ -n "$k" ] || { echo "check.sh: no quotient_eta in $replay" >&2; exit 1; }
value() { echo "$1" | sed 's/b/*2^/; s/\^-\([0-9]*\)/^(-\1)/'; }
if [ "$(echo "scale=400; $(value $KR) * (1 + 2^(-50)) + 2^(-52) * ($(value $KRLO) + 2^(-$k)) <= 2^(-$k)" | bc)" != 1 ]; then
  echo "check.sh: the replay's quotient_eta, 2^-$k, does not cover KR = $KR and KRLO = $KRLO" >&2
  exit 1
fi

# The quotient of two doubles (one_part.sh): replay.h's divided(v2 n, v2
# den, v2 ri, ...), which the second decider's r takes, and its steps as
# by_one_part in beyond.h writes them again; both must be the operations
# that the scripts follow, with one eta = |t| 2^-K and one reach R
# (grid_rounded<R>). |t| <= KT |q1| (the scripts), and |q1| < 2^53 of its
# 53-bit units, so |t| + eta < KT (1 + 2^-K) 2^53 units: within the reach.
beyond=$(dirname "$source")/beyond.h
body() { sed -n "/$2/,/^}/p" "$1"; }
grid() {
  printf '%s\n' "$1" | sed -n 's/.*grid_rounded<\([0-9]*\)>(.*both(0), t, magnitude(t) \* 0x1p-\([0-9]*\), doubt).*/\1 \2/p'
}
one_replay=$(body "$replay" 'inline Exact64 divided(v2 n, v2 den, v2 ri, Doubt')
one_beyond=$(body "$beyond" '^inline Exit by_one_part(')
for step in 'const v2 q1 = n / den;' 'const v2 t = fma(-q1, den, n) \* ri;'; do
  printf '%s\n' "$one_replay" | grep -q "$step" ||
    { echo "check.sh: replay.h's divided of two doubles has no '$step'" >&2; exit 1; }
done
for step in 'const v2 q1 = n / l;' 'const v2 t = fma(-q1, l, n) \* (1 / l);'; do
  printf '%s\n' "$one_beyond" | grep -q "$step" ||
    { echo "check.sh: beyond.h's by_one_part has no '$step'" >&2; exit 1; }
done
g_replay=$(grid "$one_replay") g_beyond=$(grid "$one_beyond")
if [ -z "$g_replay" ] || [ "$g_replay" != "$g_beyond" ]; then
  echo "check.sh: the quotient of two doubles' reach and eta ('$g_replay' in replay.h, '$g_beyond' in beyond.h)" >&2
  exit 1
fi
reach=${g_replay% *} ETA1=1b-${g_replay#* } KT=1b-51
if [ "$(echo "scale=400; $(value $KT) * (1 + $(value $ETA1)) * 2^53 < $reach" | bc)" != 1 ]; then
  echo "check.sh: |t| + eta, within $KT (1 + $ETA1) |q1|, may pass the reach of $reach units" >&2
  exit 1
fi
# The biased exponents unscaled() in beyond.h accepts for a part moved
# back, [L, H], tested as (field + shift - L) > H - L: Scaling.v's.
fields=$(body "$beyond" '^inline bool unscaled(' | sed -n 's/.*> \([0-9][0-9]*\) - \([0-9][0-9]*\).*/\2 \1/p')
coq_fields=$(sed -n 's/^Definition lowest_field : Z := \(.*\)\.$/\1/p; s/^Definition highest_field : Z := \(.*\)\.$/\1/p' \
  "$here/coq/Scaling.v" | tr '\n' ' ')
if [ -z "$fields" ] || [ "$coq_fields" != "$fields " ]; then
  echo "check.sh: coq/Scaling.v's biased exponents ($coq_fields) are not unscaled()'s in beyond.h ($fields)" >&2
  exit 1
fi

# Every script, into the directory $1, with the constants as they stand.
generate() {
  d=$1
  # again here, so that --halved's kWithR or kPart halves these too
  kWithRn=$(half "$kWithR") kPartn=$(half "$kPart")
  mkdir -p "$d"
  (cd "$d" && rm -rf x87 x87_nearest numerator divisor quotient quotient_nearest range range_nearest combination coq \
    replay one_part)
  sh "$here/x87.sh" "$d/x87" "ne up dn zr" "$E1" "$A" "$B" "$low" "$high" ident
  sh "$here/x87.sh" "$d/x87_nearest" ne "$E1n" "$An" "$Bn" "$low" "$high"
  sh "$here/numerator.sh" "$d/numerator" "$KN" "$KNL"
  sh "$here/divisor.sh" "$d/divisor" "$KD" "$KDL"
  sh "$here/quotient.sh" "$d/quotient" "$KQ" "$KLO" "$KB" "$KN" "$KNL" "$KD" "$KDL" "$kWithR" "$kPart" "$qmax"
  sh "$here/range.sh" "$d/range" "$low" "$high" "$kWithR" "$kPart"
  sh "$here/combination.sh" "$d/combination/combination.g" 1b-63 1b-52 "$E1" "$A" "$B" "$KQ" "$KLO" "$KB" \
    "$kWithR" "$kPart"
  # to nearest: the x87's own unit there, the code's constants halved
  sh "$here/quotient.sh" "$d/quotient_nearest" "$KQ" "$KLO" "$KB" "$KN" "$KNL" "$KD" "$KDL" "$kWithRn" "$kPartn" \
    "$qmax" ne b
  sh "$here/range.sh" "$d/range_nearest" "$low" "$high" "$kWithRn" "$kPartn" ne
  sh "$here/quotient.sh" "$d/replay" "$KR" "$KRLO" "$KB" 0 "$KRN" 0 "$KRN" "$kWithR" "$kPart" "$qmax" \
    "ne up dn zr" q
  sh "$here/combination.sh" "$d/combination/combination_nearest.g" 1b-63 1b-52 "$E1n" "$An" "$Bn" "$KQ" "$KLO" \
    "$KB" "$kWithRn" "$kPartn"
  sh "$here/one_part.sh" "$d/one_part" "$ETA1" "$KT"
}

# Runs Gappa on the scripts named on standard input, $jobs at a time: one
# line per script, "proved", "FAILED" or "WARNED", its name and seconds.
# ($limit, where set, is each script's time limit in seconds.)
prove() {
  xargs -P "$jobs" -n 1 sh -c '
    s=$(date +%s.%N)
    if out=$(${limit:+timeout $limit} gappa "$0" 2>&1); then
      case $out in *Warning*) st=WARNED;; *) st=proved;; esac
    else
      st=FAILED
    fi
    echo "$st $0 $(echo "$(date +%s.%N) - $s" | bc)"
    [ $st = proved ] || printf "%s\n" "$out" | sed "s|^|  |" >&2'
}

if [ -n "$halved" ]; then
  # Each constant halved alone, and the scripts that prove it: some must
  # fail. To nearest the x87 set is halved in its own unit (the directed
  # constants hold there with room, its unit being half theirs).
  status=0
  export limit=60
  for name in E1 A B E1n An Bn KN KNL KD KDL KQ KLO KB kWithR kPart KR KRLO ETA1 KT; do
    eval "saved=\$$name"
    eval "$name=\$(half \"\$saved\")"
    rm -rf "$out/$name"
    generate "$out/$name"
    case $name in
      E1) set -- "x87/*_[udz][pnr]_all.g";;
      A) set -- "x87/*_[udz][pnr]_p?.g";;
      B) set -- "x87/*_[udz][pnr]_p?.g x87/*_[udz][pnr]_t0.g";;
      E1n) set -- "x87_nearest/*_all.g";;
      An) set -- "x87_nearest/*_p?.g";;
      Bn) set -- "x87_nearest/*_p?.g x87_nearest/*_t0.g";;
      KN|KNL) set -- "numerator/n_*_[nudz][epnr].g";;
      KD|KDL) set -- "divisor/*.g";;
      KQ|KLO) set -- "quotient/q*.g";;
      KB) set -- "quotient/b*.g";;
      kWithR|kPart) set -- "combination/*.g";;
      KR|KRLO) set -- "replay/q*.g";;
      ETA1|KT) set -- "one_part/*.g";;
    esac
    results=$(cd "$out/$name" && ls $1 | prove 2>/dev/null)
    failed=$(echo "$results" | grep -vc '^proved' || true)
    echo "$name halved ($(eval "echo \$$name")): $failed of $(echo "$results" | wc -l) scripts unproved"
    [ "$failed" -gt 0 ] || status=1
    eval "$name=\$saved"
  done
  # the biased exponents of unscaled() widened, one end at a time
  mkdir -p "$out/fields"
  cp "$here"/coq/*.v "$out/fields/"
  for file in Double.v Range.v; do (cd "$out/fields" && coqc -q -Q . Divdc3 $file); done
  for widened in "lowest_field : Z := $((${fields% *} - 1))" "highest_field : Z := $((${fields#* } + 2))"; do
    sed "s/^Definition ${widened%% :*} : Z := [0-9]*\./Definition $widened./" "$here/coq/Scaling.v" \
      > "$out/fields/Scaling.v"
    if (cd "$out/fields" && coqc -q -Q . Divdc3 Scaling.v) >/dev/null 2>&1; then
      echo "Scaling.v with $widened: still proved"; status=1
    else
      echo "Scaling.v with $widened: unproved"
    fi
  done
  [ $status = 0 ] && echo "every constant halved leaves the proof unproved somewhere" ||
    echo "some constant halved is still proved: the proof does not rest on it" >&2
  exit $status
fi

# The Coq lemmas, each file compiled in order (each may need those before),
# beside Gappa's run; none may rest on an assumption left unproved.
prove_coq() {
  status=0
  if grep -nwE 'Admitted|admit|Axiom|Parameter|Conjecture' "$here"/coq/*.v; then
    echo "FAILED coq: an unproved assumption"; status=1
  fi
  mkdir -p "$out/coq"
  cp "$here"/coq/*.v "$out/coq/"
  start=$(date +%s.%N)
  for file in $(cat "$here/coq/order"); do
    if ! (cd "$out/coq" && coqc -q -Q . Divdc3 "$file") >"$out/coq/$file.log" 2>&1; then
      echo "FAILED coq/$file"; sed 's/^/  /' "$out/coq/$file.log"; status=1
    elif grep -q . "$out/coq/$file.log"; then
      echo "WARNED coq/$file"; sed 's/^/  /' "$out/coq/$file.log"; status=1
    fi
  done
  # and the combination instantiated with the constants themselves, in
  # every mode and to nearest
  sh "$here/constants.sh" "$out/coq/Constants.v" 1b-52 "$E1" "$A" "$B" "$KQ" "$KLO" "$KB" "$kWithR" "$kPart"
  sh "$here/constants.sh" "$out/coq/ConstantsNearest.v" 1b-52 "$E1n" "$An" "$Bn" "$KQ" "$KLO" "$KB" "$kWithRn" \
    "$kPartn"
  for file in Constants.v ConstantsNearest.v; do
    if ! (cd "$out/coq" && coqc -q -Q . Divdc3 $file) >"$out/coq/$file.log" 2>&1 ||
        grep -q . "$out/coq/$file.log"; then
      echo "FAILED coq/$file (generated)"; sed 's/^/  /' "$out/coq/$file.log"; status=1
    fi
  done
  echo "coqc: $(($(wc -w < "$here/coq/order") + 2)) files in $(echo "$(date +%s.%N) - $start" | bc) s"
  return $status
}

generate "$out"
prove_coq > "$out/coq.log" 2>&1 && echo 0 > "$out/coq.status" || echo 1 > "$out/coq.status" &
coq_job=$!
start=$(date +%s.%N)
results=$(cd "$out" && find . -name '*.g' | sort | prove)
seconds=$(echo "$(date +%s.%N) - $start" | bc)
n=$(echo "$results" | wc -l)
bad=$(echo "$results" | grep -v '^proved' || true)
[ -z "$bad" ] || echo "$bad"
echo "gappa: $((n - $(echo "$bad" | grep -c . || true))) of $n scripts proved in $seconds s on $jobs jobs;" \
  "slowest: $(echo "$results" | sort -k3 -g | tail -1 | cut -d' ' -f2-)"
echo "constants from $(basename "$source"): kWithR = $kWithR, kPart = $kPart (to nearest $kWithRn, $kPartn)," \
  "range [2^$low, 2^$high]; from $(basename "$replay"): a quotient's eta 2^-$k |q1|, covering KR = $KR;" \
  "a quotient of two doubles' eta $ETA1 |t|, reach $reach units (and from $(basename "$beyond"));" \
  "from $(basename "$beyond"): parts moved back with biased exponents [${fields% *}, ${fields#* }]"
status=0
[ -z "$bad" ] || status=1
wait $coq_job
cat "$out/coq.log"
[ "$(cat "$out/coq.status")" = 0 ] || status=1
exit $status
