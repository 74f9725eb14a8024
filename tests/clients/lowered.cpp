// SPDX-License-Identifier: BSL-1.0
// Complex division as C++ programs write it: std::complex<double>'s
// operator/ ends in a call of __divdc3.
#include <complex>

extern "C" void lowered_cxx(const double in[4], double out[2])
{
    const std::complex<double> n(in[0], in[1]), m(in[2], in[3]);
    const std::complex<double> q = n / m;
    out[0] = q.real();
    out[1] = q.imag();
}
