#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Instructions per call of the portable routine, counted by callgrind on
# each operand class of the benchmark: the routine with what it calls
# (total), that without the C library's fenv functions (routine, their PLT
# stubs included), fegetround and feraiseexcept apart and fetestexcept and
# feclearexcept together (fetest: none since the routine reads and clears
# the flag inline, src/soft/status.h, as it reads the mode), and the shares of
# calls that reach the exact format (exact%) and that read the inexact flag
# (test%, an exact r), from the fast path's exits over the same operands.
# The goal: at most 150 in all for ordinary operands. Counting integer
# instructions is valgrind's own work; no result is judged here.
# usage: bench/instructions.sh BUILD_DIR   (a portable build, divdc3_bench built)
set -eu
command -v valgrind >/dev/null 2>&1 || { echo "instructions.sh: needs valgrind (apt-get install valgrind)" >&2; exit 1; }
bench=$1/bench/divdc3_bench
work=$1/bench/callgrind
mkdir -p "$work"
"$bench" --shares > "$work/shares.txt"
printf '%-18s %9s %9s %9s %9s %9s %7s %7s  %s\n' class total routine fegetround feraise fetest exact% test% goal
for class in predictable random_branch huge_and_tiny equal_magnitudes zero_divisor infinite_divisor \
  infinite_dividend real_divisor imaginary_divisor real_dividend both_real wide tiny huge; do
  out=$work/$class.out
  calls=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=divdc3_portable \
    "$bench" --count "$class" 2>/dev/null)
  callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null > "$work/$class.txt"
  # Inclusive counts per function (the first column, thousands separators dropped).
  count() { awk -v f="$1" '$0 ~ f {gsub(",", "", $1); print $1; exit}' "$work/$class.txt"; }
  total=$(count ':divdc3_portable ')
  get=$(count ':fegetround ')
  raise=$(count ':feraiseexcept ')
  test=$(count ':fetestexcept ')
  clear=$(count ':feclearexcept ')
  awk -v c="$class" -v n="$calls" -v t="${total:-0}" -v g="${get:-0}" -v r="${raise:-0}" -v x="${test:-0}" \
    -v y="${clear:-0}" -v s="$(awk -v c="$class" '$1 == c {print $2, $3}' "$work/shares.txt")" 'BEGIN {
    split(s, share, " ")
    goal = (c == "predictable" || c == "random_branch") ? (t / n <= 150 ? "150 met" : "150 MISSED") : "-"
    printf "%-18s %9.1f %9.1f %9.1f %9.1f %9.1f %7.2f %7.2f  %s\n", c, t / n, (t - g - r - x - y) / n, g / n, r / n,
      (x + y) / n, share[1], share[2], goal }'
done
