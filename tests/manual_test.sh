#!/bin/sh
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

# The examples, from the plain rendering: a line "$ ..." is a command, and
# the lines up to the next blank line are its output.
groff -t -man -Tascii -P-cbou cdiv.1 2> /dev/null |
  awk '/^EXAMPLES/ {on=1; next} /^[A-Z]/ {on=0} on' | sed 's/^       //' > examples.txt
bin=$(dirname "$cdiv")
n=0
while IFS= read -r line; do
  case $line in
    '$ '*)
      n=$((n + 1))
      printf '%s\n' "${line#\$ }" > "command$n.sh"
      : > "expected$n.txt"
      ;;
    '') [ $n -gt 0 ] && printf 'done\n' >> "expected$n.txt.done" ;;
    *) [ $n -gt 0 ] && [ ! -e "expected$n.txt.done" ] && printf '%s\n' "$line" >> "expected$n.txt" ;;
  esac
done < examples.txt
[ $n -ge 5 ] || fail "found $n examples, not the page's five"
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
