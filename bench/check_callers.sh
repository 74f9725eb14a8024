#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Fails the benchmark's build unless each caller passes the operands as its
# name says. The gcc loops push each double they load from memory as two
# 4-byte halves (the latency loop's dividend comes from the x87 and is
# stored whole); the clang loops store all four whole. An option that
# changes this (gcc's -mtune=i686 stores whole values) would silently
# measure the wrong caller.
# usage: check_callers.sh GCC_LOOPS_OBJECT CLANG_LOOPS_OBJECT
set -eu
status=0
check() {  # object function halves whole
  body=$(objdump -d --no-show-raw-insn "$1" | awk -v f="<$2>:" '$2 == f {on=1; next} on && /call +\*/ {exit} on')
  halves=$(printf '%s\n' "$body" | grep -c -E 'push +(-?0x[0-9a-f]+)?\(%e[a-z]+\)' || true)
  whole=$(printf '%s\n' "$body" | grep -c -E 'fstpl +(0x[0-9a-f]+)?\(%esp\)' || true)
  if [ "$halves" != "$3" ] || [ "$whole" != "$4" ]; then
    echo "check_callers: $2 pushes $halves halves and stores $whole whole doubles, not $3 and $4" >&2
    status=1
  fi
}
check "$1" throughput_gcc 8 0
check "$1" latency_gcc 4 2
check "$2" throughput_clang 0 4
check "$2" latency_clang 0 4
exit $status
