// SPDX-License-Identifier: BSL-1.0
// The software format's wide-integer steps, each against its definition:
// the reciprocal v of d is the largest with (2^64 + v) * d <= 2^128 - 1,
// divide_128 gives q and r with q * d + r = u1 * 2^64 + u0 and r < d (both
// checked in the compiler's own 128-bit products and sums alone), and the
// format's two-halves values add, compare and shift as those do.
//
// Built twice on a host with the 128-bit type: with the steps as that host
// builds them, and with DIVDC3_WIDE_PIECES, as a target without the type
// builds them (from 32-bit pieces), so that the pieces are held against
// the 128-bit type too.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "soft/wide.h"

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
// tie; the product is the full 128 bits. The edges are those of 64-bit
// halves and of 32-bit pieces, where each carry or borrow starts.
TEST(Halves, SumOrderAndProduct)
{
    std::mt19937_64 g(2412);
    const uint64_t edges[] = {0,
                              1,
                              0xffffffff,
                              0x100000000,
                              0x7fffffffffffffff,
                              0x8000000000000000,
                              0x80000000ffffffff,
                              0xffffffff00000000,
                              0xfffffffeffffffff,
                              ~uint64_t{0} - 1,
                              ~uint64_t{0}};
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

// A million random operands: products of any two integers and of two
// significands (top bits set, as the format multiplies them), and orders
// of values whose high halves are random, equal or one apart, so that the
// low halves decide a third of them.
TEST(Halves, RandomProductsAndOrders)
{
    std::mt19937_64 g(2301);
    const uint64_t top = uint64_t{1} << 63;
    for (int i = 0; i < 1000000; i++) {
        const uint64_t x = g(), y = g();
        ASSERT_EQ(native(s::product(x, y)), u128{x} * y) << std::hex << x << " * " << y;
        ASSERT_EQ(native(s::product(x | top, y | top)), u128{x | top} * (y | top)) << std::hex << x << " * " << y;
        const uint64_t x_hi = g(), pick = g() % 3;
        const uint64_t y_hi = pick == 0 ? g() : pick == 1 ? x_hi : x_hi + 1;
        const u128 a = u128{x_hi} << 64 | x, b = u128{y_hi} << 64 | y;
        ASSERT_EQ(s::greater(halves(a), halves(b)), a > b) << std::hex << x_hi << " " << x << " > " << y_hi << " " << y;
        ASSERT_EQ(s::greater(halves(b), halves(a)), b > a) << std::hex << y_hi << " " << y << " > " << x_hi << " " << x;
    }
}

#if !DIVDC3_WIDE_NATIVE
// The 64-bit shifts built from 32-bit halves, at every count (the halves
// meet or part at 0, 31, 32 and 63), over values with a bit at each end of
// each half and random ones. Where the host builds them natively they are
// its own shifts, the reference here, and there is nothing to compare.
TEST(Shifts, SixtyFourBitsFromHalvesAtEveryCount)
{
    std::mt19937_64 g(6432);
    std::vector<uint64_t> values = {1, 0x80000000, 0x100000000, 0x8000000000000000, 0x8000000180000001,
                                    0xffffffff, 0xffffffff00000000, ~uint64_t{0}};
    while (values.size() < 16384)
        values.push_back(g());
    for (int n = 0; n < 64; n++)
        for (const uint64_t v : values) {
            ASSERT_EQ(s::shifted_left(v, n), v << n) << std::hex << v << " << " << std::dec << n;
            ASSERT_EQ(s::shifted_right(v, n), v >> n) << std::hex << v << " >> " << std::dec << n;
        }
}
#endif

} // namespace
