// SPDX-License-Identifier: BSL-1.0
// The exact quotient that cdiv --exact prints, rounded once to double by
// hand-worked cases, and the error columns of cdiv --batch --exact against
// the accuracy report's own convention (support/exact.h).
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "differential/generators.h"
#include "exact.h"
#include "harness.h"

namespace {

struct Rounded {
    const char *why;
    double a, b, c, d;
    bool imaginary;
    mpfr_rnd_t rounding;
    uint64_t bits;
};

constexpr double kMax = 0x1.fffffffffffffp1023, kTiny = 0x1p-1074;

const Rounded rounded[] = {
    {"1/3 to nearest", 1, 0, 3, 0, false, MPFR_RNDN, 0x3fd5555555555555},
    {"1/3 up", 1, 0, 3, 0, false, MPFR_RNDU, 0x3fd5555555555556},
    {"1/3 down", 1, 0, 3, 0, false, MPFR_RNDD, 0x3fd5555555555555},
    {"-1/3 down", -1, 0, 3, 0, false, MPFR_RNDD, 0xbfd5555555555556},
    {"-1/3 toward zero", -1, 0, 3, 0, false, MPFR_RNDZ, 0xbfd5555555555555},
    {"the imaginary part, 2/5 - 1/5", 1, 2, 3, 4, true, MPFR_RNDN, 0x3fb47ae147ae147b},
    {"half the smallest subnormal ties to zero", kTiny, 0, 2, 0, false, MPFR_RNDN, 0},
    {"half the smallest subnormal, up", kTiny, 0, 2, 0, false, MPFR_RNDU, 1},
    {"three quarters of it rounds up", 3 * kTiny, 0, 4, 0, false, MPFR_RNDN, 1},
    {"three quarters of it toward zero", 3 * kTiny, 0, 4, 0, false, MPFR_RNDZ, 0},
    {"a third of it, to nearest", kTiny, 0, 3, 0, false, MPFR_RNDN, 0},
    {"a third of it, up", kTiny, 0, 3, 0, false, MPFR_RNDU, 1},
    {"-a third of it, down", -kTiny, 0, 3, 0, false, MPFR_RNDD, 0x8000000000000001},
    {"an exact subnormal", 2 * kTiny, 0, 2, 0, false, MPFR_RNDN, 1},
    {"a subnormal that rounds on its own grid", 5 * kTiny, 0, 4, 0, false, MPFR_RNDN, 1},
    {"1.5 units ties to even: 2", 3 * kTiny, 0, 2, 0, false, MPFR_RNDN, 2},
    {"2 DBL_MAX overflows to nearest", kMax, 0, 0.5, 0, false, MPFR_RNDN, 0x7ff0000000000000},
    {"2 DBL_MAX toward zero", kMax, 0, 0.5, 0, false, MPFR_RNDZ, 0x7fefffffffffffff},
    {"-2 DBL_MAX up", -kMax, 0, 0.5, 0, false, MPFR_RNDU, 0xffefffffffffffff},
    {"-2 DBL_MAX down", -kMax, 0, 0.5, 0, false, MPFR_RNDD, 0xfff0000000000000},
    {"DBL_MAX itself", kMax, 0, 1, 0, false, MPFR_RNDU, 0x7fefffffffffffff},
};

TEST(Exact, RoundsOnceToDouble)
{
    for (const Rounded &k : rounded) {
        SCOPED_TRACE(k.why);
        EXPECT_EQ(harness::hex(harness::to_bits(exact::to_double(k.a, k.b, k.c, k.d, k.imaginary, k.rounding))),
                  harness::hex(k.bits));
    }
}

std::string expected_error(double got, mpfr_srcptr e) { return exact::describe(exact::ulp_error(got, e), e); }

TEST(Exact, BatchErrorsAreTheAccuracyReportsErrors)
{
    std::vector<generators::Operands> sets;
    for (uint64_t i = 0; sets.size() < 2000; i++) {
        const generators::Operands o = generators::generated(11, i);
        // Finite operands and a nonzero divisor: the quotient has a value.
        const double v[] = {harness::to_double(o.a), harness::to_double(o.b), harness::to_double(o.c),
                            harness::to_double(o.d)};
        if (std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]) &&
            (v[2] != 0 || v[3] != 0))
            sets.push_back(o);
    }
    const std::string input = testing::TempDir() + "cdiv_exact_input.txt";
    FILE *f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const generators::Operands &o : sets)
        std::fprintf(f, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", o.a, o.b, o.c, o.d);
    std::fclose(f);

    FILE *out = popen((std::string(CDIV_PATH) + " --batch --exact < " + input).c_str(), "r");
    ASSERT_NE(out, nullptr);
    char buffer[256];
    size_t n = 0;
    exact::Parts e;
    while (std::fgets(buffer, sizeof buffer, out)) {
        ASSERT_LT(n, sets.size());
        const generators::Operands &o = sets[n];
        const harness::Result q = harness::divide_bits(o.a, o.b, o.c, o.d);
        exact::quotient(harness::to_double(o.a), harness::to_double(o.b), harness::to_double(o.c),
                        harness::to_double(o.d), e);
        char expected[256];
        std::snprintf(expected, sizeof expected, "%016" PRIx64 " %016" PRIx64 " %02x %s %s\n", q.x, q.y, q.flags,
                      expected_error(harness::to_double(q.x), e.x).c_str(),
                      expected_error(harness::to_double(q.y), e.y).c_str());
        ASSERT_EQ(std::string(buffer), expected) << "line " << n + 1;
        n++;
    }
    EXPECT_EQ(pclose(out), 0);
    EXPECT_EQ(n, sets.size());
}

} // namespace
