// SPDX-License-Identifier: BSL-1.0
#include "loops.h"

#ifndef CALLER
#error "define CALLER as gcc or clang"
#endif
// Two steps, so that CALLER is expanded before ## pastes it: NAME2 alone would give
// throughput_CALLER.
#define NAME2(f, c) f##_##c
#define NAME(f, c) NAME2(f, c)

extern "C" {

void NAME(throughput, CALLER)(Quotient f, const Operands *in, size_t n, __complex__ double *out)
{
    for (size_t i = 0; i < n; i++)
        out[i] = f(in[i].a, in[i].b, in[i].c, in[i].d);
}

void NAME(latency, CALLER)(Quotient f, const Operands *in, size_t n, __complex__ double *state)
{
    // The chain starts from the caller's state, which must be set beforehand, and its last
    // quotient goes back there; with n zero the state keeps its value.
    __complex__ double q = *state;
    for (size_t i = 0; i < n; i++)
        q = f(__real__ q, __imag__ q, in[i].c, in[i].d);
    *state = q;
}

static inline __complex__ double naive(double a, double b, double c, double d)
{
    // For (1 + 2i) / (3 + 4i), den is 25, the real part 11/25 and the imaginary part 2/25.
    const double den = c * c + d * d;
    __complex__ double q;
    __real__ q = (a * c + b * d) / den;
    __imag__ q = (b * c - a * d) / den;
    return q;
}

void NAME(naive_throughput, CALLER)(const Operands *in, size_t n, __complex__ double *out)
{
    for (size_t i = 0; i < n; i++)
        out[i] = naive(in[i].a, in[i].b, in[i].c, in[i].d);
}

void NAME(naive_latency, CALLER)(const Operands *in, size_t n, __complex__ double *state)
{
    __complex__ double q = *state;
    for (size_t i = 0; i < n; i++)
        q = naive(__real__ q, __imag__ q, in[i].c, in[i].d);
    *state = q;
}

} // extern "C"
