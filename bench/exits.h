// SPDX-License-Identifier: BSL-1.0
// Where the portable routine decided each of a stream of quotients
// (exits.cpp, built as the routine is).
#pragma once

#include <cstddef>

#include "loops.h"

struct ExitCounts {
    size_t fast = 0;          // the fast path, in range or beyond it
    size_t second = 0;        // the second decider
    size_t exact_format = 0;  // the exact format
    size_t exact_ratio = 0;   // of all, those whose r is exact (the inexact flag read)
};

// The counts for in[0..n), under the mode in force.
ExitCounts bench_exits(const Operands *in, size_t n);
