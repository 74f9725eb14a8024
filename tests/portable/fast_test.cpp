// SPDX-License-Identifier: BSL-1.0
// The portable routine's fast path (src/fast/fast.h) and its second decider
// (src/fast/replay.h), against the exact format:
// - a table whose rows force each of their exits, under each rounding mode;
// - what the fast path leaves, over families of operands: where the second
//   decider decides, the exact format's bits (and, for an exact r, whether
//   it raises inexact), and it decides nearly all;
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

#include "soft/extended.h"
#include "fast/fast.h"
#include "harness.h"
#include "quotient.h"
#include "fast/replay.h"
#include "fast/beyond.h"

#if !defined(__FP_FAST_FMA)
TEST(Fast, NeedsAFusedMultiplyAdd) { GTEST_SKIP() << "no fused multiply-add: the fast path is not built"; }
#else

namespace {

namespace f = divdc3::fast;
namespace r = divdc3::replay;
namespace s = divdc3::soft;

// The way a quotient leaves the fast path: divide's exit, and where that
// is an exact r, exactly's; and what the second decider makes of what they
// leave (replayed, exact_replayed, exact_all), or that it leaves it too.
enum class Way {
    decided,
    out_of_range,
    replayed,
    undecided,
    exact_decided,
    exact_replayed,  // some x87 operation certainly inexact
    exact_all,       // every x87 operation certainly exact
    exact_undecided,
    exact_maybe,
};

const char *way_name(Way w)
{
    switch (w) {
    case Way::decided: return "decided";
    case Way::out_of_range: return "out_of_range";
    case Way::replayed: return "replayed";
    case Way::undecided: return "undecided";
    case Way::exact_replayed: return "exact_replayed";
    case Way::exact_all: return "exact_all";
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
__attribute__((noipa)) r::Outcome replayed(double a, double b, double c, double d, bool exact_r,
                                           __complex__ double &q)
{
    const f::Divisor v = f::ordered(c, d);
    return exact_r ? r::divide<true>(a, b, v.large[0], v.small[0], v.by_d, q)
                   : r::divide(a, b, v.large[0], v.small[0], v.by_d, q);
}

__attribute__((noipa)) Way way(double a, double b, double c, double d, __complex__ double &q)
{
    switch (f::divide(a, b, c, d, q)) {
    case f::Exit::decided: return Way::decided;
    case f::Exit::out_of_range: return Way::out_of_range;
    case f::Exit::undecided:
        return replayed(a, b, c, d, false, q) == r::Outcome::decided ? Way::replayed : Way::undecided;
    case f::Exit::exact_ratio: break;
    case f::Exit::maybe_exact:
    case f::Exit::left: ADD_FAILURE() << "divide answered an exit of exactly's or beyond's"; return Way::undecided;
    }
    Way left;
    switch (f::exactly(a, b, c, d, q)) {
    case f::Exit::decided: return Way::exact_decided;
    case f::Exit::maybe_exact: left = Way::exact_maybe; break;
    case f::Exit::undecided: left = Way::exact_undecided; break;
    default: ADD_FAILURE() << "exactly answered an exit of divide's"; return Way::exact_undecided;
    }
    const r::Outcome o = replayed(a, b, c, d, true, q);
    return o == r::Outcome::inexact ? Way::exact_replayed : o == r::Outcome::exact ? Way::exact_all : left;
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

constexpr Way D = Way::decided, R = Way::replayed, U = Way::undecided, O = Way::out_of_range,
              ED = Way::exact_decided, ER = Way::exact_replayed, EA = Way::exact_all, EU = Way::exact_undecided,
              EM = Way::exact_maybe;

void PrintTo(const Row &row, std::ostream *out) { *out << row.name; }

const Row kRows[] = {
    {"decided, dividing by c", 1, 2, 3, 0.5, {D, D, D, D}},
    {"decided, dividing by d", -1.5, 2.25, -0.3, 7, {D, D, D, D}},
    // x = (3a + b)/10 is 2^-60/10 above 0.75 + 2^-54, the midpoint of two
    // doubles (half the bound to nearest, which is half the directed
    // modes'), which only rounding to nearest has as a boundary.
    {"x near a midpoint", 0x1.3ffp+1, 3 * 0x1p-11 + 5 * 0x1p-53 + 0x1p-60, 3, 1, {R, D, D, D}},
    // (2 + 4i) / (3 + i) = 1 + i, r = 1/3 inexact: both parts doubles, the
    // directed modes' boundaries; the x87's x is 1 exactly, the quotient
    // of two equal values, or a unit off.
    {"an exact quotient, r inexact", 2, 4, 3, 1, {D, R, R, R}},
    // To nearest, a 64-bit sum that is exactly a tie, and products and
    // sums exactly 64-bit values.
    {"a tie at 64 bits", -49, 91, 97, 46, {R, D, D, D}},
    // 13.5 and 2 short: products exactly 64-bit values, directed.
    {"exact 64-bit products", 13.5, 338, 2, 196, {D, R, R, R}},
    // a far below the rest: sums whose parts are 2^40 apart.
    {"a sum of parts far apart", -0x1.fp-38, -52, 15, -4.5, {R, D, D, D}},
    // x's numerator 3a + b = 2^-25 cancels, within the replay's reach.
    {"cancellation in a numerator", 1, -3 + 0x1p-25, 3, 1, {R, R, R, R}},
    // d·r = 1.75/28 = 2^-4, a power of two, with the exact product below
    // it in two modes: rounded in the binade below.
    {"a product below a power of two", 0x1.08p+47, -87, -49, -1.75, {D, R, R, R}},
    // r = -1 exact; the quotient, -4/3 + 8/3 i, is no double.
    {"an exact r, equal magnitudes", 1, 3, 0.75, -0.75, {ED, ED, ED, ED}},
    // r = -1 exact, the quotient -2/3 + 2i: y a double, which the directed
    // modes cannot decide; x's quotient certainly inexact.
    {"an exact r, one part a double", 1, 2, 0.75, -0.75, {ED, ER, ER, ER}},
    {"an exact r, a power of two", 1, 3, 0.5, 4, {ED, ED, ED, ED}},
    // (-20 + 284i) / (64 + 64i) = 2.0625 + 2.375i, every x87 operation exact:
    // decided to nearest, but maybe exact; the directed modes cannot
    // decide. The replay finds every operation exact.
    {"an exact quotient", -20, 284, 64, 64, {EA, EA, EA, EA}},
    // r = 1, every x87 operation exact, x = 0.5 + 2^-54 a tie at its store
    // (to nearest; the directed modes decide it at once) and y = -(0.5 -
    // 2^-54) a double: inexact, from the store alone.
    {"an exact r, a store's tie", 1, 0x1p-53, 1, 1, {ER, ER, ER, ER}},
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
    // 3a + b = 2^-40 cancels in x's numerator, beyond the replay's 2^-38.
    {"deep cancellation in a numerator", 1, -3 + 0x1p-40, 3, 1, {U, U, U, U}},
    // x's numerator cancels to zero.
    {"a part that cancels to zero", 1, -3, 3, 1, {U, U, U, U}},
    // 10·91 - 70·13 = 0: y is zero, and the x87's numerator 70·r - 10,
    // r = 1/7 rounded, cancels to zero or nearly.
    {"a part that is zero, r inexact", 10, 70, 13, 91, {U, U, U, U}},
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
        if (got == Way::decided || got == Way::exact_decided || got == Way::replayed || got == Way::exact_replayed ||
            got == Way::exact_all) {
            EXPECT_EQ(harness::to_bits(__real__ q), whole.x);
            EXPECT_EQ(harness::to_bits(__imag__ q), whole.y);
            EXPECT_EQ(whole.flags, got == Way::exact_all ? 0 : harness::kInexact);
        }
        expect_object_as_exact_format(row.a, row.b, row.c, row.d, rounding);
    }
}

// A row's name as a test's: its letters and digits, the rest '_'.
std::string test_name(const char *row)
{
    std::string name;
    for (const char *p = row; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, Exits, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row> &info) { return test_name(info.param.name); });

// Operand sets the fast path leaves, by family, for the second decider.
struct Family {
    const char *name;
    double floor;  // the share of what the fast path leaves that the replay must decide
};
const Family kFamilies[] = {
    {"spread over the range", 0.999},
    {"divisor parts of one magnitude", 0.999},
    {"a numerator cancelling to 2^-36", 0.99},
    {"short operands", 0.9},
    {"equal divisor magnitudes (exact r)", 0.99},
};

double unit_significand(std::mt19937_64 &g) { return 1 + static_cast<double>(g() >> 12) * 0x1p-52; }

double spread(std::mt19937_64 &g)
{
    const int e = static_cast<int>(g() % (f::kHighest - f::kLowest + 1)) + f::kLowest;
    return std::ldexp(unit_significand(g), e) * (g() & 1 ? -1 : 1);
}

divdc3::Operands member(std::mt19937_64 &g, int family)
{
    const auto sign = [&g] { return g() & 1 ? -1.0 : 1.0; };
    switch (family) {
    case 0: return {spread(g), spread(g), spread(g), spread(g)};
    case 1: {
        const int e = static_cast<int>(g() % 60) - 30;
        return {spread(g), spread(g), std::ldexp(unit_significand(g), e) * sign(),
                std::ldexp(unit_significand(g), e) * sign()};
    }
    case 2: {
        // b 2^-1 to 2^-36 of itself off -ac/d (x's numerator) or ad/c (y's),
        // which is then as far from cancelling.
        const double a = spread(g) * 0x1p-8, c = std::ldexp(unit_significand(g), static_cast<int>(g() % 20)) * sign(),
                     d = std::ldexp(unit_significand(g), static_cast<int>(g() % 20)) * sign();
        const double b = g() & 1 ? -a * c / d : a * d / c;
        return {a, b + std::ldexp(b * unit_significand(g), -1 - static_cast<int>(g() % 36)) * sign(), c, d};
    }
    case 3: {
        const auto small = [&g](int n) { return static_cast<double>(static_cast<int>(g() % (2 * n)) - n + 1); };
        return {small(999) / 16, small(999), small(99), small(99) * 4};
    }
    default: {
        const double m = unit_significand(g);
        return {spread(g) * 0x1p-20, spread(g) * 0x1p-20, m * sign(), m * sign()};
    }
    }
}

// Everything the fast path leaves (undecided, or an exact r that exactly
// leaves), handed to the second decider directly: where it decides, the
// exact format's bits, and for an exact r the exact format's inexact
// (raised where some operation is certainly inexact, not where every one
// is exact); and it must decide the family's share at least.
TEST(Replay, DecidesWhatTheFastPathLeavesAsTheExactFormatDoes)
{
    for (int family = 0; family < 5; family++) {
        SCOPED_TRACE(kFamilies[family].name);
        std::mt19937_64 g(31 + family);
        for (const int rounding : harness::kRoundings) {
            SCOPED_TRACE(harness::rounding_name(rounding));
            int left = 0, decided = 0, failures = 0;
            for (int i = 0; i < 50000 && failures < 5; i++) {
                const divdc3::Operands o = member(g, family);
                if (!f::in_range(f::above_lowest(divdc3::lanes::v2{o.a, o.b}) | f::above_lowest(divdc3::lanes::v2{o.c, o.d})))
                    continue;
                __complex__ double q;
                Way w;
                {
                    const harness::ScopedMode scope({rounding, 64});
                    w = way(o.a, o.b, o.c, o.d, q);
                }
                if (w == Way::decided || w == Way::exact_decided)
                    continue;
                left++;
                if (w == Way::undecided || w == Way::exact_undecided || w == Way::exact_maybe)
                    continue;
                decided++;
                const harness::Result whole = in_exact_format(o.a, o.b, o.c, o.d, rounding);
                const int flags = w == Way::exact_all ? 0 : harness::kInexact;
                if (harness::to_bits(__real__ q) != whole.x || harness::to_bits(__imag__ q) != whole.y ||
                    flags != whole.flags) {
                    failures++;
                    ADD_FAILURE() << std::hexfloat << "(" << o.a << ", " << o.b << ") / (" << o.c << ", " << o.d
                                  << ") " << way_name(w) << ": " << harness::hex(harness::to_bits(__real__ q)) << " "
                                  << harness::hex(harness::to_bits(__imag__ q)) << " [" << harness::flag_names(flags)
                                  << "], exact format " << harness::hex(whole.x) << " " << harness::hex(whole.y)
                                  << " [" << harness::flag_names(whole.flags) << "]";
                }
            }
            std::printf("%s, %s: %d left by the fast path, %d of them decided\n", kFamilies[family].name,
                        harness::rounding_name(rounding), left, decided);
            EXPECT_GE(decided, kFamilies[family].floor * left);
            EXPECT_GT(left, 20) << "too few left by the fast path to tell";
        }
    }
}

// Each of the replay's operations alone, on 64-bit values made to lie at a
// rounding boundary of its result or 2^-40 of a unit or less from one,
// against the exact format's own operation: where it is not in doubt, the
// same 64-bit value in every mode; and where its result is exact at a
// boundary it must not be in doubt (an exact sum, an exact quotient, a
// product by a power of two).
enum class Op { product, near_sum, far_sum, den_sum, quotient, exact_quotient, ratio };
struct Case {
    Op op;
    double a, b, c, d;  // the operands as pairs, or doubles (a, c), by op
    bool must_decide;
};

// The 64-bit value I·2^(e - 63), I in [2^63, 2^64) (below 2^64 - 2^11), as h + k.
void split(uint64_t i, int e, double &h, double &k)
{
    const uint64_t top = (i + (uint64_t{1} << 10)) & ~((uint64_t{1} << 11) - 1);
    h = std::ldexp(static_cast<double>(top), e - 63);
    k = std::ldexp(static_cast<double>(static_cast<int64_t>(i - top)), e - 63);
}

Case crafted(std::mt19937_64 &g, int which)
{
    const int e = static_cast<int>(g() % 61) - 30;
    const double sign = g() & 1 ? -1 : 1;
    // I's top bits random, below all ones; its low 52 bits at a boundary or
    // one unit of 2^-52 either side of it.
    const uint64_t lows[] = {0, 1, (uint64_t{1} << 52) - 1, uint64_t{1} << 51, (uint64_t{1} << 51) + 1, (uint64_t{1} << 51) - 1};
    const uint64_t low = lows[g() % 6], top = (uint64_t{1} << 63) | (g() % 2047) << 52;
    double h, k, h2, k2;
    switch (which) {
    case 0:
        // (1 + 2^-52)·I·G = I·G + (I >> 52)·G + low·2^-52·G.
        split(top | low, e, h, k);
        return {Op::product, sign * (1 + 0x1p-52), h, k, 0, low == 0};
    case 1: {
        // m + w, w 0 to 12 places above m, m's low bits making the sum's
        // unit a tie, exact, or near either.
        const int q = static_cast<int>(g() % 13);
        const double w = std::ldexp(1 + static_cast<double>(g() >> 12) * 0x1p-52, e + q) * (g() & 1 ? -1 : 1);
        const uint64_t unit = uint64_t{1} << (q + 1), i = (top | (g() & ((uint64_t{1} << 52) - 1))) & ~(unit - 1);
        const uint64_t lows2[] = {0, unit / 2, unit / 2 + 1, unit / 2 - 1};
        split(i | lows2[g() % 4], e, h, k);
        // den's sum, half the time: w the larger and of m's sign
        if (g() & 1)
            return {Op::den_sum, h, k, std::fabs(w), 0, true};
        return {Op::near_sum, sign * h, sign * k, w, 0, true};
    }
    case 2: {
        // w + m, m below 2^-42 of w: m.h on w's grid or midway, m.k
        // nothing or one unit of m's own either side; w now and then
        // within 2^-39 of the power of two above it.
        const double w = std::ldexp(g() % 4 ? 1 + static_cast<double>(g() >> 12) * 0x1p-52
                                            : 2 - static_cast<double>(g() % (1 << 14)) * 0x1p-52,
                                    e) * (g() & 1 ? -1 : 1);
        const double unit = std::ldexp(1.0, e - 63);
        h = (static_cast<double>(g() % (1 << 20)) + (g() & 1 ? 0.5 : 0)) * unit + unit;
        k = static_cast<double>(static_cast<int>(g() % 3) - 1) * std::ldexp(1.0, std::ilogb(h) - 63);
        if (g() & 1)
            return {Op::den_sum, h, k, std::fabs(w), 0, false};
        return {Op::far_sum, sign * h, sign * k, w, 0, false};
    }
    case 3: {
        // I·G / (1 + 2^-63): I = 2^63 + j lies 2^-63·(1 - j) units of G
        // above a multiple of G, I = 1.5·2^63 + j as near to a midpoint.
        const uint64_t i = (g() & 1 ? uint64_t{1} << 63 : uint64_t{3} << 62) + g() % 4;
        split(i, e, h, k);
        const int s = static_cast<int>(g() % 21) - 10;
        return {Op::quotient, sign * h, sign * k, std::ldexp(1.0, s), std::ldexp(1.0, s - 63), false};
    }
    case 4: {
        // n = x·den exactly, x 20 bits and den 40.
        const double x = std::ldexp(static_cast<double>((g() % (1 << 19)) | 1 << 19), e - 19) * sign;
        const double den = std::ldexp(static_cast<double>((g() % (uint64_t{1} << 39)) | uint64_t{1} << 39), -39);
        split(static_cast<uint64_t>(std::ldexp(std::fabs(x * den), 63 - std::ilogb(x * den))), std::ilogb(x * den), h, k);
        split(static_cast<uint64_t>(std::ldexp(den, 63 - std::ilogb(den))), std::ilogb(den), h2, k2);
        return {Op::exact_quotient, sign * h, sign * k, h2, k2, true};
    }
    case 5: {
        // (2^52 + j)·q / (1 + 2^-52) = (2^52 + (j - 1)(1 - 2^-52 + 2^-104 ...))·q:
        // j - 1 = 2^40 (2m + 1) lies 2^-53 of G from a midpoint, 2^41·m
        // 2^-52 of G from a multiple of G, and j = 1 is exact.
        const double m = static_cast<double>(g() % 512);
        const double j = g() % 3 == 0 ? 1 : g() & 1 ? 1 + 0x1p40 * (2 * m + 1) : 1 + 0x1p41 * m;
        return {Op::ratio, sign * std::ldexp(0x1p52 + j, e - 52), 0, std::ldexp(1 + 0x1p-52, e % 8), 0, j == 1};
    }
    case 6: {
        // (1 + j·2^-52)·m, m = 2^e (1 - i·2^-53) + k: about 2^e, either side
        // by a fraction of a unit, the binade's below or its own.
        const uint64_t i = (~uint64_t{0} - ((g() % 8 + 1) << 11)) - (g() % 4096) + 2048;
        split(i, e, h, k);
        return {Op::product, sign * (1 + static_cast<double>(g() % 5) * 0x1p-52), h, k, 0, false};
    }
    case 7: {
        // n / den about 2^e, either side by a few units: n.h near den.h·2^e,
        // n.k and den.k random.
        const double dh = std::ldexp(1 + static_cast<double>(g() >> 12) * 0x1p-52, static_cast<int>(g() % 9) - 4);
        const double nh = dh * std::ldexp(1 + static_cast<double>(static_cast<int>(g() % 17) - 8) * 0x1p-53, e);
        const auto tail = [&g](double v) {
            return static_cast<double>(static_cast<int>(g() % 2047) - 1023) * std::ldexp(1.0, std::ilogb(v) - 63);
        };
        return {Op::quotient, sign * nh, sign * tail(nh), dh, tail(dh), false};
    }
    default: {
        // (1 + K·2^-52)·m, m within 2^31 of its G below a power of two:
        // the product lies in the binade above, whose unit is 2G.
        const uint64_t i = ~uint64_t{0} - (uint64_t{1} << 12) - g() % (uint64_t{1} << 20);
        split(i, e, h, k);
        return {Op::product, sign * (1 + static_cast<double>((g() % 3584) + 512) * 0x1p-52), h, k, 0, false};
    }
    }
}

// One operation, lane 0, under the mode in force; false where in doubt.
__attribute__((noipa)) bool operated(const Case &t, double &h, double &k)
{
    using divdc3::lanes::both;
    r::Doubt<false> doubt;
    const r::Exact64 m{both(t.a), both(t.b)};
    r::Exact64 v;
    switch (t.op) {
    case Op::product: v = r::product(both(t.a), r::Exact64{both(t.b), both(t.c)}, doubt); break;
    case Op::near_sum:
    case Op::far_sum: v = r::sum(m, both(t.c), doubt); break;
    case Op::den_sum: v = r::den_sum(m, both(t.c), doubt); break;
    case Op::quotient:
    case Op::exact_quotient: v = r::divided(m, r::Exact64{both(t.c), both(t.d)}, both(1 / t.c), doubt); break;
    case Op::ratio: v = r::divided(both(t.a), both(t.c), both(1 / t.c), doubt); break;
    }
    h = v.h[0], k = v.k[0];
    return doubt.lanes[0] == 0;
}

s::Extended reference(s::Env &env, const Case &t)
{
    const auto value = [&env](double h, double k) { return env.load(h) + env.load(k); };
    switch (t.op) {
    case Op::product: return env.load(t.a) * value(t.b, t.c);
    case Op::near_sum:
    case Op::far_sum:
    case Op::den_sum: return value(t.a, t.b) + env.load(t.c);
    case Op::quotient:
    case Op::exact_quotient: return value(t.a, t.b) / value(t.c, t.d);
    default: return env.load(t.a) / env.load(t.c);
    }
}

TEST(Replay, EachOperationRoundsAsTheX87AtItsBoundaries)
{
    const char *const names[] = {"product", "near sum", "far sum", "den's sum", "quotient", "exact quotient", "ratio"};
    std::mt19937_64 g(47);
    int decided[7] = {}, tried[7] = {}, failures = 0;
    for (int i = 0; i < 24000 && failures < 5; i++) {
        const Case t = crafted(g, i % 9);
        for (const int rounding : harness::kRoundings) {
            double h, k;
            bool ok;
            {
                const harness::ScopedMode scope({rounding, 64});
                ok = operated(t, h, k);
            }
            s::Env env(s::rounding_from(rounding), 64);
            // h + k summed down and up: the same where it is a 64-bit value
            s::Env down(s::Rounding::down, 64), up(s::Rounding::up, 64);
            const s::Extended want = reference(env, t), got = down.load(h) + down.load(k);
            const bool value64 = got == up.load(h) + up.load(k);
            tried[static_cast<int>(t.op)]++;
            decided[static_cast<int>(t.op)] += ok;
            if ((ok && (!value64 || got != want)) || (!ok && t.must_decide)) {
                failures++;
                ADD_FAILURE() << std::hexfloat << names[static_cast<int>(t.op)] << " (" << t.a << ", " << t.b << ", "
                              << t.c << ", " << t.d << ") " << harness::rounding_name(rounding)
                              << (!ok ? ": in doubt" : !value64 ? ": no 64-bit value" : ": not the exact format's")
                              << ", " << h << " + " << k;
            }
        }
    }
    for (int op = 0; op < 7; op++)
        std::printf("%s: %d of %d decided\n", names[op], decided[op], tried[op]);
}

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
        if (c == 0 && d == 0)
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

// Beyond the range (src/fast/beyond.h): zero parts, and operands scaled
// into the range. The way each quotient takes: decided there, by the
// second decider on the scaled operands, or left to the exact format.
enum class Beyond { decided, replayed, left };
const char *beyond_name(Beyond w)
{
    return w == Beyond::decided ? "decided" : w == Beyond::replayed ? "replayed" : "left";
}

// The way, as the entry takes it, and the flags that it raised.
__attribute__((noipa)) Beyond beyond_way(double a, double b, double c, double d, __complex__ double &q, int &raised)
{
    feclearexcept(FE_ALL_EXCEPT);
    f::Scaled s;
    Beyond w = Beyond::left;
    switch (f::beyond(a, b, c, d, s, q)) {
    case f::Exit::decided: w = Beyond::decided; break;
    case f::Exit::undecided:
        if (f::replayed(s, q))
            w = Beyond::replayed;
        break;
    default: break;
    }
    raised = harness::canonical_flags(fetestexcept(FE_ALL_EXCEPT));
    return w;
}

struct BeyondRow {
    const char *name;
    double a, b, c, d;
    Beyond ways[4];  // to nearest, down, up, toward zero
};
void PrintTo(const BeyondRow &row, std::ostream *out) { *out << row.name; }

constexpr Beyond BD = Beyond::decided, BR = Beyond::replayed, BL = Beyond::left;
const double kMax = 0x1.fffffffffffffp1023;

const BeyondRow kBeyondRows[] = {
    // A zero in each position, of each sign.
    {"a real divisor", 1.5, -2.25, 3, 0.0, {BD, BD, BD, BD}},
    {"a real divisor, d = -0", -1.5, 2.25, 7, -0.0, {BD, BD, BD, BD}},
    {"an imaginary divisor", 1.5, -2.25, 0.0, 3, {BD, BD, BD, BD}},
    {"an imaginary divisor, c = -0", 1.5, 2.25, -0.0, -0.7, {BD, BD, BD, BD}},
    {"a real dividend", 1.5, 0.0, 3, 0.5, {BD, BD, BD, BD}},
    {"a real dividend, b = -0, dividing by d", -1.5, -0.0, 0.3, 7, {BD, BD, BD, BD}},
    {"an imaginary dividend", 0.0, 2.25, 3, 0.5, {BD, BD, BD, BD}},
    {"an imaginary dividend, a = -0, dividing by d", -0.0, 2.25, -0.3, 7, {BD, BD, BD, BD}},
    {"a reciprocal", 1, 0.0, 0.6, 0.8, {BD, BD, BD, BD}},
    {"both real, inexact", 1, -0.0, 3, -0.0, {BD, BD, BD, BD}},
    {"imaginary over imaginary", -0.0, 1, 0.0, 3, {BD, BD, BD, BD}},
    // Parts that are zeros: the sum of two zeros takes its sign from the
    // mode where theirs differ.
    {"a zero dividend over a real divisor", 0.0, -0.0, -3, 0.0, {BD, BD, BD, BD}},
    {"a zero dividend over an imaginary divisor", -0.0, -0.0, 0.0, 3, {BD, BD, BD, BD}},
    {"a zero dividend, r inexact", -0.0, 0.0, 3, 1, {BD, BD, BD, BD}},
    {"a zero dividend, dividing by d", 0.0, -0.0, -1, 3, {BD, BD, BD, BD}},
    // r = 1/2 exact: whether den is exact is the exact format's to say.
    {"a zero dividend, r exact", 0.0, 0.0, 2, 1, {BL, BL, BL, BL}},
    // Exact quotients raise nothing; one exact part beside an inexact one.
    {"an exact quotient by a real divisor", 6, -4, 2, -0.0, {BD, BD, BD, BD}},
    {"an exact quotient, both real", 1.5, 0.0, 3, 0.0, {BD, BD, BD, BD}},
    {"one part exact, the other not", 3, 1, 3, 0.0, {BD, BD, BD, BD}},
    // Around the range's low end, a divisor part zero: in range, then
    // just below it (scaled).
    {"a real divisor at the range's low end", 0x1p-64, 1, 0x1p-64, 0.0, {BD, BD, BD, BD}},
    {"a real divisor just below the range", 0x1.fffffffffffffp-65, 0x1.5555555555555p-2, 0x1.fffffffffffffp-65, 0.0,
     {BD, BD, BD, BD}},
    {"a part just above the range", 0x1p64, 1, 3, 0.5, {BD, BD, BD, BD}},
    // Any magnitude, each side scaled.
    {"tiny", 1e-30, -2e-30, 3e-30, 4e-30, {BD, BD, BD, BD}},
    {"huge", 1e30, -2e30, 3e30, 4e30, {BD, BD, BD, BD}},
    {"wide, both sides", 0x1.8p200, -0x1.4p190, 0x1.2p-180, 0x1.6p-170, {BD, BD, BD, BD}},
    {"the largest double, scaled down", kMax, 1e300, 1e300, 1e299, {BD, BD, BD, BD}},
    {"a subnormal real divisor", 1e-300, 2e-300, 0x1p-1070, 0.0, {BD, BD, BD, BD}},
    {"subnormal dividend parts", 0x1p-1070, -0x1.8p-1072, 0x1.8p-1000, 0x1.4p-1001, {BD, BD, BD, BD}},
    // Each side's parts 2^127 apart share a scale; 2^128 apart they do not.
    {"dividend parts 2^127 apart", 0x1.8p100, 0x1.4p-27, 3e20, 0.5, {BD, BD, BD, BD}},
    {"dividend parts 2^128 apart", 0x1.8p100, 0x1.4p-28, 3e20, 0.5, {BL, BL, BL, BL}},
    {"divisor parts 2^127 apart", 1, 2, 0x1.8p-100, 0x1.4p-227, {BD, BD, BD, BD}},
    {"divisor parts 2^128 apart", 1, 2, 0x1.8p-100, 0x1.4p-228, {BL, BL, BL, BL}},
    {"a subnormal beside a normal divisor part", 1, 2, 3, 0x1p-1074, {BL, BL, BL, BL}},
    // Results at the normal range's edges: the binade above the lowest
    // and the one below the highest are decided, the edge binades and
    // what lies beyond them are left.
    {"a result in [2^-1021, 2^-1020)", 0x1.8p-921, 0x1.4p-921, 0x1p100, 0.0, {BD, BD, BD, BD}},
    {"a result in the lowest normal binade", 0x1.8p-921, 0x1.4p-921, 0x1p101, 0.0, {BL, BL, BL, BL}},
    {"a subnormal result", 0x1.8p-921, 0x1.4p-921, 0x1p102, 0.0, {BL, BL, BL, BL}},
    {"a result that underflows to zero", 0x1.8p-921, 0x1.4p-921, 0x1p300, 0.0, {BL, BL, BL, BL}},
    {"a result just below 2^1023", 0x1.8p922, 0x1.4p922, 0x1p-100, 0.0, {BD, BD, BD, BD}},
    {"a result in the highest binade", 0x1.8p922, 0x1.4p922, 0x1p-101, 0.0, {BL, BL, BL, BL}},
    {"a result that overflows", 0x1.8p922, 0x1.4p922, 0x1p-102, 0.0, {BL, BL, BL, BL}},
    {"an inexact result near 2^-1021", 0x1.8p-920, -0x1.4p-921, 0x1.8p100, 0x1.4p99, {BD, BD, BD, BD}},
    {"an inexact result in the lowest binade", 0x1.8p-921, -0x1.4p-922, 0x1.8p100, 0x1.4p99, {BL, BL, BL, BL}},
    // The fast path's own rows, each side scaled apart: the second
    // decider on the scaled operands; a cancelling numerator is left.
    {"x near a midpoint, scaled", 0x1.3ffp+301, (3 * 0x1p-11 + 5 * 0x1p-53 + 0x1p-60) * 0x1p300, 0x1.8p-299,
     0x1p-300, {BR, BD, BD, BD}},
    {"a part that cancels to zero, scaled", 0x1p-300, -0x1.8p-299, 0x1.8p301, 0x1p300, {BL, BL, BL, BL}},
    // Nothing of these is the arithmetic's.
    {"a zero divisor", 1, 2, 0.0, -0.0, {BL, BL, BL, BL}},
    {"an infinite dividend part", HUGE_VAL, 1, 3, 0.0, {BL, BL, BL, BL}},
    {"a NaN divisor part", 1, 2, std::nan(""), 0.0, {BL, BL, BL, BL}},
};

class BeyondRange : public testing::TestWithParam<BeyondRow> {};

// Each row takes its way in each mode; where it is decided, the exact
// format's bits and flags exactly; where it is left, what ran raised
// nothing that the exact format (as the x87) does not; and the delivered
// object gives the exact format's bits and flags.
TEST_P(BeyondRange, TakesItsWayAndGivesTheExactFormatsResult)
{
    const BeyondRow &row = GetParam();
    for (int m = 0; m < 4; m++) {
        const int rounding = harness::kRoundings[m];
        SCOPED_TRACE(harness::rounding_name(rounding));
        __complex__ double q = 0;
        int raised;
        Beyond got;
        {
            const harness::ScopedMode scope({rounding, 64});
            got = beyond_way(row.a, row.b, row.c, row.d, q, raised);
        }
        EXPECT_EQ(got, row.ways[m]) << beyond_name(got) << ", not " << beyond_name(row.ways[m]);
        const harness::Result whole = in_exact_format(row.a, row.b, row.c, row.d, rounding);
        if (got == Beyond::left) {
            EXPECT_EQ(raised & ~whole.flags, 0) << "raised [" << harness::flag_names(raised) << "], exact format ["
                                                << harness::flag_names(whole.flags) << "]";
        } else {
            EXPECT_EQ(harness::to_bits(__real__ q), whole.x) << harness::hex(harness::to_bits(__real__ q));
            EXPECT_EQ(harness::to_bits(__imag__ q), whole.y) << harness::hex(harness::to_bits(__imag__ q));
            EXPECT_EQ(raised, whole.flags) << "[" << harness::flag_names(raised) << "], exact format ["
                                           << harness::flag_names(whole.flags) << "]";
        }
        expect_object_as_exact_format(row.a, row.b, row.c, row.d, rounding);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BeyondRange, testing::ValuesIn(kBeyondRows),
                         [](const testing::TestParamInfo<BeyondRow> &info) { return test_name(info.param.name); });

// The classes real code passes, generated: each quotient the exact
// format's bits and flags, and nearly all decided without it.
struct BeyondClass {
    const char *name;
    divdc3::Operands (*make)(std::mt19937_64 &);
};
double around_one(std::mt19937_64 &g) { return std::ldexp(unit_significand(g), static_cast<int>(g() % 8) - 4) * (g() & 1 ? -1 : 1); }
double signed_zero(std::mt19937_64 &g) { return g() & 1 ? -0.0 : 0.0; }
double scaled_by(std::mt19937_64 &g, double v, int limit)
{
    return std::ldexp(v, static_cast<int>(g() % (2 * limit + 1)) - limit);
}
const BeyondClass kBeyondClasses[] = {
    {"real divisor", [](std::mt19937_64 &g) { return divdc3::Operands{around_one(g), around_one(g), around_one(g), signed_zero(g)}; }},
    {"imaginary divisor", [](std::mt19937_64 &g) { return divdc3::Operands{around_one(g), around_one(g), signed_zero(g), around_one(g)}; }},
    {"real dividend", [](std::mt19937_64 &g) { return divdc3::Operands{around_one(g), signed_zero(g), around_one(g), around_one(g)}; }},
    {"imaginary dividend", [](std::mt19937_64 &g) { return divdc3::Operands{signed_zero(g), around_one(g), around_one(g), around_one(g)}; }},
    {"both real", [](std::mt19937_64 &g) { return divdc3::Operands{around_one(g), signed_zero(g), around_one(g), signed_zero(g)}; }},
    {"zero dividend", [](std::mt19937_64 &g) { return divdc3::Operands{signed_zero(g), signed_zero(g), around_one(g), around_one(g)}; }},
    {"wide", [](std::mt19937_64 &g) {
         const double a = around_one(g), b = around_one(g), c = around_one(g), d = around_one(g);
         const int j = static_cast<int>(g() % 1001) - 500, k = static_cast<int>(g() % 1001) - 500;
         return divdc3::Operands{std::ldexp(a, j), std::ldexp(b, j), std::ldexp(c, k), std::ldexp(d, k)};
     }},
    {"wide, a real divisor", [](std::mt19937_64 &g) {
         return divdc3::Operands{scaled_by(g, around_one(g), 500), 0.0, scaled_by(g, around_one(g), 500), signed_zero(g)};
     }},
    {"tiny and huge", [](std::mt19937_64 &g) {
         const double scale = g() & 1 ? 1e-30 : 1e30;
         return divdc3::Operands{around_one(g) * scale, around_one(g) * scale, around_one(g) * scale, around_one(g) * scale};
     }},
};

TEST(BeyondRange, DecidesTheClassesRealCodePassesAsTheExactFormatDoes)
{
    for (const BeyondClass &k : kBeyondClasses) {
        SCOPED_TRACE(k.name);
        std::mt19937_64 g(4711);
        for (const int rounding : harness::kRoundings) {
            SCOPED_TRACE(harness::rounding_name(rounding));
            int left = 0, failures = 0;
            const int sets = 4000;
            for (int i = 0; i < sets && failures < 5; i++) {
                const divdc3::Operands o = k.make(g);
                __complex__ double q;
                int raised;
                Beyond w;
                {
                    const harness::ScopedMode scope({rounding, 64});
                    w = beyond_way(o.a, o.b, o.c, o.d, q, raised);
                }
                if (w == Beyond::left) {
                    left++;
                    continue;
                }
                const harness::Result whole = in_exact_format(o.a, o.b, o.c, o.d, rounding);
                if (harness::to_bits(__real__ q) != whole.x || harness::to_bits(__imag__ q) != whole.y ||
                    raised != whole.flags) {
                    failures++;
                    ADD_FAILURE() << std::hexfloat << "(" << o.a << ", " << o.b << ") / (" << o.c << ", " << o.d
                                  << ") " << beyond_name(w) << ": " << harness::hex(harness::to_bits(__real__ q))
                                  << " " << harness::hex(harness::to_bits(__imag__ q)) << " ["
                                  << harness::flag_names(raised) << "], exact format " << harness::hex(whole.x) << " "
                                  << harness::hex(whole.y) << " [" << harness::flag_names(whole.flags) << "]";
                }
                if (i % 16 == 0)
                    expect_object_as_exact_format(o.a, o.b, o.c, o.d, rounding);
            }
            // The exact format's share: a few in ten thousand at most.
            EXPECT_LE(left, sets / 1000) << left << " of " << sets << " left to the exact format";
        }
    }
}

} // namespace

#endif
