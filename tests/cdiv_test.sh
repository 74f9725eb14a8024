#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# The cdiv tool as a person and a script use it: its report of telling
# quotients, and its one-line complaint and exit status 2 for bad input.
# usage: cdiv_test.sh CDIV WORK_DIR x87|soft VERSION
set -u
cdiv=$1 work=$2 arithmetic=$3 version=$4
# The portable build (soft) rounds every operation to 64 bits and takes no
# other precision.
if [ "$arithmetic" = x87 ]; then
  widths="(24, 53, 64)" narrow=53
else
  widths="(64: this build rounds every operation to 64 bits)" narrow=64
fi
mkdir -p "$work"
cd "$work"
failures=0

# expect_output WHAT EXPECTED ARGS...
expect_output() {
  what=$1 expected=$2
  shift 2
  actual=$("$cdiv" "$@" 2>&1)
  status=$?
  if [ $status -ne 0 ] || [ "$actual" != "$expected" ]; then
    printf 'FAIL: %s (status %s)\n--- expected\n%s\n--- got\n%s\n' "$what" "$status" "$expected" "$actual"
    failures=$((failures + 1))
  fi
}

expect_output "the version" "cdiv (divdc3) $version" --version

expect_output "a plain quotient" "(1 + 2i) / (3 + 4i), rounding nearest, precision 64
real   0.44                     0x1.c28f5c28f5c29p-2     3fdc28f5c28f5c29
imag   0.08                     0x1.47ae147ae147bp-4     3fb47ae147ae147b
flags  inexact" 1 2 3 4

expect_output "intermediates beyond double range" "(1.5e+308 + 1.5e+308i) / (2 + 2i), rounding nearest, precision 64
real   7.5e+307                 0x1.ab36d48e1acfp+1022   7fdab36d48e1acf0
imag   0                        0                        0000000000000000
flags  none" 1.5e308 1.5e308 2 2

expect_output "a recovery case, the infinity's sign from c" "(1 + 0i) / (-0 + 0i), rounding nearest, precision 64
real   -inf                     -inf                     fff0000000000000
imag   -nan                     -nan                     fff8000000000000
flags  invalid" 1 0 -0 0

expect_output "a zero whose sign the rounding mode decides" "(1 + 1i) / (1 + 1i), rounding down, precision 64
real   1                        0x1p+0                   3ff0000000000000
imag   -0                       -0                       8000000000000000
flags  none" --rounding down 1 1 1 1

if [ "$arithmetic" = x87 ]; then
  expect_output "hex floats, precision control, underflow" "(5e-324 + 0i) / (2 + 0i), rounding up, precision 24
real   5e-324                   0x0.0000000000001p-1022  0000000000000001
imag   0                        0                        0000000000000000
flags  underflow, inexact" --precision 24 --rounding up 0x1p-1074 0 2 0
else
  expect_output "hex floats, underflow" "(5e-324 + 0i) / (2 + 0i), rounding up, precision 64
real   5e-324                   0x0.0000000000001p-1022  0000000000000001
imag   0                        0                        0000000000000000
flags  underflow, inexact" --rounding up 0x1p-1074 0 2 0
fi

expect_output "a signalling NaN passed as bits" "(nan + 1i) / (1 + 1i), rounding nearest, precision 64
real   nan                      nan                      7ff8000000000001
imag   nan                      nan                      7ff8000000000001
flags  invalid" bits:7ff0000000000001 1 1 1

expect_output "inf, nan and signed zeros as words" "(inf - 0i) / (nan + 0i), rounding nearest, precision 64
real   nan                      nan                      7ff8000000000000
imag   nan                      nan                      7ff8000000000000
flags  invalid" inf -0 nan 0

# expect_error WHAT MESSAGE ARGS... (standard input from $stdin_text)
stdin_text=""
expect_error() {
  what=$1 message=$2
  shift 2
  printf '%s' "$stdin_text" | "$cdiv" "$@" > out.txt 2> err.txt
  status=$?
  lines=$(wc -l < err.txt)
  if [ $status -ne 2 ] || [ "$lines" -ne 1 ] || [ "$(cat err.txt)" != "cdiv: $message" ]; then
    printf 'FAIL: %s (status %s)\n--- expected\ncdiv: %s\n--- got\n%s\n' "$what" "$status" "$message" "$(cat err.txt)"
    failures=$((failures + 1))
  fi
}

