#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# cdiv under an emulator that keeps every rounding mode (VERB kept), and
# under one whose platform keeps nearest alone (VERB refused: armel without
# a VFP, qemu-mips64el's default CPU model). There cdiv must refuse any
# other mode with one line on standard error and exit status 2, for one
# quotient, step by step and in --batch alike, and go on dividing to
# nearest as before.
# usage: cdiv_modes_test.sh kept|refused CDIV EMULATOR...
set -u
verb=$1 cdiv=$2
shift 2
failures=0
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

fail() {
  printf 'FAIL: %s\n--- stdout\n%s\n--- stderr\n%s\n' "$1" "$(cat "$out")" "$(cat "$err")"
  failures=$((failures + 1))
}

# expect_refusal WHAT MODE ARGS...: status 2, one line naming the mode and
# the platform's limit, and nothing divided after it.
expect_refusal() {
  what=$1 mode=$2
  shift 2
  "$@" >"$out" 2>"$err"
  status=$?
  if [ $status -ne 2 ] || [ "$(wc -l <"$err")" -ne 1 ] ||
     ! grep -q "rounding $mode is not kept here: .*this platform keeps nearest alone" "$err"; then
    fail "$what: expected status 2 and one line refusing rounding $mode (status $status)"
  fi
}

# expect_stdout WHAT EXPECTED ARGS...: status 0 and exactly that output.
expect_stdout() {
  what=$1 expected=$2
  shift 2
  "$@" >"$out" 2>"$err"
  status=$?
  if [ $status -ne 0 ] || [ "$(cat "$out")" != "$expected" ] || [ -s "$err" ]; then
    fail "$what (status $status), expected:
$expected"
  fi
}

# Where the platform keeps no flag either, cdiv says so instead of "none".
nearest_unkept="(1 + 2i) / (3 + 4i), rounding nearest, precision 64
real   0.44                     0x1.c28f5c28f5c29p-2     3fdc28f5c28f5c29
imag   0.08                     0x1.47ae147ae147bp-4     3fb47ae147ae147b
flags  not kept on this platform"
# (1 + 1i) / (1 + 1i): y = 1 - 1, which is -0 rounding down and +0 in the
# other modes: it tells whether down was in force.
one="3ff0000000000000 3ff0000000000000 3ff0000000000000 3ff0000000000000"

# batch LINES EMULATOR... CDIV [OPTIONS]: cdiv --batch on those lines.
batch() {
  lines=$1
  shift
  printf '%s' "$lines" | "$@" --batch
}

case $verb in
kept)
  expect_stdout "every mode kept" "3ff0000000000000 8000000000000000 00
3ff0000000000000 0000000000000000 00
3ff0000000000000 0000000000000000 00
3ff0000000000000 0000000000000000 00" batch "$one down
$one up
$one zero
$one
" "$@" "$cdiv" ;;
refused)
  expect_stdout "nearest still divides" "$nearest_unkept" "$@" "$cdiv" 1 2 3 4
  expect_stdout "nearest still divides in --batch" "3ff0000000000000 0000000000000000 --" \
    batch "$one nearest
" "$@" "$cdiv"
  for mode in down up zero; do
    expect_refusal "--rounding $mode" $mode "$@" "$cdiv" --rounding $mode 1 1 1 1
  done
  expect_refusal "--explain --rounding up" up "$@" "$cdiv" --explain --rounding up 1 1 1 1
  expect_refusal "--exact --rounding zero" zero "$@" "$cdiv" --exact --rounding zero 1 1 1 1
  # The lines before the refused one are answered; none after it.
  batch "$one
$one down
$one
" "$@" "$cdiv" >"$out" 2>"$err"
  status=$?
  if [ $status -ne 2 ] || [ "$(cat "$out")" != "3ff0000000000000 0000000000000000 --" ] ||
     ! grep -q "^cdiv: line 2: rounding down is not kept here" "$err"; then
    fail "--batch with a line rounding down (status $status)"
  fi
  batch "$one
" "$@" "$cdiv" --rounding up >"$out" 2>"$err"
  status=$?
  if [ $status -ne 2 ] || [ -s "$out" ] || ! grep -q "^cdiv: line 1: rounding up is not kept here" "$err"; then
    fail "--batch --rounding up (status $status)"
  fi ;;
*) echo "usage: cdiv_modes_test.sh kept|refused CDIV EMULATOR..." >&2; exit 2 ;;
esac

echo "cdiv_modes $verb: $failures failures"
[ $failures -eq 0 ]
