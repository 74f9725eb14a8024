#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# cdiv(1) as a reader gets it: it renders without a single warning, and
# every example in it is a real run: each "$ command" under EXAMPLES, run
# with this cdiv, prints exactly the lines the page shows beneath it; and
# the error the page shows below the smallest subnormal is worked out anew.
# usage: manual_test.sh CDIV PAGE WORK_DIR   (PAGE: cdiv.1, or cdiv.1.gz)
set -eu
cdiv=$(realpath "$1") page=$(realpath "$2") work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

case $page in
  *.gz) gzip -dc "$page" > cdiv.1 ;;
  *) cp "$page" cdiv.1 ;;
esac
groff -ww -t -man -Tutf8 cdiv.1 > /dev/null 2> groff.txt
[ -s groff.txt ] && fail "groff warns: $(cat groff.txt)"
MANWIDTH=80 man --warnings -l cdiv.1 > /dev/null 2> man.txt
[ -s man.txt ] && fail "man warns: $(cat man.txt)"

# The examples, from the page's source: in each .EX/.EE block the line
# "$ ..." is the command and the rest its output, the escapes undone as
# groff renders them (\- a minus, \(aq a quote, \e a backslash).
sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g" -e 's/\\e/\\/g' cdiv.1 |
  awk '/^\.EX/ {on=1; next} /^\.EE/ {on=0; print "\001"; next} on' > examples.txt
n=0 in_example=0
while IFS= read -r line; do
  case $line in
    "$(printf '\001')") in_example=0 ;;
    '$ '*)
      n=$((n + 1)) in_example=1
      printf '%s\n' "${line#\$ }" > "command$n.sh"
      : > "expected$n.txt"
      ;;
    *) [ $in_example = 1 ] && printf '%s\n' "$line" >> "expected$n.txt" ;;
  esac
done < examples.txt
bin=$(dirname "$cdiv")
[ $n -ge 8 ] || fail "found $n examples, not the page's eight"
i=1
while [ $i -le $n ]; do
  PATH="$bin:$PATH" sh "command$i.sh" > "actual$i.txt" 2>&1 || true
  cmp -s "expected$i.txt" "actual$i.txt" ||
    fail "example $i, $(cat "command$i.sh"), prints otherwise: $(diff "expected$i.txt" "actual$i.txt")"
  i=$((i + 1))
done

# The page's example of an exact part below the smallest subnormal: its
# figure, worked out here on its own, (ac + bd) / (c² + d²) in ulps of
# 2^-1074 (scaled in two halves to stay in double's range; c² is nothing).
tiny=$(grep -lx 'cdiv --exact 1e300 1e-300 1e-300 1e300' command*.sh | head -n 1)
if [ -z "$tiny" ]; then
  fail "no example of an exact part below the smallest subnormal"
else
  tiny=${tiny#command}
  shown=$(awk '$1 == "exact" && $2 == "real" && $NF == "ulp" {print $(NF - 1)}' "expected${tiny%.sh}.txt")
  awk -v g="${shown:-x}" 'BEGIN { s = 2^537 / 1e300; w = (1e300 * 1e-300 + 1e-300 * 1e300) * s * s
    d = g - w; exit !(g != "x" && (d < 0 ? -d : d) <= 1e-5 * w) }' ||
    fail "the page shows an error of '$shown' ulp below the subnormals"
fi

if [ $failures -ne 0 ]; then
  exit 1
fi
echo "manual checks passed: $n examples"
