// SPDX-License-Identifier: BSL-1.0
// A real workload of std::complex<double> division: Eigen's dense
// decompositions on random matrices (eigen_workload.cpp), compiled once and
// linked against each object (bench/CMakeLists.txt).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kEigenSteps = 9;

extern "C" {
// Each step's name, in the order run.
extern const char *const eigen_step_names[kEigenSteps];
// The step running now, for a recorder of the calls to tag them.
extern volatile size_t eigen_current_step;
// Runs every step once on matrices from a fixed seed, each step's time in
// seconds[]; returns a digest of every result's bits, the same whichever
// object divides, since both give the same bits.
uint64_t eigen_workload(double seconds[kEigenSteps]);
// The matrices' sizes and Eigen's version, for the report.
extern const int eigen_size, eigen_jacobi_size;
extern const char eigen_version[];
}
