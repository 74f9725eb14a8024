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
