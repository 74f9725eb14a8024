// SPDX-License-Identifier: BSL-1.0
// One of the two builds of the fast path that lanes_test.cpp compares
// (lanes_form.h): DIVDC3_LANES_FORM names which.
#include "lanes_form.h"

#include <cstring>

#include "fast/fast.h"
#include "fast/replay.h"

namespace f = divdc3::fast;

namespace {
uint64_t bits(double v)
{
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
} // namespace

namespace DIVDC3_LANES_FORM {

__attribute__((noipa)) int divide(double a, double b, double c, double d, uint64_t q[2])
{
    __complex__ double z = 0;
    const int exit = static_cast<int>(f::divide(a, b, c, d, z));
    q[0] = bits(__real__ z);
    q[1] = bits(__imag__ z);
    return exit;
}

__attribute__((noipa)) int exactly(double a, double b, double c, double d, uint64_t q[2])
{
    __complex__ double z = 0;
    const int exit = static_cast<int>(f::exactly(a, b, c, d, z));
    q[0] = bits(__real__ z);
    q[1] = bits(__imag__ z);
    return exit;
}

__attribute__((noipa)) Evaluated evaluate(double a, double b, double c, double d)
{
    const f::Evaluation e = f::evaluate(a, b, c, d, f::ordered(c, d));
    Evaluated out;
    for (int i = 0; i < 2; i++)
        out.hi[i] = bits(e.hi[i]), out.lo[i] = bits(e.lo[i]), out.bound[i] = bits(e.bound[i]);
    return out;
}

// The second decider, as the routine calls it: the outcome, and q where
// it decided (with an exact r, whether the x87 raised inexact too).
__attribute__((noipa)) int replay(double a, double b, double c, double d, bool exact_r, uint64_t q[2])
{
    namespace r = divdc3::replay;
    const f::Divisor v = f::ordered(c, d);
    __complex__ double z = 0;
    const r::Outcome o = exact_r ? r::divide<true>(a, b, v.large[0], v.small[0], v.by_d, z)
                                 : r::divide(a, b, v.large[0], v.small[0], v.by_d, z);
    q[0] = o == r::Outcome::in_doubt ? 0 : bits(__real__ z);
    q[1] = o == r::Outcome::in_doubt ? 0 : bits(__imag__ z);
    return static_cast<int>(o);
}

} // namespace DIVDC3_LANES_FORM
