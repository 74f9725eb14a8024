// SPDX-License-Identifier: BSL-1.0
// The software format's wide-integer steps, each against its definition:
// the reciprocal v of d is the largest with (2^64 + v) * d <= 2^128 - 1,
// divide_128 gives q and r with q * d + r = u1 * 2^64 + u0 and r < d (both
// checked in the compiler's own 128-bit products and sums alone), and the
// format's two-halves values add, compare and shift as those do.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "extended.h"

namespace {

namespace s = divdc3::soft;
using u128 = unsigned __int128;  // the reference's own

u128 native(s::u128 v) { return u128{v.hi} << 64 | v.lo; }
s::u128 halves(u128 v) { return s::wide(static_cast<uint64_t>(v >> 64), static_cast<uint64_t>(v)); }

// (2^64 + v) * d, and whether it passed 2^128.
u128 scaled(uint64_t v, uint64_t d, bool &carry)
{
    const u128 p = u128{v} * d, top = u128{d} << 64;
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
    const u128 back = u128{q} * d + r;
    EXPECT_GE(back, u128{q} * d) << std::hex << u1 << " " << u0 << " / " << d;
    EXPECT_EQ(back, u128{u1} << 64 | u0) << std::hex << u1 << " " << u0 << " / " << d;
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
    const u128 values[] = {u128{0x8000000000000001} << 64 | 0x8000000000000001, 1, u128{1} << 64,
                           u128{0xfedcba9876543210} << 64 | 0x0123456789abcdef, ~u128{0}};
    for (const u128 v : values) {
        for (const int n : {0, 1, 2, 31, 62, 63, 64, 65, 100, 126, 127}) {
            EXPECT_EQ(native(s::shifted_left(halves(v), n)), v << n) << n;
            const u128 lost = (v & ((u128{1} << n) - 1)) != 0;
            EXPECT_EQ(native(s::shifted_right_sticky(halves(v), n)), (v >> n) | lost) << n;
        }
        for (const int n : {128, 129, 1000})
            EXPECT_EQ(native(s::shifted_right_sticky(halves(v), n)), u128{1}) << n;
        for (const int n : {0, 1, 63, 64, 65, 127}) {
            const u128 shifted = v >> n;
            if (shifted == 0)
                continue;
            int zeros = 0;  // by a bit at a time
            while (!(shifted << zeros >> 127))
                zeros++;
            EXPECT_EQ(s::leading_zeros(halves(shifted)), zeros) << n;
        }
    }
    EXPECT_EQ(native(s::shifted_right_sticky(halves(0), 200)), u128{0});
}

// The sum carries from the low half into the high one and wraps modulo
// 2^128; the order compares the high halves first and the low ones on a
// tie; the product is the full 128 bits.
TEST(Halves, SumOrderAndProduct)
{
    std::mt19937_64 g(2412);
    const uint64_t edges[] = {0, 1, 0x7fffffffffffffff, 0x8000000000000000, ~uint64_t{0}};
    std::vector<u128> values;
    for (const uint64_t hi : edges)
        for (const uint64_t lo : edges)
            values.push_back(u128{hi} << 64 | lo);
    for (int i = 0; i < 20; i++)
        values.push_back(u128{g()} << 64 | g());
    for (const u128 x : values)
        for (const u128 y : values) {
            EXPECT_EQ(native(s::plus(halves(x), halves(y))), x + y);
            EXPECT_EQ(s::greater(halves(x), halves(y)), x > y);
        }
    for (const uint64_t x : edges)
        for (const uint64_t y : edges)
            EXPECT_EQ(native(s::product(x, y)), u128{x} * y);
    for (int i = 0; i < 100000; i++) {
        const uint64_t x = g(), y = g();
        EXPECT_EQ(native(s::product(x, y)), u128{x} * y);
    }
}

} // namespace
