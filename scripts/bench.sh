#!/bin/sh
# Builds and runs the benchmark (the routine beside its floors, as ratios)
# and the accuracy report. Not part of the test run. Extra arguments go to
# the benchmark, e.g. --benchmark_filter=throughput.
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."

cmake --preset i686 >/dev/null
cmake --build --preset i686 --target divdc3_bench accuracy
# One core; the report takes the median of five repetitions.
pin=""
command -v taskset >/dev/null 2>&1 && pin="taskset -c 1"
$pin build/i686/bench/divdc3_bench --benchmark_min_time=0.3 --benchmark_repetitions=5 "$@"
echo
build/i686/bench/accuracy
