// SPDX-License-Identifier: BSL-1.0
// Checks the routine against the table of quotients.
#include <cinttypes>
#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "cases.h"
#include "harness.h"

namespace table {

// A failing row shows its reason, operands and mode.
[[maybe_unused]] void PrintTo(const Case &k, std::ostream *os)
{
    *os << k.why << ": (" << harness::hex(k.a.v) << ", " << harness::hex(k.b.v) << ") / ("
        << harness::hex(k.c.v) << ", " << harness::hex(k.d.v) << "), "
        << harness::rounding_name(k.mode.rounding) << "/" << k.mode.precision;
}

} // namespace table

namespace {

using table::Case;

class Quotient : public testing::TestWithParam<Case> {};

TEST_P(Quotient, BitsAndFlags)
{
    const Case &k = GetParam();
    if (!harness::honours(k.mode))
        GTEST_SKIP() << "this build rounds every operation to 64 bits, whatever the x87's precision control";
    const harness::Result got = harness::divide_bits(k.a.v, k.b.v, k.c.v, k.d.v, k.mode);
    EXPECT_EQ(harness::hex(got.x), harness::hex(k.x.v)) << "real part";
    EXPECT_EQ(harness::hex(got.y), harness::hex(k.y.v)) << "imaginary part";
    // Both directions: every expected flag raised, and no other.
    EXPECT_EQ(harness::flag_names(got.flags), harness::flag_names(k.flags));
}

INSTANTIATE_TEST_SUITE_P(Table, Quotient, testing::ValuesIn(table::cases),
                         [](const testing::TestParamInfo<Case> &info) {
                             return "row" + std::to_string(info.index + 1);
                         });

} // namespace
