// SPDX-License-Identifier: BSL-1.0
// std::complex division and the header's helper give the same known bits.
#include <complex>
#include <cstdio>
#include <cstring>

#include <divdc3.h>

// Divides (1 + 2i) by (3 + 4i) by both routes, requires exact equality in each part, then matches
// the header's version string against WANT_VERSION; the first failure returns 1.
int main()
{
    // Volatile reads stop the compiler from folding the quotients into constants at build time.
    volatile double a = 1, b = 2, c = 3, d = 4;
    const std::complex<double> n(a, b), m(c, d);
    const std::complex<double> results[] = {n / m, divdc3::divide(n, m)};
    for (const std::complex<double> &q : results)
        if (q.real() != 0x1.c28f5c28f5c29p-2 || q.imag() != 0x1.47ae147ae147bp-4) {
            std::printf("wrong quotient %a %a\n", q.real(), q.imag());
            return 1;
        }
    if (std::strcmp(DIVDC3_VERSION, WANT_VERSION) != 0) {
        std::printf("the header says version %s, the package %s\n", DIVDC3_VERSION, WANT_VERSION);
        return 1;
    }
    std::printf("consumer_cxx: (1 + 2i) / (3 + 4i) = 0.44 + 0.08i, divdc3 %s\n", DIVDC3_VERSION);
    return 0;
}