expect_error "too few operands" "expected 4 operands A B C D, got 3 (see cdiv --help)" 1 2 3
expect_error "too many operands" "expected 4 operands A B C D, got 5 (see cdiv --help)" 1 2 3 4 5
expect_error "not a number" "operand B '1.5x': not a number" 1 1.5x 3 4
expect_error "an empty operand" "operand C '': not a number" 1 2 "" 4
expect_error "a decimal beyond double" "operand A '1e999': beyond double's range" 1e999 1 1 1
expect_error "a decimal that rounds to zero" "operand D '1e-400': too small: it rounds to zero" 1 1 1 1e-400
expect_error "a short bit pattern" "operand A 'bits:7ff': a bit pattern needs 16 hex digits after bits:" bits:7ff 1 1 1
expect_error "an unknown option" "unknown option '--fast' (see cdiv --help)" --fast 1 2 3 4
expect_error "an unknown rounding mode" "--rounding: unknown mode 'sideways' (nearest, down, up, zero)" --rounding sideways 1 2 3 4
expect_error "an unknown precision" "--precision: unknown precision '32' $widths" --precision 32 1 2 3 4
[ "$arithmetic" = soft ] &&
  expect_error "a precision this build does not take" "--precision: unknown precision '24' $widths" --precision 24 1 2 3 4
expect_error "a missing value" "--precision needs a value" 1 2 3 4 --precision
expect_error "batch with operands" "--batch reads its operands from standard input, not the command line" --batch 1 2 3 4

good="3ff0000000000000 4000000000000000 4008000000000000 4010000000000000"
stdin_text="$good
$good down $narrow
7ff000000000001 4000000000000000 4008000000000000 4010000000000000
$good
"
expect_error "batch: a short pattern, with its line number" "line 3: operand 1 is not 16 hex digits: '7ff000000000001'" --batch
if [ "$(cat out.txt)" != "3fdc28f5c28f5c29 3fb47ae147ae147b 20
3fdc28f5c28f5c28 3fb47ae147ae147a 20" ]; then
  printf 'FAIL: batch output before the bad line\n%s\n' "$(cat out.txt)"
  failures=$((failures + 1))
fi
stdin_text="# header
$good nearest 64 extra
"
expect_error "batch: too many fields" "line 2: expected 4 operands, then optionally a rounding mode and a precision; got 7 fields" --batch
[ -s out.txt ] && { echo "FAIL: output for an unparsed line"; failures=$((failures + 1)); }
stdin_text="$good sideways
"
expect_error "batch: an unknown mode" "line 1: unknown rounding mode 'sideways' (nearest, down, up, zero)" --batch
stdin_text="$good up 80
"
expect_error "batch: an unknown precision" "line 1: unknown precision '80' $widths" --batch
stdin_text="3ff0000000000000 4000000000000000 4008000000000000 401000000000000g
"
expect_error "batch: not hex" "line 1: operand 4 is not 16 hex digits: '401000000000000g'" --batch
stdin_text=""

# --explain: the branch and why, the recovery case, and the check against a
# direct call on the last line.
# expect_lines WHAT ARGS...: each line of $want must be a line of the output
expect_lines() {
  what=$1
  shift
  actual=$("$cdiv" "$@" 2>&1)
  status=$?
  missing=$(printf '%s\n' "$want" | while IFS= read -r line; do
    printf '%s\n' "$actual" | grep -qxF -- "$line" || printf '%s\n' "$line"
  done)
  if [ $status -ne 0 ] || [ -n "$missing" ]; then
    printf 'FAIL: %s (status %s)\n--- missing\n%s\n--- got\n%s\n' "$what" "$status" "$missing" "$actual"
    failures=$((failures + 1))
  fi
}
check_line="check   the same bits and flags as a direct call of __divdc3"
want="branch  divide by d, r = c / d: |d| > |c|
r      c / d                      0.75                       3ffe c000000000000000 none
den    c * r + d                  6.25                       4001 c800000000000000 none
store  x                          0.44                       3fdc28f5c28f5c29      inexact
$check_line"
expect_lines "explain a plain quotient" --explain 1 2 3 4
want="branch  divide by c, r = d / c: |c| = |d|, and a tie divides by c
store  x                          0                          0000000000000000      none
$check_line"
expect_lines "explain the tie" --explain 0 0 1 -1
want="branch  divide by c, r = d / c: c is NaN, and its bit pattern lies above d's; either branch gives each part the same NaN
recovery  no case holds: x and y stay NaN
$check_line"
expect_lines "explain a NaN divisor" -e 1 1 nan 0
want="recovery  case 1, nonzero over zero: s = copysign(inf, c), x = a * s, y = s * b
s      copysign(inf, c)           -inf                       ffff 8000000000000000 none
$check_line"
expect_lines "explain a recovery" --explain -- 1 0 -0 0
want="       load a                     nan                        7fff c000000000000800 invalid
$check_line"
expect_lines "explain a signalling NaN" --explain bits:7ff0000000000001 1 1 0
want="(1 + 1i) / (1 + 1i), rounding down, precision 64, step by step
store  y                          -0                         8000000000000000      none
$check_line"
expect_lines "explain under a rounding mode" --explain --rounding=down 1 1 1 1

# --exact: the exact quotient and the error of each part.
want="exact real 0.44                     0x1.c28f5c28f5c29p-2     3fdc28f5c28f5c29   error 0.04 ulp
exact imag 0.08                     0x1.47ae147ae147bp-4     3fb47ae147ae147b   error 0.12 ulp"
expect_lines "exact" --exact 1 2 3 4
want="exact real exact-infinite
exact imag undefined"
expect_lines "exact over zero" --exact 1 0 0 0
# An exact part below the smallest subnormal, (1e300·1e-300 + 1e-300·1e300) /
# (1e-600 + 1e600), about 2e-600: its error is in ulps of that subnormal,
# 2^-1074, between the zero or 2^-1074 that the routine gives and the value
# that awk works out on its own, scaled by 2^1074 in two halves so that
# nothing leaves double's range (c² is 1e-1200 of d², nothing at six digits).
tiny_expected() {
  awk -v mode="$1" 'BEGIN { a = 1e300; b = 1e-300; c = 1e-300; d = 1e300; s = 2^537 / d
    q = (a * c + b * d) * s * s / (1 + (c / d)^2); print mode == "up" ? 1 - q : q }'
}
# close GOT WANT: within the six digits that cdiv prints
close() { awk -v g="$1" -v w="$2" 'BEGIN { d = g - w; exit !(g != "" && (d < 0 ? -d : d) <= 1e-5 * w) }'; }
for mode in nearest down up zero; do
  got=$("$cdiv" --exact --rounding $mode 1e300 1e-300 1e-300 1e300 | awk '$1 == "exact" && $2 == "real" && $NF == "ulp" {print $(NF - 1)}')
  want=$(tiny_expected $mode)
  close "$got" "$want" || { printf 'FAIL: exact below the subnormals, rounding %s: error %s, not %s ulp\n' $mode "$got" "$want"; failures=$((failures + 1)); }
