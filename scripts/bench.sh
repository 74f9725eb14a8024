#!/bin/sh
# SPDX-License-Identifier: BSL-1.0
# Builds and runs the benchmarks and the accuracy report; not part of the
# test run. First the i686 routine beside its floors (as ratios), then the
# portable routine beside the x87 one on x86_64, then Eigen's
# decompositions of complex matrices linked against each of the two (where
# CMake found Eigen), then the accuracy report, whose picture (gnuplot) it
# draws into docs/accuracy.png for docs/verification.md.
# Extra arguments go to both benchmarks, e.g. --benchmark_filter=throughput.
# DIVDC3_BENCH_REFERENCE=/abs/path/divdc3.o times another build's i686 object beside
# this one in the same run (the previous release's, say).
set -eu
. "$(cd "$(dirname "$0")" && pwd)/ensure-deps.sh"
cd "$here/.."

cmake --preset i686 -DDIVDC3_BENCH_REFERENCE="${DIVDC3_BENCH_REFERENCE:-}" >/dev/null
cmake --preset portable >/dev/null
cmake --build --preset i686 --target divdc3_bench accuracy
cmake --build --preset portable --target divdc3_bench
# One core; the report takes the median of five repetitions.
pin=""
command -v taskset >/dev/null 2>&1 && pin="taskset -c 1"
$pin build/i686/bench/divdc3_bench --benchmark_min_time=0.3 --benchmark_repetitions=5 "$@"
echo
$pin build/portable/bench/divdc3_bench --benchmark_min_time=0.3 --benchmark_repetitions=5 "$@"
echo
if grep -q '^DIVDC3_EIGEN_WORKLOAD:INTERNAL=ON$' build/portable/CMakeCache.txt; then
  cmake --build --preset portable --target divdc3_eigen
  $pin build/portable/bench/divdc3_eigen_report
else
  echo "Eigen not found (libeigen3-dev): the Eigen workload skipped"
fi
echo
plot=build/i686/bench/accuracy-plot
mkdir -p "$plot" docs
build/i686/bench/accuracy --plot "$plot"
gnuplot -e "output='$PWD/docs/accuracy.png'; cd '$plot'; load 'accuracy.gp'"
echo "drew docs/accuracy.png"
