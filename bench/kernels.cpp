// The floors the routine is measured against, built with the routine's own
// options and called the same way: same signature, same calling convention.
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
