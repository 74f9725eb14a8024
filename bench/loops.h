// SPDX-License-Identifier: BSL-1.0
// Loops that call a quotient function as a compiler-generated caller does.
// loops.cpp is built twice: by g++, which passes each double from memory as
// two 4-byte pushes, and by clang++, which stores whole 8-byte values.
#pragma once

#include <cstddef>

using Quotient = __complex__ double (*)(double, double, double, double);

struct Operands {
    double a, b, c, d;
};

// Throughput: independent quotients over an array.
#define DIVDC3_LOOPS(caller)                                                                        \
    void throughput_##caller(Quotient f, const Operands *in, size_t n, __complex__ double *out);     \
    /* Latency: each quotient is the next dividend; divisors come from the array. */                 \
    void latency_##caller(Quotient f, const Operands *in, size_t n, __complex__ double *state);      \
    /* The naive formula written inline, as users write it when they give up robustness. */         \
    void naive_throughput_##caller(const Operands *in, size_t n, __complex__ double *out);           \
    void naive_latency_##caller(const Operands *in, size_t n, __complex__ double *state);

extern "C" {
DIVDC3_LOOPS(gcc)
DIVDC3_LOOPS(clang)
}
