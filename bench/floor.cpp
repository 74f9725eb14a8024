// SPDX-License-Identifier: BSL-1.0
// The floor the routine is measured against, built with the routine's own
// options and called the same way. Alone in its object, so that the
// benchmark places its code as it places the routine's (place.sh).

#define KERNEL extern "C" __attribute__((visibility("hidden"), noinline)) __complex__ double

// One branch of Smith's method and nothing else: the nine operations and
// the two stores, with no comparison and no NaN test.
KERNEL bench_floor(double a, double b, double c, double d)
{
    const long double r = static_cast<long double>(d) / c;
    const long double den = d * r + c;
    __complex__ double q;
    __real__ q = (b * r + a) / den;
    __imag__ q = (b - a * r) / den;
    return q;
}

#if defined(__i386__)
#include "quotient.h"

// The same for the SSE2 entry: the operands read as that entry reads
// them, each as two halves joined and written back whole (src/x87/arithmetic.h). It
// starts a block of its own, as the entry does.
KERNEL __attribute__((aligned(64))) bench_floor_joined(divdc3::Operands o)
{
    const divdc3::X87Joined f;
    const long double a = f.load(o.a), b = f.load(o.b), c = f.load(o.c), d = f.load(o.d);
    const long double r = d / c;
    const long double den = d * r + c;
    __complex__ double q;
    __real__ q = (b * r + a) / den;
    __imag__ q = (b - a * r) / den;
    return q;
}
#endif
