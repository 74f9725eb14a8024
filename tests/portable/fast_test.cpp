// SPDX-License-Identifier: BSL-1.0
// The portable routine's fast path (src/fast.h), against the exact format:
// - a table whose rows force each of its exits, under each rounding mode;
// - the bound itself: the exact format's extended value of each part,
//   before its store, lies within the bound of the fast path's pair;
// - exact quotients: where the exact format (as the x87) raises no
//   inexact, the routine raises none either, whatever the caller had
//   raised before.
// Every row and case also goes through the delivered object, whose bits
// and flags must be the exact format's, with every flag raised before the
// call or none. The bound's test needs MPFR, which riscv64 has not.
#include <gtest/gtest.h>
#if FAST_TEST_MPFR
#include <mpfr.h>
#endif

#include <cmath>
#include <random>

#include "extended.h"
#include "fast.h"
#include "harness.h"
#include "quotient.h"

#if !defined(__FP_FAST_FMA)
TEST(Fast, NeedsAFusedMultiplyAdd) { GTEST_SKIP() << "no fused multiply-add: the fast path is not built"; }
#else

namespace {

namespace f = divdc3::fast;
namespace s = divdc3::soft;

// The way a quotient leaves the fast path: divide's exit, and where that
// is an exact r, exactly's.
enum class Way { decided, out_of_range, undecided, exact_decided, exact_undecided, exact_maybe };

const char *way_name(Way w)
{
    switch (w) {
    case Way::decided: return "decided";
    case Way::out_of_range: return "out_of_range";
    case Way::undecided: return "undecided";
    case Way::exact_decided: return "exact_decided";
    case Way::exact_undecided: return "exact_undecided";
    case Way::exact_maybe: return "exact_maybe";
    }
    return "?";
}

// Out of line and opaque (noipa) here and below, so that the compiler
// cannot move the fast path's arithmetic across the calls that set the
// rounding mode around it: gcc promises nothing about the order of
// floating-point operations and fesetround.
__attribute__((noipa)) Way way(double a, double b, double c, double d, __complex__ double &q)
{
    switch (f::divide(a, b, c, d, q)) {
    case f::Exit::decided: return Way::decided;
    case f::Exit::out_of_range: return Way::out_of_range;
    case f::Exit::undecided: return Way::undecided;
    case f::Exit::exact_ratio: break;
    case f::Exit::maybe_exact: ADD_FAILURE() << "divide answered maybe_exact"; return Way::undecided;
    }
    switch (f::exactly(a, b, c, d, q)) {
    case f::Exit::decided: return Way::exact_decided;
    case f::Exit::maybe_exact: return Way::exact_maybe;
    case f::Exit::undecided: return Way::exact_undecided;
    default: ADD_FAILURE() << "exactly answered an exit of divide's"; return Way::exact_undecided;
    }
}

harness::Result in_exact_format(double a, double b, double c, double d, int rounding)
{
    s::Env env(s::rounding_from(rounding), 64);
    __complex__ double q;
    divdc3::quotient(env, divdc3::Operands{a, b, c, d}, q);
    return {harness::to_bits(__real__ q), harness::to_bits(__imag__ q), static_cast<int>(env.flags)};
}

// The flags raised before a call, and how: by the C library's
// feraiseexcept, by fesetexceptflag, or by the processor's own arithmetic
// (on x86_64 the first raises inexact in the x87's status word alone, the
// divisions in SSE's MXCSR alone, fesetexceptflag in both). The flags but
// inexact are there for a clearing that takes more than inexact.
enum class How { raise, set, divide };
struct Before {
    const char *name;
    int flags;
    How how;
};
const Before kBefore[] = {
    {"none", 0, How::raise},
    {"inexact, by feraiseexcept", FE_INEXACT, How::raise},
    {"inexact, by a division", FE_INEXACT, How::divide},
    {"inexact, by fesetexceptflag", FE_INEXACT, How::set},
    {"invalid and divide-by-zero, by divisions", FE_INVALID | FE_DIVBYZERO, How::divide},
    {"every other flag", FE_ALL_EXCEPT & ~FE_INEXACT, How::set},
    {"every flag", FE_ALL_EXCEPT, How::set},
};

// The flags raised as before says, and what fetestexcept then sees.
__attribute__((noipa)) int raise_before(const Before &before)
{
    feclearexcept(FE_ALL_EXCEPT);
    switch (before.how) {
    case How::raise: feraiseexcept(before.flags); break;
    case How::divide: {
        volatile double zero = 0, one = 1, three = 3, q = 0;
        if (before.flags & FE_INEXACT)
            q = one / three;
        if (before.flags & FE_INVALID)
            q = zero / zero;
        if (before.flags & FE_DIVBYZERO)
            q = one / zero;
        (void)q;
        break;
    }
    case How::set: {
        // An fexcept_t for exactly these flags, as the C library builds it.
        fexcept_t f;
        feraiseexcept(FE_ALL_EXCEPT);
        fegetexceptflag(&f, before.flags);
        feclearexcept(FE_ALL_EXCEPT);
        fesetexceptflag(&f, before.flags);
        break;
    }
    }
    return harness::canonical_flags(fetestexcept(FE_ALL_EXCEPT));
}

void expect_object_as_exact_format(double a, double b, double c, double d, int rounding)
{
    const harness::Result want = in_exact_format(a, b, c, d, rounding);
    const harness::ScopedMode scope({rounding, 64});
    for (const Before &before : kBefore) {
        const int raised = raise_before(before);
        ASSERT_EQ(raised, harness::canonical_flags(before.flags)) << before.name << ": the platform raised otherwise";
        const harness::Pair q =
            harness::call(harness::to_bits(a), harness::to_bits(b), harness::to_bits(c), harness::to_bits(d));
        const int flags = harness::canonical_flags(fetestexcept(FE_ALL_EXCEPT));
        const int want_flags = want.flags | raised;
        EXPECT_TRUE(q.x == want.x && q.y == want.y && flags == want_flags)
            << std::hexfloat << "(" << a << ", " << b << ") / (" << c << ", " << d << ") "
            << harness::rounding_name(rounding) << ", raised before: " << before.name << ": " << harness::hex(q.x)
            << " " << harness::hex(q.y) << " [" << harness::flag_names(flags) << "], exact format "
            << harness::hex(want.x) << " " << harness::hex(want.y) << " [" << harness::flag_names(want_flags) << "]";
    }
}

struct Row {
    const char *name;
    double a, b, c, d;
    Way ways[4];  // to nearest, down, up, toward zero
};

constexpr Way D = Way::decided, U = Way::undecided, O = Way::out_of_range, ED = Way::exact_decided,
              EU = Way::exact_undecided, EM = Way::exact_maybe;

void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

const Row kRows[] = {
    {"decided, dividing by c", 1, 2, 3, 0.5, {D, D, D, D}},
    {"decided, dividing by d", -1.5, 2.25, -0.3, 7, {D, D, D, D}},
    // x = (3a + b)/10 is 2^-60/10 above 0.75 + 2^-54, the midpoint of two
    // doubles (half the bound to nearest, which is half the directed
    // modes'), which only rounding to nearest has as a boundary.
    {"x near a midpoint", 0x1.3ffp+1, 3 * 0x1p-11 + 5 * 0x1p-53 + 0x1p-60, 3, 1, {U, D, D, D}},
    // (2 + 4i) / (3 + i) = 1 + i, r = 1/3 inexact: both parts doubles, the
    // directed modes' boundaries.
    {"an exact quotient, r inexact", 2, 4, 3, 1, {D, U, U, U}},
    // r = -1 exact; the quotient, -4/3 + 8/3 i, is no double.
    {"an exact r, equal magnitudes", 1, 3, 0.75, -0.75, {ED, ED, ED, ED}},
    // r = -1 exact, the quotient -2/3 + 2i: y a double, which the directed
    // modes cannot decide.
    {"an exact r, one part a double", 1, 2, 0.75, -0.75, {ED, EU, EU, EU}},
    {"an exact r, a power of two", 1, 3, 0.5, 4, {ED, ED, ED, ED}},
    // (-20 + 284i) / (64 + 64i) = 2.0625 + 2.375i, every x87 operation exact:
    // decided to nearest, but maybe exact; the directed modes cannot decide.
    {"an exact quotient", -20, 284, 64, 64, {EM, EU, EU, EU}},
    {"operands at the range's low end", 0x1p-64, -0x1.8p-64, 0x1.4p-64, 0x1p-64, {D, D, D, D}},
    {"operands at the range's high end", 0x1.fffffffffffffp63, 0x1.8p63, -0x1.fffffffffffffp63, 0x1.4p63,
     {D, D, D, D}},
    {"a dividend part below the range", 0x1.fffffffffffffp-65, 1, 3, 0.5, {O, O, O, O}},
    {"a divisor part below the range", 1, 2, 3, -0x1.fffffffffffffp-65, {O, O, O, O}},
    {"a dividend part above the range", 1, -0x1p64, 3, 0.5, {O, O, O, O}},
    {"a divisor part above the range", 1, 2, 0x1p64, 0.5, {O, O, O, O}},
    {"a subnormal", 1, 2, 3, 0x1p-1074, {O, O, O, O}},
    {"a zero", 0, 2, 3, 0.5, {O, O, O, O}},
    {"an infinity", 1, 2, HUGE_VAL, 0.5, {O, O, O, O}},
    // 3a + b = 2^-40 cancels in x's numerator.
    {"deep cancellation in a numerator", 1, -3 + 0x1p-40, 3, 1, {U, U, U, U}},
    // x's numerator cancels to zero.
    {"a part that cancels to zero", 1, -3, 3, 1, {U, U, U, U}},
};

class Exits : public testing::TestWithParam<Row> {};

TEST_P(Exits, TakesItsExitAndGivesTheExactFormatsResult)
{
    const Row &row = GetParam();
    for (int m = 0; m < 4; m++) {
        const int rounding = harness::kRoundings[m];
        SCOPED_TRACE(harness::rounding_name(rounding));
        Way got;
        __complex__ double q = 0;
        {
            const harness::ScopedMode scope({rounding, 64});
            got = way(row.a, row.b, row.c, row.d, q);
        }
        EXPECT_EQ(got, row.ways[m]) << way_name(got) << ", not " << way_name(row.ways[m]);
        const harness::Result whole = in_exact_format(row.a, row.b, row.c, row.d, rounding);
        if (got == Way::decided || got == Way::exact_decided) {
            EXPECT_EQ(harness::to_bits(__real__ q), whole.x);
            EXPECT_EQ(harness::to_bits(__imag__ q), whole.y);
            EXPECT_EQ(whole.flags, harness::kInexact);
        }
        expect_object_as_exact_format(row.a, row.b, row.c, row.d, rounding);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Exits, testing::ValuesIn(kRows), [](const testing::TestParamInfo<Row> &info) {
    std::string name;
    for (const char *p = info.param.name; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

#if FAST_TEST_MPFR

// The exact format's extended parts before their stores, kept by a finish
// of the quotient's own.
struct Kept {
    s::Extended x, y;
};
struct Keeping {
    Kept *kept;
    bool operator()(const divdc3::Operands &, const s::Extended &x, const s::Extended &y, __complex__ double &) const
    {
        *kept = {x, y};
        return true;
    }
};

// One lane of the evaluation: x's (0) or y's (1).
struct Part {
    double hi, lo, bound;
};
Part lane(const f::Evaluation &e, int i) { return {e.hi[i], e.lo[i], e.bound[i]}; }

// Whether |v - (hi + lo)| <= bound, exactly (MPFR, wide enough for any of
// these values' sums); the distance over the bound goes to ratio.
bool within(const s::Extended &v, const Part &p, double &ratio)
{
    mpfr_t x, t;
    mpfr_inits2(1400, x, t, static_cast<mpfr_ptr>(nullptr));
    if (v.kind == s::Extended::finite) {
        mpfr_set_uj_2exp(x, v.sig, v.exp - 63, MPFR_RNDN);
        if (v.negative)
            mpfr_neg(x, x, MPFR_RNDN);
    } else {
        mpfr_set_zero(x, v.negative ? -1 : 1);  // a sum that cancelled exactly
    }
    mpfr_sub_d(x, x, p.hi, MPFR_RNDN);
    mpfr_sub_d(x, x, p.lo, MPFR_RNDN);
    mpfr_abs(x, x, MPFR_RNDN);
    mpfr_set_d(t, p.bound, MPFR_RNDN);
    const bool inside = mpfr_lessequal_p(x, t);
    mpfr_div(x, x, t, MPFR_RNDN);
    ratio = mpfr_get_d(x, MPFR_RNDN);
    mpfr_clears(x, t, static_cast<mpfr_ptr>(nullptr));
    return inside;
}

double in_range(std::mt19937_64 &g)
{
    const int e = static_cast<int>(g() % (f::kHighest - f::kLowest + 1)) + f::kLowest;
    return std::ldexp(1 + static_cast<double>(g() >> 12) * 0x1p-52, e) * (g() & 1 ? -1 : 1);
}

__attribute__((noipa)) f::Evaluation evaluated(double a, double b, double c, double d)
{
    return f::evaluate(a, b, c, d, f::ordered(c, d));
}

// Random operands across the range, then the same with a numerator
// cancelling: b nearly -ac/d (x) or ad/c (y), a few units off.
TEST(Bound, HoldsOverRandomAndCancellingOperands)
{
    std::mt19937_64 g(22);
    for (const int rounding : harness::kRoundings) {
        SCOPED_TRACE(harness::rounding_name(rounding));
        double worst = 0;
        int failures = 0;
        for (int i = 0; i < 60000 && failures < 5; i++) {
            double a = in_range(g), b = in_range(g), c = in_range(g), d = in_range(g);
            if (i % 3) {
                // Near cancellation: within the range only if its parts are.
                const double ratio = std::ldexp(1 + static_cast<double>(g() >> 12) * 0x1p-52, -static_cast<int>(g() % 8));
                c = std::copysign(std::fabs(d) / ratio, c);
                b = (i % 3 == 1 ? -a * c / d : a * d / c) + std::ldexp(static_cast<double>(static_cast<int>(g() % 9) - 4), std::ilogb(b) - 52);
                if (!f::in_range(f::above_lowest(divdc3::lanes::v2{b, c})))
                    continue;
            }
            f::Evaluation e;
            {
                const harness::ScopedMode scope({rounding, 64});
                e = evaluated(a, b, c, d);
            }
            s::Env env(s::rounding_from(rounding), 64);
            Kept kept;
            __complex__ double q;
            divdc3::quotient(env, divdc3::Operands{a, b, c, d}, q, Keeping{&kept});
            double rx, ry;
            const bool x_inside = within(kept.x, lane(e, 0), rx), y_inside = within(kept.y, lane(e, 1), ry);
            worst = std::max({worst, rx, ry});
            if (!x_inside || !y_inside) {
                failures++;
                ADD_FAILURE() << std::hexfloat << "(" << a << ", " << b << ") / (" << c << ", " << d << "): x "
                              << rx << " of its bound, y " << ry;
            }
        }
        std::printf("%s: the largest distance seen, %.3f of the bound\n", harness::rounding_name(rounding), worst);
    }
}

#endif

__attribute__((noipa)) double halving() { return f::halving(); }

// What halves the bound: -1/2 to nearest alone, where each x87 operation
// errs by half as much, and 0 in the directed modes.
TEST(Bound, HalvedToNearestAlone)
{
    for (const int rounding : harness::kRoundings) {
        const harness::ScopedMode scope({rounding, 64});
        EXPECT_EQ(halving(), rounding == FE_TONEAREST ? -0.5 : 0.0) << harness::rounding_name(rounding);
    }
}

// Quotients whose every x87 operation may be exact: (x + iy)(c + id) / (c
// + id) for small integers, and equal or power-of-two divisor parts. The
// exact format must find many with no inexact at all, and the object must
// raise what it raises, with each set of flags raised before the call.
TEST(ExactQuotients, NoInexactWhereTheExactFormatRaisesNone)
{
    std::mt19937_64 g(2206);
    int exact = 0;
    for (int i = 0; i < 20000; i++) {
        const auto small = [&g](int n) { return static_cast<double>(static_cast<int>(g() % (2 * n + 1)) - n); };
        double c = small(64), d = i % 2 ? std::copysign(c, small(1)) : small(64);
        if (i % 5 == 0)
            d = std::ldexp(c, static_cast<int>(g() % 7) - 3);
        const double x = small(300) / 8, y = small(300) / 8;
        const double a = x * c - y * d, b = x * d + y * c;  // small integers over 8: exact
        if (a == 0 || b == 0 || c == 0 || d == 0)
            continue;
        for (const int rounding : harness::kRoundings) {
            exact += in_exact_format(a, b, c, d, rounding).flags == 0;
            expect_object_as_exact_format(a, b, c, d, rounding);
        }
        if (HasFailure())
            break;
    }
    EXPECT_GT(exact, 10000) << "too few quotients with no inexact to tell";
}

} // namespace

#endif
