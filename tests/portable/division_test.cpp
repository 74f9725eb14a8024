// SPDX-License-Identifier: BSL-1.0
// The software format's wide-integer steps, each against its definition:
// the reciprocal v of d is the largest with (2^64 + v) * d <= 2^128 - 1,
// divide_128 gives q and r with q * d + r = u1 * 2^64 + u0 and r < d (both
// checked in 128-bit products and sums alone), and the shifts by a count
// in two 64-bit halves equal the compiler's own 128-bit shifts.
#include <gtest/gtest.h>

#include <random>

#include "extended.h"

namespace {

namespace s = divdc3::soft;
using s::u128;

// (2^64 + v) * d, and whether it passed 2^128.
u128 scaled(uint64_t v, uint64_t d, bool &carry)
{
    const u128 p = s::product(v, d), top = u128{d} << 64;
    carry = p + top < p;
    return p + top;
}

void expect_reciprocal(uint64_t d)
{
    const uint64_t v = s::reciprocal(d);
    bool carry;
    const u128 at_v = scaled(v, d, carry);
    EXPECT_FALSE(carry) << std::hex << d << ": " << v << " too large";
    EXPECT_LT(at_v + d, at_v) << std::hex << d << ": " << v << " too small";  // one more d passes 2^128
}

void expect_quotient(uint64_t u1, uint64_t u0, uint64_t d)
{
    uint64_t r;
    const uint64_t q = s::divide_128(u1, u0, d, s::reciprocal(d), r);
    EXPECT_LT(r, d) << std::hex << u1 << " " << u0 << " / " << d;
    const u128 back = s::product(q, d) + r;
    EXPECT_GE(back, s::product(q, d)) << std::hex << u1 << " " << u0 << " / " << d;
    EXPECT_EQ(back, s::wide(u1, u0)) << std::hex << u1 << " " << u0 << " / " << d;
}

// The ends of the divisor's range, and each side of every boundary of the
// first estimate's table (the divisor's top nine bits).
TEST(Reciprocal, AtTheEndsAndTableBoundaries)
{
    for (const uint64_t d : {uint64_t{1} << 63, (uint64_t{1} << 63) + 1, ~uint64_t{0}, ~uint64_t{0} - 1,
                             0xc000000000000000, 0xaaaaaaaaaaaaaaab, 0xffffffff00000000, 0x80000000ffffffff})
        expect_reciprocal(d);
    for (uint64_t top = 256; top < 512; top++) {
        const uint64_t first = top << 55, last = first + ((uint64_t{1} << 55) - 1);
        for (const uint64_t d : {first, first + 1, last - 1, last, first | 0x5555555555555})
            expect_reciprocal(d);
    }
}

TEST(Reciprocal, RandomDivisors)
{
    std::mt19937_64 g(20261224);
    for (int i = 0; i < 1000000; i++)
        expect_reciprocal(g() | uint64_t{1} << 63);
}

// The largest quotient (u1 = d - 1, u0 all ones), the smallest, and the
// significands the quotient divides (top bits set, the dividend's shifted
// by one when it is the larger).
TEST(Divide128, ExtremeAndTypicalOperands)
{
    const uint64_t top = uint64_t{1} << 63;
    for (const uint64_t d : {top, top + 1, ~uint64_t{0}, 0xb504f333f9de6484, 0xd555555555555555}) {
        expect_quotient(d - 1, ~uint64_t{0}, d);
        expect_quotient(0, 0, d);
        expect_quotient(0, 1, d);
        expect_quotient(d - 1, 0, d);
        expect_quotient(d >> 1, top, d);
        expect_quotient(top >> 1, 0, d);
    }
}

TEST(Divide128, RandomOperands)
{
    std::mt19937_64 g(1224);
    for (int i = 0; i < 1000000; i++) {
        const uint64_t d = g() | uint64_t{1} << 63, u1 = g() % d, u0 = g();
        expect_quotient(u1, u0, d);
    }
}

// Every count where the halves meet or part: 0, 1, 63, 64, 65, 127 (and
// 128 and beyond for the sticky shift, which leaves only whether anything
// was there).
TEST(Shifts, AtEveryCountWhereTheHalvesMeet)
{
    const u128 values[] = {s::wide(0x8000000000000001, 0x8000000000000001), s::wide(0, 1), s::wide(1, 0),
                           s::wide(0xfedcba9876543210, 0x0123456789abcdef), ~u128{0}};
    for (const u128 v : values) {
        for (const int n : {0, 1, 2, 31, 62, 63, 64, 65, 100, 126, 127}) {
            EXPECT_EQ(s::shifted_left(v, n), v << n) << n;
            const u128 lost = (v & ((u128{1} << n) - 1)) != 0;
            EXPECT_EQ(s::shifted_right_sticky(v, n), (v >> n) | lost) << n;
        }
        for (const int n : {128, 129, 1000})
            EXPECT_EQ(s::shifted_right_sticky(v, n), u128{1}) << n;
    }
    EXPECT_EQ(s::shifted_right_sticky(0, 200), u128{0});
}

} // namespace
