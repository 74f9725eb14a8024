// SPDX-License-Identifier: BSL-1.0
// The Eigen workload as a program of its own, linked against one object
// (divdc3_eigen_portable, divdc3_eigen_x87): it runs the workload once and
// prints its time, each step's and the digest of its results, the lines
// that eigen_report reads.
#include <cinttypes>
#include <cstdio>

#include "eigen_workload.h"

int main()
{
    double seconds[kEigenSteps];
    const uint64_t digest = eigen_workload(seconds);
    double total = 0;
    for (size_t i = 0; i < kEigenSteps; i++) {
        std::printf("step %s %.6f\n", eigen_step_names[i], seconds[i]);
        total += seconds[i];
    }
    std::printf("total %.6f\ndigest %016" PRIx64 "\n", total, digest);
    return 0;
}
