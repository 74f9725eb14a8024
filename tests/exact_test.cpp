// SPDX-License-Identifier: BSL-1.0
// The exact quotient that cdiv --exact prints, rounded once to double by
// hand-worked cases, and the error columns of cdiv --batch --exact against
// the accuracy report's own convention (support/exact.h).
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmp.h>
#include <gtest/gtest.h>

#include "differential/generators.h"
#include "exact.h"
#include "harness.h"

namespace {

// One row: the operands of (a + bi) / (c + di), the part to take, the rounding mode and the double
// it must give. The answer is kept as bits, so that a zero's sign and an infinity are compared
// exactly.
struct Rounded {
    const char *why;
    double a, b, c, d;
    bool imaginary;
    mpfr_rnd_t rounding;
    uint64_t bits;
};

// The largest finite double and the smallest subnormal, 2^-1074. The small multiples used below,
// up to 5 * kTiny, are exact, so no operand brings a rounding of its own.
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

// Built from the report's own two steps, ulp_error to measure and describe to word the result, so
// a change to the convention moves this expectation with it.
std::string expected_error(double got, mpfr_srcptr e) { return exact::describe(exact::ulp_error(got, e), e); }

TEST(Exact, BatchErrorsAreTheAccuracyReportsErrors)
{
    // The seed is fixed at 11, so each run sees the same operands. The loop counts accepted sets,
    // not attempts, so the filter never leaves fewer than 2000.
    std::vector<generators::Operands> sets;
    for (uint64_t i = 0; sets.size() < 2000; i++) {
        const generators::Operands o = generators::generated(11, i);
        // Finite operands and a nonzero divisor: the quotient has a value.
        const double v[] = {harness::to_double(o.a), harness::to_double(o.b), harness::to_double(o.c),
                            harness::to_double(o.d)};
        // A divisor of two zeros is turned away whatever their signs, since -0.0 != 0 is false.
        if (std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]) &&
            (v[2] != 0 || v[3] != 0))
            sets.push_back(o);
    }
    // The operands go through a file because popen gives a pipe in one direction only, and that
    // one is needed for the answers.
    const std::string input = testing::TempDir() + "cdiv_exact_input.txt";
    FILE *f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const generators::Operands &o : sets)
        std::fprintf(f, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", o.a, o.b, o.c, o.d);
    // Closing flushes the last lines, which must be in the file before the command below reads it.
    std::fclose(f);

    FILE *out = popen((std::string(CDIV_PATH) + " --batch --exact < " + input).c_str(), "r");
    ASSERT_NE(out, nullptr);
    char buffer[256];
    size_t n = 0;
    exact::Parts e;
    while (std::fgets(buffer, sizeof buffer, out)) {
        // Stops at a surplus answer before sets[n] would be read past its end; too few answers
        // show in the count after the loop.
        ASSERT_LT(n, sets.size());
        const generators::Operands &o = sets[n];
        const harness::Result q = harness::divide_bits(o.a, o.b, o.c, o.d);
        exact::quotient(harness::to_double(o.a), harness::to_double(o.b), harness::to_double(o.c),
                        harness::to_double(o.d), e);
        char expected[256];
        // The whole line is rebuilt, newline included: both parts, the flags as two hex digits,
        // then one error column for each part.
        std::snprintf(expected, sizeof expected, "%016" PRIx64 " %016" PRIx64 " %02x %s %s\n", q.x, q.y, q.flags,
                      expected_error(harness::to_double(q.x), e.x).c_str(),
                      expected_error(harness::to_double(q.y), e.y).c_str());
        ASSERT_EQ(std::string(buffer), expected) << "line " << n + 1;
        n++;
    }
    // pclose waits for the command and returns its status, so a run that printed every line but
    // then failed is still caught.
    EXPECT_EQ(pclose(out), 0);
    EXPECT_EQ(n, sets.size());
}

// Below the smallest subnormal the routine gives zero or 2^-1074, the doubles
// either side, and the error is a number in ulps of 2^-1074: here against
// the real part worked out in exact rationals (GMP), apart from MPFR, both
// as the accuracy report scores it and as cdiv --batch --exact prints it.
struct Tiny {
    // The rounding here is an FE_ constant, not MPFR's, since it goes to the routine and, by name,
    // to cdiv.
    const char *why;
    double a, b, c, d;
    int rounding;
};

// In the first two rows ac + bd is about 1 + 1 and c² + d² about 1e600, hence 2e-600.
const Tiny tiny[] = {
    {"about 2e-600 to nearest: zero", 1e300, 1e-300, 1e-300, 1e300, FE_TONEAREST},
    {"about 2e-600 up: the smallest subnormal", 1e300, 1e-300, 1e-300, 1e300, FE_UPWARD},
    {"a third of the smallest subnormal to nearest", kTiny, 0, 3, 0, FE_TONEAREST},
    {"a third of it up", kTiny, 0, 3, 0, FE_UPWARD},
    {"-a third of it down", -kTiny, 0, 3, 0, FE_DOWNWARD},
    {"three quarters of it to nearest", 3 * kTiny, 0, 4, 0, FE_TONEAREST},
    {"three quarters of it toward zero", 3 * kTiny, 0, 4, 0, FE_TOWARDZERO},
};

