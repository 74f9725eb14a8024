// SPDX-License-Identifier: BSL-1.0
// The exact model checked on its own: against the table of quotients, and
// on the x87 behaviours it imitates, each worked out by hand.
#include <cfenv>

#include <gtest/gtest.h>

#include "cases.h"
#include "harness.h"
#include "model/against.h"

namespace {

// Runs the model's whole quotient over a table of cases, then its single operations on chosen bit
// patterns. Most operands enter through load, pass through arithmetic that may round and raise
// flags, and leave through store as bits to compare; the store test builds its Ext values
// directly. An Fpu gathers flags and has no way to clear them, so a flag check covers everything
// done on that object so far, and its place among the calls matters.
TEST(Model, AgreesWithTheTable)
{
    for (const table::Case &k : table::cases) {
        SCOPED_TRACE(k.why);
        const model::Result got = model::divide(k.a.v, k.b.v, k.c.v, k.d.v, model::from_harness(k.mode));
        // Bits are compared rather than doubles, so -0 differs from +0 and a NaN must match in
        // sign and payload.
        EXPECT_EQ(harness::hex(got.x), harness::hex(k.x.v));
        EXPECT_EQ(harness::hex(got.y), harness::hex(k.y.v));
        EXPECT_EQ(harness::flag_names(got.flags), harness::flag_names(k.flags));
    }
}

using model::Ext;

// One bit more than a double keeps, so rounding to 53 bits is an exact tie, and ties-to-even
// carries up to 2^54. Scaled by 2^-1076 that is 2^-1022, the smallest normal; scaled by 2^970 it
// is 2^1024, past DBL_MAX.
constexpr uint64_t kOnes54 = (uint64_t{1} << 54) - 1;

// Stores to double: tininess after rounding, underflow only when inexact,
// overflow by mode.
TEST(Model, StoreToDouble)
{
    const struct {
        const char *why;
        Ext v;
        model::Rounding rounding;
        // In the tiny downward row, store returns to the exact value, 2^52 - 1/4 units of 2^-1074,
        // and rounds that down to 2^52 - 1, which is 0x000fffffffffffff.
        uint64_t bits;
        int flags;
    } stores[] = {
        {"0x1.fffffffffffff8p-1023 to nearest rounds up to the smallest normal",
         {Ext::finite, false, kOnes54, -1076}, model::nearest, 0x0010000000000000, model::inexact},
        {"upward: the same", {Ext::finite, false, kOnes54, -1076}, model::up, 0x0010000000000000, model::inexact},
        {"downward: tiny after rounding, a subnormal",
         {Ext::finite, false, kOnes54, -1076}, model::down, 0x000fffffffffffff, model::underflow | model::inexact},
        {"toward zero: the same", {Ext::finite, false, kOnes54, -1076}, model::toward_zero, 0x000fffffffffffff,
         model::underflow | model::inexact},
        {"an exact subnormal raises nothing", {Ext::finite, false, 1, -1074}, model::nearest, 1, 0},
        {"half the smallest subnormal ties to zero", {Ext::finite, true, 1, -1075}, model::nearest,
         0x8000000000000000, model::underflow | model::inexact},
        {"0x1.fffffffffffff8p+1023 overflows to nearest", {Ext::finite, false, kOnes54, 970}, model::nearest,
         0x7ff0000000000000, model::overflow | model::inexact},
        {"downward it rounds to DBL_MAX: no overflow", {Ext::finite, false, kOnes54, 970}, model::down,
         0x7fefffffffffffff, model::inexact},
        {"2^1024 downward overflows to DBL_MAX", {Ext::finite, false, 1, 1024}, model::down,
         0x7fefffffffffffff, model::overflow | model::inexact},
        {"-2^1024 downward overflows to -inf", {Ext::finite, true, 1, 1024}, model::down,
         0xfff0000000000000, model::overflow | model::inexact},
        {"an extended NaN's payload is truncated",
         {Ext::nan, true, 0xc0000000000007ff, 0}, model::nearest, 0xfff8000000000000, 0},
    };
    for (const auto &s : stores) {
        SCOPED_TRACE(s.why);
        // A new Fpu for each row keeps earlier flags out. The 64 has no effect here, since store
        // reads only the rounding mode.
        model::Fpu f({s.rounding, 64});
        EXPECT_EQ(harness::hex(f.store(s.v)), harness::hex(s.bits));
        EXPECT_EQ(harness::flag_names(f.flags()), harness::flag_names(s.flags));
    }
}

TEST(Model, NaNs)
{
    model::Fpu f({model::nearest, 64});
    // A signalling NaN is quieted on the load, raising invalid.
    const Ext s = f.load(0x7ff0000000000001);
    EXPECT_EQ(f.flags(), model::invalid);
    // Load shifts the fraction up 11 bits and sets the quiet bit; store shifts back, so payload 1
    // survives beside the new quiet bit.
    EXPECT_EQ(f.store(s), 0x7ff8000000000001u);

    model::Fpu g({model::nearest, 64});
    const Ext small = g.load(0xfff8000000000001), big = g.load(0x7ff8000000000002);
    const Ext plus = g.load(0x7ff8000000000001);
    EXPECT_EQ(g.flags(), 0) << "quiet NaNs load quietly";
    EXPECT_EQ(g.store(g.add(small, big)), 0x7ff8000000000002u) << "the larger significand wins";
    EXPECT_EQ(g.store(g.mul(big, small)), 0x7ff8000000000002u);
    // This holds because sub looks for NaNs before flipping y's sign. Flipping first would make
    // both negative and give 0xfff8000000000001.
    EXPECT_EQ(g.store(g.sub(small, plus)), 0x7ff8000000000001u) << "equal significands: the positive one";
    EXPECT_EQ(g.store(g.div(g.load(0x3ff0000000000000), small)), 0xfff8000000000001u) << "one NaN propagates";
    EXPECT_EQ(g.flags(), 0);

    const Ext inf = g.load(0x7ff0000000000000), zero = g.load(0);
    EXPECT_EQ(g.store(g.mul(inf, zero)), 0xfff8000000000000u) << "invalid gives the default NaN";
    EXPECT_EQ(g.flags(), model::invalid);
}

TEST(Model, ArithmeticRoundsToThePrecisionControl)
{
    // 1 + 2^-52 keeps its last bit at 53 and 64 bits, not at 24; adding a
    // zero is an operation that rounds too.
    const uint64_t one_plus = 0x3ff0000000000001;
    for (const int precision : {24, 53, 64}) {
        SCOPED_TRACE(precision);
        model::Fpu f({model::nearest, precision});
        // Load never rounds, so at 24 bits the last bit can be lost only in add.
        const Ext sum = f.add(f.load(one_plus), f.load(0));
        EXPECT_EQ(f.store(sum), precision == 24 ? 0x3ff0000000000000u : one_plus);
        EXPECT_EQ(f.flags(), precision == 24 ? model::inexact : 0);
    }
    // The exponent range stays the extended one: (DBL_MAX + DBL_MAX) / 2 is exact.
    model::Fpu g({model::nearest, 64});
    // The sum, (2^53 - 1) * 2^972, is beyond any double, yet raises nothing: overflow is judged
    // only in store, after the division has halved it.
    const Ext exact = g.div(g.add(g.load(0x7fefffffffffffff), g.load(0x7fefffffffffffff)), g.load(0x4000000000000000));
    EXPECT_EQ(g.store(exact), 0x7fefffffffffffffu);
    EXPECT_EQ(g.flags(), 0);
    // An exact zero sum is +0, or -0 when rounding down.
    for (const model::Rounding r : {model::nearest, model::down}) {
        model::Fpu h({r, 64});
        const Ext z = h.sub(h.load(0x3ff0000000000000), h.load(0x3ff0000000000000));
        EXPECT_EQ(h.store(z), r == model::down ? 0x8000000000000000u : 0u);
    }
}

TEST(Model, DivisionByZero)
{
    model::Fpu f({model::nearest, 64});
    // The signs differ, so the infinity is negative. Storing an infinity adds no overflow flag.
    EXPECT_EQ(f.store(f.div(f.load(0xbff0000000000000), f.load(0))), 0xfff0000000000000u);
    EXPECT_EQ(f.flags(), model::divide_by_zero);
}

} // namespace
