// SPDX-License-Identifier: BSL-1.0
// The portable routine's two ways through a quotient: the common path
// (four normal operands, finite nonzero intermediates, two normal parts)
// and the whole format, which takes every other operand set and whatever
// the common path leaves. One table names the way each row must take;
// under every rounding mode the row must take it, the common path must
// agree with the whole format where it finishes, and the delivered object
// (its symbol renamed) must give the x87 routine's bits and flags.
#include <gtest/gtest.h>

#include <cmath>

#include "soft/extended.h"
#include "harness.h"
#include "quotient.h"

extern "C" __complex__ double divdc3_portable(double, double, double, double);

namespace {

namespace s = divdc3::soft;

enum class Way { common, left, whole };

struct Case {
    const char *name;
    double a, b, c, d;
    Way way;
};

const double inf = HUGE_VAL, nan = std::nan("");

const Case kCases[] = {
    // The common path finishes.
    {"c the larger part", 1, 2, 3, 0.5, Way::common},
    {"d the larger part", 1, 2, 0.5, 3, Way::common},
    {"equal magnitudes", 1, -2, 0.75, -0.75, Way::common},
    {"mixed signs", -1.5, 2.25, -3.0, 7.0, Way::common},
    {"parts near the top of double's range", 1e300, -1e300, 3, 4, Way::common},
    {"parts near the bottom of double's range", 1e-300, 3e-300, 2, 1, Way::common},
    {"a numerator beyond double's range", 1.5e308, 1.5e308, 4, 2, Way::common},
    // The common path is left: a part cancels to zero, or leaves the normal range.
    {"the imaginary part cancels", 1, 1, 1, 1, Way::left},
    {"the real part cancels", 1, -1, 1, 1, Way::left},
    {"the real part overflows", 1e300, 1e300, 1e-300, 1e-300, Way::left},
    {"a subnormal real part", 1e-300, 1e-300, 1e10, 1e10, Way::left},
    {"both parts underflow to zero", 1e-300, 1e-300, 1e300, 1e300, Way::left},
    // An operand that is not a normal double: the whole format at once.
    {"a zero imaginary dividend", 1, 0, 3, 4, Way::whole},
    {"a subnormal divisor part", 1, 2, 3, 0x1p-1074, Way::whole},
    {"a zero divisor", 1, 2, 0, 0, Way::whole},
    {"an infinite dividend part", inf, 1, 2, 3, Way::whole},
    {"a NaN divisor part", 1, 2, nan, 3, Way::whole},
};

struct Evaluation {
    harness::Result result;
    bool left;
};

template <s::Rounding M> Evaluation on_common_path(const divdc3::Operands &o)
{
    s::Common<M> common;
    __complex__ double q;
    divdc3::quotient(common, o, q);
    return {{harness::to_bits(__real__ q), harness::to_bits(__imag__ q), static_cast<int>(common.flags())},
            common.left};
}

Evaluation on_common_path(const divdc3::Operands &o, int rounding)
{
    switch (s::rounding_from(rounding)) {
    case s::Rounding::down: return on_common_path<s::Rounding::down>(o);
    case s::Rounding::up: return on_common_path<s::Rounding::up>(o);
    case s::Rounding::toward_zero: return on_common_path<s::Rounding::toward_zero>(o);
    default: return on_common_path<s::Rounding::nearest>(o);
    }
}

harness::Result in_whole_format(const divdc3::Operands &o, int rounding)
{
    s::Env env(s::rounding_from(rounding), 64);
    __complex__ double q;
    divdc3::quotient(env, o, q);
    return {harness::to_bits(__real__ q), harness::to_bits(__imag__ q), static_cast<int>(env.flags)};
}

bool all_normal(const divdc3::Operands &o)
{
    return std::isnormal(o.a) && std::isnormal(o.b) && std::isnormal(o.c) && std::isnormal(o.d);
}

class Paths : public testing::TestWithParam<Case> {};

TEST_P(Paths, TakesItsWayAndGivesTheX87Result)
{
    const Case &k = GetParam();
    const divdc3::Operands o{k.a, k.b, k.c, k.d};
    for (const int rounding : harness::kRoundings) {
        SCOPED_TRACE(harness::rounding_name(rounding));
        const harness::Result whole = in_whole_format(o, rounding);
        if (k.way == Way::whole) {
            EXPECT_FALSE(all_normal(o));
        } else {
            ASSERT_TRUE(all_normal(o));
            const Evaluation common = on_common_path(o, rounding);
            EXPECT_EQ(common.left, k.way == Way::left);
            if (!common.left) {
                EXPECT_EQ(common.result, whole);
            }
        }
        const harness::Mode m{rounding, 64};
        harness::Result object;
        {
            const harness::ScopedMode scope(m);
            object = harness::divide_bits(&divdc3_portable, harness::to_bits(k.a), harness::to_bits(k.b),
                                          harness::to_bits(k.c), harness::to_bits(k.d));
        }
        const harness::Result x87 =
            harness::divide_bits(harness::to_bits(k.a), harness::to_bits(k.b), harness::to_bits(k.c),
                                 harness::to_bits(k.d), m);
        EXPECT_EQ(object, x87) << "object " << harness::hex(object.x) << " " << harness::hex(object.y) << " ["
                               << harness::flag_names(object.flags) << "], x87 " << harness::hex(x87.x) << " "
                               << harness::hex(x87.y) << " [" << harness::flag_names(x87.flags) << "]";
        EXPECT_EQ(whole, x87);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Paths, testing::ValuesIn(kCases), [](const testing::TestParamInfo<Case> &info) {
    std::string name;
    for (const char *p = info.param.name; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

} // namespace