// |got - (ac + bd) / (c² + d²)| · 2^1074, exactly, then to double.
double rational_error(double got, const Tiny &k)
{
    // Each finite double is a rational number, so mpq_set_d loses nothing, and c² + d² near 1e600
    // cannot overflow here as it would in double. The divisor must not be zero, which GMP's
    // division does not accept.
    mpq_t q, t, den;
    mpq_inits(q, t, den, nullptr);
    // Uses t as scratch, so out must not be t and anything held in t is lost; got is loaded into
    // it only after the last product.
    const auto times = [&t](mpq_t out, double x, double y) {
        mpq_set_d(out, x);
        mpq_set_d(t, y);
        mpq_mul(out, out, t);
    };
    mpq_t p;
    mpq_init(p);
    times(q, k.a, k.c);
    times(p, k.b, k.d);
    mpq_add(q, q, p);
    times(den, k.c, k.c);
    times(p, k.d, k.d);
    mpq_add(den, den, p);
    mpq_div(q, q, den);
    mpq_set_d(t, got);
    mpq_sub(q, t, q);
    mpq_abs(q, q);
    // Scales 2^-1074 to 1. For a third of the smallest subnormal, a result of zero gives 1/3 and a
    // result rounded up gives 2/3.
    mpq_mul_2exp(q, q, 1074);
    const double err = mpq_get_d(q);
    mpq_clears(q, t, den, p, nullptr);
    return err;
}

TEST(Exact, BelowTheSubnormalsTheErrorIsInUlpsOfTheSmallest)
{
    const std::string input = testing::TempDir() + "cdiv_exact_tiny.txt";
    FILE *f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // Each line ends with its mode's name, so cdiv rounds that row as the direct call below does.
    for (const Tiny &k : tiny)
        std::fprintf(f, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %s\n", harness::to_bits(k.a),
                     harness::to_bits(k.b), harness::to_bits(k.c), harness::to_bits(k.d),
                     harness::rounding_name(k.rounding));
    std::fclose(f);
    FILE *out = popen((std::string(CDIV_PATH) + " --batch --exact < " + input).c_str(), "r");
    ASSERT_NE(out, nullptr);
    exact::Parts e;
    for (const Tiny &k : tiny) {
        SCOPED_TRACE(k.why);
        const harness::Result q = harness::divide_bits(harness::to_bits(k.a), harness::to_bits(k.b),
                                                       harness::to_bits(k.c), harness::to_bits(k.d),
                                                       harness::Mode{k.rounding, 64});
        const double got = harness::to_double(q.x), want = rational_error(got, k);
        ASSERT_TRUE(got == 0 || std::fabs(got) == kTiny) << harness::hex(q.x);
        exact::quotient(k.a, k.b, k.c, k.d, e);
        // The tolerance is relative because the errors differ hugely in size: about 4e-277 for the
        // first row, about 1 for the second.
        EXPECT_NEAR(exact::ulp_error(got, e.x), want, 1e-12 * want);
        char line[256], x[32], y[32], error[64], rest[64];
        ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
        // The flags column is skipped by %*s, which sscanf does not count, so five columns make
        // four conversions. The imaginary part's error only has to be present.
        ASSERT_EQ(std::sscanf(line, "%31s %31s %*s %63s %63s", x, y, error, rest), 4) << line;
        EXPECT_EQ(std::string(x), harness::hex(q.x));
        char *end;
        const double printed = std::strtod(error, &end);
        // strtod stops at once on a word such as got-zero, leaving end short of the terminator.
        ASSERT_EQ(*end, '\0') << "not a number: " << error;
        EXPECT_NEAR(printed, want, 1e-5 * want);  // cdiv prints six digits
    }
    EXPECT_EQ(pclose(out), 0);
}

// Where the error is no number, the word for why.
TEST(Exact, NoNumberWhere)
{
    // b and d are passed as zero, so the real part is a / c. A zero result earns a word only when
    // the exact part is at least 2^-1074; below that it has a numeric error, as in the table
    // above. For 2 DBL_MAX the word describes the exact part, although the result is an infinity
    // too.
    const struct {
        const char *why;
        double got, a, c;
        const char *word;
    } cases[] = {
        {"a zero where the exact part is 1.5 of the smallest subnormal", 0, 3 * kTiny, 2, "got-zero"},
        {"a zero where it is the smallest subnormal itself", 0, kTiny, 1, "got-zero"},
        {"the exact part 2 DBL_MAX, past every double", HUGE_VAL, kMax, 0.5, "beyond-range"},
        {"an exact zero", 0, 0, 1, "exact-zero"},
        {"an infinity for 1/3", HUGE_VAL, 1, 3, "got-inf"},
        {"a NaN for a third of the smallest subnormal", NAN, kTiny, 3, "got-nan"},
    };
    exact::Parts e;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        exact::quotient(k.a, 0, k.c, 0, e);
        EXPECT_EQ(expected_error(k.got, e.x), k.word);
    }
}

} // namespace
