#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds the fuzz target with clang's libFuzzer against the delivered object
# and runs it for a while.
# usage: run.sh OBJECT SOURCE_DIR WORK_DIR SECONDS -m32|-m64 x87|soft INCLUDE_DIR [libFuzzer options...]
# (INCLUDE_DIR: the build's include/, which holds the generated version header)
set -eu
object=$1 source=$2 work=$3 seconds=$4 bits=$5 arithmetic=$6 include=$7
shift 7
soft=0
[ "$arithmetic" = soft ] && soft=1
mkdir -p "$work/corpus"
clang++ $bits -DDIVDC3_SOFT=$soft -std=c++20 -O1 -g -fsanitize=fuzzer -fno-sanitize-recover=all \
  -I"$include" -I"$source/support" -I"$source/tests" \
  "$source/tests/fuzz/fuzz_divide.cpp" "$source/tests/model/model.cpp" "$object" \
  -lmpfr -lgmp -o "$work/fuzz_divide"
cd "$work"
exec ./fuzz_divide -max_total_time="$seconds" -print_final_stats=1 "$@" corpus