done
tiny_batch=$(printf '7e37e43c8800759c 01a56e1fc2f8f359 01a56e1fc2f8f359 7e37e43c8800759c\n' | "$cdiv" --batch --exact | awk '{print $4}')
close "$tiny_batch" "$(tiny_expected nearest)" || { echo "FAIL: batch --exact below the subnormals: $tiny_batch"; failures=$((failures + 1)); }
stdin_text="$good
7ff0000000000000 0000000000000000 3ff0000000000000 0000000000000000
"
printf '%s' "$stdin_text" | "$cdiv" --batch --exact > out.txt 2> err.txt
if [ "$(cat out.txt)" != "3fdc28f5c28f5c29 3fb47ae147ae147b 20 0.04 0.12
7ff0000000000000 fff8000000000000 01 undefined undefined" ]; then
  printf 'FAIL: batch --exact\n%s\n' "$(cat out.txt err.txt)"
  failures=$((failures + 1))
fi
stdin_text=""
expect_error "explain with batch" "--explain shows one division; it does not take --batch" --explain --batch
expect_error "an unknown short option" "unknown option '-z' (see cdiv --help)" -z 1 2 3 4
expect_error "a long option's missing value" "--rounding needs a value" 1 2 3 4 --rounding
expect_output "-- before negative operands" "(-1 - 2i) / (3 + 4i), rounding nearest, precision 64
real   -0.44                    -0x1.c28f5c28f5c29p-2    bfdc28f5c28f5c29
imag   -0.08                    -0x1.47ae147ae147bp-4    bfb47ae147ae147b
flags  inexact" -- -1 -2 3 4
expect_output "-h" "$("$cdiv" --help)" -h

"$cdiv" --help | grep -q 'bits:HHHHHHHHHHHHHHHH' || { echo "FAIL: --help does not give the formats"; failures=$((failures + 1)); }

if [ $failures -ne 0 ]; then
  echo "$failures cdiv checks failed"
  exit 1
fi
echo "cdiv checks passed"
