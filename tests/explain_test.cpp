// SPDX-License-Identifier: BSL-1.0
// cdiv --explain's trace, held against the exact model step by step: for a
// handful of telling quotients, the branch it took, the value and the flags
// of each named step (r, den, x, y) and the recovery case, then its result
// against a direct call.
#include <cstdint>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "model/against.h"
#include "model/model.h"
#include "trace.h"

namespace {

using model::Ext;

// An extended value's 80-bit pattern, from the model's representation.
trace::Pattern pattern_of(const Ext &e)
{
    const uint16_t sign = e.negative ? 0x8000 : 0;
    switch (e.kind) {
    case Ext::zero: return {sign, 0};
    case Ext::infinite: return {static_cast<uint16_t>(sign | 0x7fff), uint64_t{1} << 63};
    case Ext::nan: return {static_cast<uint16_t>(sign | 0x7fff), e.sig};
    case Ext::finite: break;
    }
    const int shift = __builtin_clzll(e.sig);
    return {static_cast<uint16_t>(sign | (e.exp - shift + 63 + 16383)), e.sig << shift};
}

std::string text(const trace::Pattern &p)
{
    char s[32];
    std::snprintf(s, sizeof s, "%04x %016llx", p.sign_exponent, static_cast<unsigned long long>(p.significand));
    return s;
}

const trace::Step *named(const trace::Trace &t, const std::string &name)
{
    for (const trace::Step &s : t.steps)
        if (s.name == name)
            return &s;
    return nullptr;
}

struct Case {
    const char *why;
    uint64_t a, b, c, d;
    harness::Mode mode;
    bool by_d;               // the branch
    const char *recovery;    // "" no recovery, else the name that shows its case, or "none"
};

const Case cases[] = {
    {"|d| > |c|", 0x3ff0000000000000, 0x4000000000000000, 0x4008000000000000, 0x4010000000000000, {}, true, ""},
    {"|c| > |d|", 0x4010000000000000, 0x4008000000000000, 0x4000000000000000, 0x3ff0000000000000, {}, false, ""},
    {"the tie divides by c", 0, 0, 0x3ff0000000000000, 0xbff0000000000000, {}, false, ""},
    {"equal high words: the low word decides", 0x3ff0000000000000, 0x3ff0000000000000, 0x3ff0000000000000,
     0x3ff0000000000001, {}, true, ""},
    {"a zero's sign from the rounding mode", 0x3ff0000000000000, 0x3ff0000000000000, 0x3ff0000000000000,
     0x3ff0000000000000, {FE_DOWNWARD, 64}, false, ""},
    {"a numerator beyond double's range", 0x7fe0000000000000, 0x7fe0000000000000, 0x4000000000000000,
     0x4000000000000000, {}, false, ""},
    {"at 24 bits", 0x3ff0000000000000, 0x4000000000000000, 0x4008000000000000, 0x4010000000000000,
     {FE_TONEAREST, 24}, true, ""},
    {"a signalling NaN", 0x7ff0000000000001, 0x3ff0000000000000, 0x3ff0000000000000, 0, {}, false, "none"},
    {"nonzero over zero", 0x3ff0000000000000, 0, 0x8000000000000000, 0, {}, false, "s"},
    {"infinite over finite", 0x7ff0000000000000, 0x7ff8000000000000, 0x3ff0000000000000, 0x3ff0000000000000, {},
     false, "a'"},
    {"finite over infinite", 0x3ff0000000000000, 0x3ff0000000000000, 0xfff0000000000000, 0x7ff0000000000000, {},
     false, "c'"},
    {"no case holds", 0x7ff8000000000000, 0x7ff8000000000000, 0, 0, {}, false, "none"},
    {"a NaN divisor", 0x3ff0000000000000, 0x3ff0000000000000, 0x3ff0000000000000, 0x7ff8000000000000, {}, true,
     "none"},
};

// A failing case shows its reason.
[[maybe_unused]] void PrintTo(const Case &k, std::ostream *os) { *os << k.why; }

class Explain : public testing::TestWithParam<Case> {};

TEST_P(Explain, StepsAreTheModelsSteps)
{
    const Case &k = GetParam();
    if (!harness::honours(k.mode))
        GTEST_SKIP() << "this build rounds every operation to 64 bits";
    const trace::Trace t = trace::divide(k.a, k.b, k.c, k.d, k.mode);

    // The branch, from the first operation.
    std::string first;
    for (const trace::Step &s : t.steps)
        if (s.kind == trace::Step::operation) {
            first = s.text;
            break;
        }
    EXPECT_EQ(first, k.by_d ? "c / d" : "d / c");

    // r, den, x and y, each computed by the model alone, with its own flags.
    const model::Mode mode = model::from_harness(k.mode);
    model::Fpu f(mode);
    const Ext a = f.load(k.a), b = f.load(k.b), c = f.load(k.c), d = f.load(k.d);
    const auto alone = [&mode](auto op) {
        model::Fpu g(mode);
        const Ext v = op(g);
        return std::pair{v, g.flags()};
    };
    const Ext &big = k.by_d ? d : c, &small = k.by_d ? c : d;
    const auto [r, r_flags] = alone([&](model::Fpu &g) { return g.div(small, big); });
    const auto [den, den_flags] = alone([&](model::Fpu &g) { return g.add(f.mul(small, r), big); });
    const Ext x_num = k.by_d ? f.add(f.mul(a, r), b) : f.add(f.mul(b, r), a);
    const Ext y_num = k.by_d ? f.sub(f.mul(b, r), a) : f.sub(b, f.mul(a, r));
    const auto [x, x_flags] = alone([&](model::Fpu &g) { return g.div(x_num, den); });
    const auto [y, y_flags] = alone([&](model::Fpu &g) { return g.div(y_num, den); });
    const struct {
        const char *name;
        Ext value;
        int flags;
    } want[] = {{"r", r, r_flags}, {"den", den, den_flags}, {"x", x, x_flags}, {"y", y, y_flags}};
    for (const auto &w : want) {
        SCOPED_TRACE(w.name);
        const trace::Step *s = named(t, w.name);
        ASSERT_NE(s, nullptr) << "no step named " << w.name;
        EXPECT_EQ(text(s->value), text(pattern_of(w.value)));
        EXPECT_EQ(harness::flag_names(s->flags), harness::flag_names(w.flags));
    }

    // The recovery: entered when both parts are NaN, and which case held.
    bool x_nan = false, y_nan = false;
    for (const trace::Step &s : t.steps)
        if (s.kind == trace::Step::test) {
            x_nan |= s.text == "x is NaN" && s.truth;
            y_nan |= s.text == "y is NaN" && s.truth;
        }
    const std::string recovery = k.recovery;
    EXPECT_EQ(x_nan && y_nan, !recovery.empty());
    for (const char *name : {"s", "a'", "c'"})
        EXPECT_EQ(named(t, name) != nullptr, recovery == name) << name;

    // The whole: the model's, and the routine's.
    const model::Result m = model::divide(k.a, k.b, k.c, k.d, mode);
    EXPECT_EQ(harness::hex(t.x), harness::hex(m.x));
    EXPECT_EQ(harness::hex(t.y), harness::hex(m.y));
    EXPECT_EQ(harness::flag_names(t.flags), harness::flag_names(m.flags));
    const harness::Result direct = harness::divide_bits(k.a, k.b, k.c, k.d, k.mode);
    EXPECT_EQ(t.x, direct.x);
    EXPECT_EQ(t.y, direct.y);
    EXPECT_EQ(t.flags, direct.flags);
}

TEST(Explain, TheLoadOfASignallingNaNRaisesInvalid)
{
    const trace::Trace t = trace::divide(0x7ff0000000000001, 0x3ff0000000000000, 0x3ff0000000000000, 0, {});
    ASSERT_FALSE(t.steps.empty());
    EXPECT_EQ(t.steps[0].kind, trace::Step::load);
    EXPECT_EQ(t.steps[0].text, "a");
    EXPECT_EQ(t.steps[0].flags, harness::kInvalid);
    // Quieted on the way in, the payload moved up to the extended significand.
    EXPECT_EQ(text(t.steps[0].value), "7fff c000000000000800");
}

TEST(Explain, ANumeratorBeyondDoublesRangeKeepsItsValue)
{
    // (2^1023 + 2^1023 i) / (2 + 2i): b * r + a is 2^1024, above every double.
    const trace::Trace t = trace::divide(0x7fe0000000000000, 0x7fe0000000000000, 0x4000000000000000,
                                         0x4000000000000000, {});
    bool seen = false;
    for (const trace::Step &s : t.steps)
        if (s.text == "b * r + a") {
            seen = true;
            EXPECT_EQ(text(s.value), "43ff 8000000000000000");
            EXPECT_EQ(s.flags, 0);
        }
    EXPECT_TRUE(seen);
    EXPECT_EQ(harness::hex(t.x), "7fd0000000000000");
}

INSTANTIATE_TEST_SUITE_P(Quotients, Explain, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case> &info) { return "case" + std::to_string(info.index + 1); });

} // namespace
