// SPDX-License-Identifier: BSL-1.0
// The table of quotients: operands, the mode they run under, and the exact
// bits and flags of both parts. Expected values were worked out from the
// arithmetic the routine is meant to perform (each step rounded in the
// extended format, one rounding to double per part), never from its output.
// The routine and the exact model are both checked against it.
#pragma once

#include <bit>
#include <cfenv>
#include <cstdint>

#include "harness.h"

namespace table {

using harness::Mode;

// An operand or result given either as a double or as an exact bit pattern.
struct Bits {
    uint64_t v;
    constexpr Bits(double d) : v(std::bit_cast<uint64_t>(d)) {}
    struct Raw {
        uint64_t v;
    };
    constexpr Bits(Raw r) : v(r.v) {}
};
constexpr Bits::Raw operator""_b(unsigned long long v) { return {v}; }

constexpr Bits inf = 0x7ff0000000000000_b, ninf = 0xfff0000000000000_b;
constexpr Bits qnan = 0x7ff8000000000000_b;     // the plain quiet NaN
constexpr Bits indefinite = 0xfff8000000000000_b;  // what an invalid operation makes
constexpr Bits nz = 0x8000000000000000_b;       // -0

constexpr int IE = harness::kInvalid, ZE = harness::kDivideByZero, OE = harness::kOverflow,
              UE = harness::kUnderflow, PE = harness::kInexact, none = 0;

constexpr Mode nearest{FE_TONEAREST, 64}, down{FE_DOWNWARD, 64}, up{FE_UPWARD, 64},
    zero{FE_TOWARDZERO, 64};

struct Case {
    const char *why;
    Bits a, b, c, d;
    Bits x, y;
    int flags;
    Mode mode = nearest;
};

inline const Case cases[] = {
    // Smith's method, both branches, and the tie.
    {"|c| < |d|: r = 0.75, den = 6.25", 1, 2, 3, 4, 0x1.c28f5c28f5c29p-2, 0x1.47ae147ae147bp-4, PE},
    {"the same toward zero", 1, 2, 3, 4, 0x1.c28f5c28f5c28p-2, 0x1.47ae147ae147ap-4, PE, zero},
    {"the same at 24-bit precision", 1, 2, 3, 4, 0x1.c28f5cp-2, 0x1.47ae14p-4, PE, {FE_TONEAREST, 24}},
    {"the same at 53-bit precision, upward", 1, 2, 3, 4, 0x1.c28f5c28f5c29p-2, 0x1.47ae147ae147bp-4, PE, {FE_UPWARD, 53}},
    {"1/3 at 24-bit precision", 1, 0, 3, 0, 0x1.555556p-2, 0, PE, {FE_TONEAREST, 24}},
    {"1/3 at 53-bit precision", 1, 0, 3, 0, 0x1.5555555555555p-2, 0, PE, {FE_TONEAREST, 53}},
    {"tie |c| = |d| divides by c: dividing by d would give -0", 0, 0, 1, -1, 0, 0, none},
    {"|c| just above |d| divides by c", 1, 1, 0x1.0000000000001p0, 1, 0x1.fffffffffffffp-1, 0x1p-53, PE},
    {"|d| just above |c| divides by d: equal high words, the low word decides", 1, 1, 1, 0x1.0000000000001p0,
     0x1.fffffffffffffp-1, -0x1p-53, PE},
    {"the real part's zero takes den's negative sign", 3, 1, 1, -3, nz, 1, PE},
    // The branch from each divisor part's words, whatever the byte order:
    // read swapped, these divide by d.
    {"|c| > |d| by the high words, |c| < |d| by the low words: dividing by d would give -0", 0, 0, 2,
     0xbff0000000000001_b, 0, 0, PE},
    {"d = -0 divides by c: its sign bit is in the high word, which is masked", -1e-6, -1e-6, 1e6, nz, -1e-12,
     -1e-12, PE},

    // Signed zeros, and the rounding mode deciding a zero's sign.
    {"-0 - 0i keeps the real part's -0", nz, nz, 1, 0, nz, 0, none},
    {"0 - 0i keeps the imaginary part's -0", 0, nz, 1, 0, 0, nz, none},
    {"z/z: 1 - 1 is +0 to nearest", 1, 1, 1, 1, 1, 0, none},
    {"z/z: 1 - 1 is -0 downward", 1, 1, 1, 1, 1, nz, none, down},

    // Intermediates outside double's range keep their value.
    {"numerator b*r + a above DBL_MAX", 1.5e308, 1.5e308, 2, 2, 7.5e307, 0, none},
    {"r = 2^-1084 below the subnormals still counts in b*r", 0x1p-74, 0x1p1000, 0x1p-1074, 0x1p10,
     0x1p990, -0x1.ff8p-85, PE},

    // Overflow and underflow happen only at the store.
    {"2*DBL_MAX overflows to nearest", 0x1.fffffffffffffp1023, 0, 0.5, 0, inf, 0, OE | PE},
    {"2*DBL_MAX toward zero gives DBL_MAX", 0x1.fffffffffffffp1023, 0, 0.5, 0, 0x1.fffffffffffffp1023, 0,
     OE | PE, zero},
    {"2^-1075 ties to +0", 0x1p-1074, 0, 2, 0, 0, 0, UE | PE},
    {"2^-1075 upward is the smallest subnormal", 0x1p-1074, 0, 2, 0, 0x1p-1074, 0, UE | PE, up},
    {"an exact subnormal raises nothing", 0x1p-1073, 0, 2, 0, 0x1p-1074, 0, none},

    // NaNs: propagation, payloads, signalling operands.
    {"one NaN part beside an infinite one: no recovery", inf, 0, 1, 0, inf, indefinite, IE},
    {"NaN in c: unordered compare divides by c, quietly", 1, 1, qnan, 0, qnan, qnan, none},
    {"NaN in d", 1, 1, 0, qnan, qnan, qnan, none},
    {"a NaN's payload reaches both parts", 0x7ff8000000000005_b, 1, 1, 1, 0x7ff8000000000005_b,
     0x7ff8000000000005_b, none},
    {"of two NaNs the larger significand wins, whatever its sign", 0xfff8000000000005_b, 0x7ff8000000000007_b,
     1, 1, 0x7ff8000000000007_b, 0x7ff8000000000007_b, none},
    {"of equal significands the positive one wins", 0xfff8000000000005_b, 0x7ff8000000000005_b, 1, 1,
     0x7ff8000000000005_b, 0x7ff8000000000005_b, none},
    {"signalling NaN dividend raises invalid and comes out quiet", 0x7ff0000000000001_b, 1, 1, 1,
     0x7ff8000000000001_b, 0x7ff8000000000001_b, IE},
    {"signalling NaN divisor", 1, 1, 0x7ff4000000000000_b, 1, 0x7ffc000000000000_b, 0x7ffc000000000000_b, IE},
    // MIPS's legacy encoding reads the quiet bit the other way round; the
    // routine reads it as the x87 does on every platform. So MIPS's own
    // default quiet NaN is a signalling one here, and the quiet NaNs the
    // routine gives back are signalling ones to MIPS's arithmetic.
    {"MIPS's quiet NaN dividend signals: invalid, and out with the top fraction bit set", 0x7ff7ffffffffffff_b, 1,
     1, 1, 0x7fffffffffffffff_b, 0x7fffffffffffffff_b, IE},
    {"MIPS's quiet NaN divisor signals too", 1, 1, 0x7ff7ffffffffffff_b, 0, 0x7fffffffffffffff_b,
     0x7fffffffffffffff_b, IE},

    // Nonzero over zero: the infinity takes c's sign, never d's.
    {"(1+i)/0", 1, 1, 0, 0, inf, inf, IE},
    {"(1+0i)/0: the imaginary part is inf*0", 1, 0, 0, 0, inf, indefinite, IE},
    {"(1+0i)/(-0+0i)", 1, 0, nz, 0, ninf, indefinite, IE},
    {"(1+0i)/(0-0i): d's sign plays no part", 1, 0, 0, nz, inf, indefinite, IE},
    {"(-1-i)/(-0-0i)", -1, -1, nz, nz, inf, inf, IE},
    {"(NaN+i)/0: b alone suffices", qnan, 1, 0, 0, qnan, inf, IE},
    {"(NaN+NaN i)/0: no case holds", qnan, qnan, 0, 0, qnan, qnan, IE},
    {"0/0: inf*0 in both parts", 0, 0, 0, 0, indefinite, indefinite, IE},

    // Infinite over finite.
    {"(inf+inf i)/1", inf, inf, 1, 0, inf, inf, IE},
    {"(inf+NaN i)/(1+i): b' is a zero", inf, qnan, 1, 1, inf, ninf, IE},
    {"(NaN-inf i)/(-1+i): a' is a zero", qnan, ninf, -1, 1, ninf, inf, IE},
    {"(inf+inf i)/(1+i): a zero sum gives NaN", inf, inf, 1, 1, inf, indefinite, IE},
    {"the sum c + d is inexact in the extended format", inf, inf, 0x1p1023, 0x1p-1074, inf, indefinite, IE | PE},
    {"(-inf+0i)/(1-i) is not NaN in both parts: no recovery", ninf, 0, 1, -1, ninf, ninf, none},
    {"infinite over NaN: no case holds", inf, 0, qnan, 1, qnan, qnan, IE},

    // Finite over infinite.
    {"(1+i)/(inf+inf i)", 1, 1, inf, inf, 0, 0, IE},
    {"(1+i)/(-inf+inf i): c' = -1, d' = 1", 1, 1, ninf, inf, 0, nz, IE},
    {"downward, the zero sum is -0", 1, 1, inf, inf, 0, nz, IE, down},
    {"zero operands: each zero keeps its sum's sign", nz, nz, inf, inf, nz, 0, IE},
    {"(1+NaN i)/inf: no case holds", 1, qnan, inf, 0, qnan, qnan, IE},
    {"inf/inf: no case holds", inf, 0, inf, 0, indefinite, indefinite, IE},
};

} // namespace table
