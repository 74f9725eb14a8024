// SPDX-License-Identifier: BSL-1.0
// Kernels shown beside the routine for scale, built with the routine's own
// options and called the same way: same signature, same calling convention.

#define KERNEL extern "C" __attribute__((visibility("hidden"), noinline)) __complex__ double

// What the call alone costs: the operands read, two results stored.
KERNEL bench_call_only(double a, double b, double, double)
{
    __complex__ double q;
    __real__ q = a;
    __imag__ q = b;
    return q;
}

// Three independent extended divisions: the divider's throughput limit.
KERNEL bench_three_divisions(double a, double b, double c, double d)
{
    const long double x = static_cast<long double>(a) / c, y = static_cast<long double>(b) / d,
                      z = static_cast<long double>(c) / d;
    __complex__ double q;
    __real__ q = x;
    __imag__ q = y + z;
    return q;
}
