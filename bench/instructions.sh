#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Instructions per call of the portable routine, counted by callgrind on
# each operand class of the benchmark: the routine with what it calls
# (total), that without the C library's fegetround and feraiseexcept
# (routine, their PLT stubs included), and those two calls apart. Counting
# integer instructions is valgrind's own work; no result is judged here.
# usage: bench/instructions.sh BUILD_DIR   (a portable build, divdc3_bench built)
set -eu
command -v valgrind >/dev/null 2>&1 || { echo "instructions.sh: needs valgrind (apt-get install valgrind)" >&2; exit 1; }
bench=$1/bench/divdc3_bench
work=$1/bench/callgrind
mkdir -p "$work"
printf '%-18s %9s %9s %9s %9s\n' class total routine fegetround feraise
for class in predictable random_branch huge_and_tiny equal_magnitudes zero_divisor infinite_divisor \
  infinite_dividend; do
  out=$work/$class.out
  calls=$(valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect=divdc3_portable \
    "$bench" --count "$class" 2>/dev/null)
  callgrind_annotate --inclusive=yes --threshold=100 "$out" 2>/dev/null > "$work/$class.txt"
  # Inclusive counts per function (the first column, thousands separators dropped).
  count() { awk -v f="$1" '$0 ~ f {gsub(",", "", $1); print $1; exit}' "$work/$class.txt"; }
  total=$(count ':divdc3_portable ')
  get=$(count ':fegetround ')
  raise=$(count ':feraiseexcept ')
  awk -v c="$class" -v n="$calls" -v t="${total:-0}" -v g="${get:-0}" -v r="${raise:-0}" 'BEGIN {
    printf "%-18s %9.1f %9.1f %9.1f %9.1f\n", c, t / n, (t - g - r) / n, g / n, r / n }'
done
