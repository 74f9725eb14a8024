// SPDX-License-Identifier: BSL-1.0
// The branch floor the routine is measured against, built with the
// routine's own options and called the same way. Alone in its object, so
// that the benchmark places its code as it places the routine's (place.sh).

#include <stdint.h>

#include "quotient.h"

#define KERNEL extern "C" __attribute__((visibility("hidden"), noinline)) __complex__ double

// The floor with the routine's branch: the same integer comparison of the
// divisor's bit patterns choosing one branch's nine operations or the
// other's, and the two stores; no NaN test. Against it the routine's own
// cost shows apart from what any branch costs. Like the routine, it takes
// the operands on i386 as the struct of four doubles that lies on the
// stack, so that the integer loads read the caller's slots directly.
namespace {
using divdc3::high;
using divdc3::low;
using divdc3::Operands;

template <class Arithmetic> inline __complex__ double branch_floor(const Operands &o)
{
    const uint32_t c_high = high(o.c) & 0x7fffffff, d_high = high(o.d) & 0x7fffffff;
    const Arithmetic f;
    const long double a = f.load(o.a), b = f.load(o.b), c = f.load(o.c), d = f.load(o.d);
    long double x, y;
    if (d_high > c_high || (d_high == c_high && low(o.d) > low(o.c))) {
        const long double r = c / d;
        const long double den = c * r + d;
        x = (a * r + b) / den;
        y = (b * r - a) / den;
    } else {
        const long double r = d / c;
        const long double den = d * r + c;
        x = (b * r + a) / den;
        y = (b - a * r) / den;
    }
    __complex__ double q;
    __real__ q = x;
    __imag__ q = y;
    return q;
}
} // namespace

#if defined(__i386__)
KERNEL bench_branch_floor(Operands o) { return branch_floor<divdc3::X87>(o); }
// The same for the SSE2 entry, the operands read as it reads them (src/x87/arithmetic.h),
// in a block of its own, as the entry is.
KERNEL __attribute__((aligned(64))) bench_branch_floor_joined(Operands o) { return branch_floor<divdc3::X87Joined>(o); }
#else
KERNEL bench_branch_floor(double a, double b, double c, double d) { return branch_floor<divdc3::X87>({a, b, c, d}); }
#endif
