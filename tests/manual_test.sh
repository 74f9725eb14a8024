#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# cdiv(1) as a reader gets it: it renders without a single warning, and
# every example in it is a real run: each "$ command" under EXAMPLES, run
# with this cdiv, prints exactly the lines the page shows beneath it.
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
[ $n -ge 7 ] || fail "found $n examples, not the page's seven"
i=1
while [ $i -le $n ]; do
  PATH="$bin:$PATH" sh "command$i.sh" > "actual$i.txt" 2>&1 || true
  cmp -s "expected$i.txt" "actual$i.txt" ||
    fail "example $i, $(cat "command$i.sh"), prints otherwise: $(diff "expected$i.txt" "actual$i.txt")"
  i=$((i + 1))
done

if [ $failures -ne 0 ]; then
  exit 1
fi
echo "manual checks passed: $n examples"
