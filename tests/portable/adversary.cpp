// SPDX-License-Identifier: BSL-1.0
// Hard cases for the portable routine's fast path (src/fast/fast.h), each held
// against the x87 routine in the same program, bits and flags, under the
// four rounding modes and with the caller's flags clear, inexact alone set
// before the call, every other flag set, or all of them:
// - near: one part within a few x87 units of a double or of a midpoint
//   between doubles, made by choosing the part and then the one operand
//   whose share of the numerator is small enough to be placed that finely;
//   the other part falls where it falls, decided or not;
// - tight: near a double, with the divisor's parts of one magnitude, where
//   the x87's error relative to the part itself is largest;
// - cancel: one numerator cancelling to 2^-1 .. 2^-53 of its products, or
//   as far as the operands allow;
// - ratio: exact r (equal magnitudes, a power of two, a short fraction)
//   with short dividends that make the quotient exact or a few units off;
// - short: short operands, r inexact, the quotient often an exact double;
// - edge: operands at the ends of the fast path's range and just outside;
// - random: operands spread over the range.
// Each set is also taken through the quotient's symmetries (negations,
// conjugation, the divisor turned by i), which keep its distance to a
// boundary and change the x87's branch and signs.
//
// adversary [--cases N] [--seed S] [--family NAME] [--quiet]: N sets (each
// under 4 modes and 4 flag states), of one family or of all, exits counted
// by family; prints every mismatch and exits 1 if there was one.
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "fast/fast.h"
#include "harness.h"
#include "fast/replay.h"

// The delivered portable object, its symbol renamed; __divdc3 is the x87 one.
extern "C" __complex__ double divdc3_portable(double, double, double, double);

namespace {

namespace f = divdc3::fast;
using harness::to_bits;
using harness::to_double;

struct Rng {
    uint64_t s;
    uint64_t next()
    {
        uint64_t z = (s += 0x9e3779b97f4a7c15);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
        z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
        return z ^ (z >> 31);
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    bool coin() { return next() & 1; }
};

// A double of exponent e (unbiased, normal), random sign, with a random
// significand of the given number of bits (1..53), its top bit the
// hidden one.
double make(Rng &g, int e, int bits = 53)
{
    uint64_t m = g.next() >> 12;
    if (bits < 53)
        m = (m >> (53 - bits)) << (53 - bits);
    const uint64_t v = (g.next() & uint64_t{1} << 63) | static_cast<uint64_t>(e + 1023) << 52 | (m & ((uint64_t{1} << 52) - 1));
    return to_double(v);
}

struct Set {
    uint64_t a, b, c, d;
};

enum Family { near, tight, cancel, ratio, short_, edge, random_, kFamilies };
const char *const kFamilyNames[kFamilies] = {"near", "tight", "cancel", "ratio", "short", "edge", "random"};

Set of(double a, double b, double c, double d) { return {to_bits(a), to_bits(b), to_bits(c), to_bits(d)}; }

// A divisor: c anywhere in a middle range, d a few binades from it, or,
// as often, within a binade of it, where den's rounding weighs most.
void divisor(Rng &g, double &c, double &d)
{
    const int ec = g.range(-30, 30);
    c = make(g, ec, g.range(0, 3) == 0 ? g.range(1, 30) : 53);
    d = make(g, ec + (g.coin() ? g.range(-14, 14) : g.range(-1, 1)), g.range(0, 3) == 0 ? g.range(1, 30) : 53);
}

// One part placed within a few x87 units of a boundary. The dominant
// operand is random; the boundary is a double (or the midpoint beside
// it) a relative 2^-s from the dominant product's share; the tuned operand
// carries that 2^-s, so its own rounding moves the part by about 2^-53-s,
// below an x87 unit, and the long double evaluation here by a unit or two.
//
// tight: the same with |d| and |c| in one binade and the tuned operand the
// one that r multiplies (the variants 1 and 2), so that the part's error is
// its x87 error in |x|, up to 3 units in the directed modes: a bound that
// covers less than that is found out here.
Set near_boundary(Rng &g, bool tight = false)
{
    double c, d;
    divisor(g, c, d);
    if (tight) {
        d = make(g, std::ilogb(c));
        if (std::fabs(d) > std::fabs(c))
            std::swap(c, d);
    }
    const long double D = static_cast<long double>(c) * c + static_cast<long double>(d) * d;
    double dominant = make(g, g.range(-30, 30));
    const int variant = tight ? g.range(1, 2) : g.range(0, 3);
    // The share of the part that the dominant operand gives.
    const auto share_of = [&](double v) -> long double {
        switch (variant) {
        case 0: return v * static_cast<long double>(d) / D;    // x = (ac + bd)/D, b dominant, a tuned
        case 1: return v * static_cast<long double>(c) / D;    // x, a dominant, b tuned
        case 2: return v * static_cast<long double>(c) / D;    // y = (bc - ad)/D, b dominant, a tuned
        default: return -v * static_cast<long double>(d) / D;  // y, a dominant, b tuned
        }
    };
    long double share = share_of(dominant);
    // Tight parts at the top of their binade, where an x87 unit is half of
    // u|x|: only there can an error near 3u|x| carry X past a double that
    // the interval's end has not reached.
    if (tight) {
        int e;
        const long double m = 2 * std::frexp(std::fabs(share), &e);
        dominant = static_cast<double>(dominant * ((1.75L + (g.next() >> 40) * 0x1p-26L) / m));
        share = share_of(dominant);
    }
    const int s = g.range(6, 40);
    const long double moved = share * (1 + (g.coin() ? 1 : -1) * std::ldexp(1.0L, -s) * (1 + (g.next() >> 40) * 0x1p-24L));
    const double part = static_cast<double>(moved);
    const long double ulp = std::ldexp(1.0L, std::ilogb(part) - 52);
    long double boundary = part;
    if (!tight && g.coin())
        boundary += (g.coin() ? 0.5L : -0.5L) * ulp;
    const long double target = boundary + (g.coin() ? g.range(-6, 6) : g.range(-3, 3)) * (ulp / 2048);
    double a, b;
    switch (variant) {
    case 0: b = dominant; a = static_cast<double>((target * D - static_cast<long double>(b) * d) / c); break;
    case 1: a = dominant; b = static_cast<double>((target * D - static_cast<long double>(a) * c) / d); break;
    case 2: b = dominant; a = static_cast<double>((static_cast<long double>(b) * c - target * D) / d); break;
    default: a = dominant; b = static_cast<double>((target * D + static_cast<long double>(a) * d) / c); break;
    }
    return of(a, b, c, d);
}

// ac + bd (or bc - ad) a relative 2^-s of its products, or less.
Set cancelling(Rng &g)
{
    double c, d;
    divisor(g, c, d);
    const double given = make(g, g.range(-30, 30), g.range(0, 3) == 0 ? g.range(1, 30) : 53);
    // Beyond 2^-53 the other operand is the nearest double to cancelling:
    // the rounded products may cancel exactly, leaving only their errors.
    const int s = g.range(1, 64);
    const long double off = 1 + (g.coin() ? 1 : -1) * std::ldexp(1.0L, -s) * (1 + (g.next() >> 40) * 0x1p-24L);
    if (g.coin()) {
        const double a = static_cast<double>(-(given * static_cast<long double>(d) / c) * off);  // ac ≈ -bd
        return of(a, given, c, d);
    }
    const double b = static_cast<double>((given * static_cast<long double>(d) / c) * off);  // bc ≈ ad
    return of(given, b, c, d);
}

// A short double near 1 times 2^e.
double short_value(Rng &g, int e, int bits) { return make(g, e, bits); }

// r exact: |d| = |c|, d = c 2^k, or d = c p / 2^q with p odd and short; the
// quotient x + iy short, so a = xc - yd and b = xd + yc are mostly exact,
// sometimes moved by a few units.
Set exact_ratio(Rng &g)
{
    const int ec = g.range(-25, 25);
    const double c = short_value(g, ec, g.range(1, 12));
    double d;
    switch (g.range(0, 2)) {
    case 0: d = g.coin() ? c : -c; break;
    case 1: d = std::ldexp(c, g.range(-20, 20)) * (g.coin() ? 1 : -1); break;
    default: {
        const int p = 2 * g.range(0, 31) + 1;
        d = std::ldexp(c * p, -g.range(0, 12)) * (g.coin() ? 1 : -1);
        break;
    }
    }
    const int ex = g.range(-20, 20);
    const double x = short_value(g, ex, g.range(1, 20));
    const double y = g.range(0, 7) == 0 ? 0.0 : short_value(g, ex + g.range(-8, 8), g.range(1, 20));
    double a = static_cast<double>(static_cast<long double>(x) * c - static_cast<long double>(y) * d);
    double b = static_cast<double>(static_cast<long double>(x) * d + static_cast<long double>(y) * c);
    if (g.range(0, 2) == 0) {
        double &v = g.coin() ? a : b;
        v = to_double(to_bits(v) + static_cast<uint64_t>(g.range(-3, 3)));
    }
    if (g.range(0, 7) == 0)  // random dividends
        a = make(g, g.range(-30, 30)), b = make(g, g.range(-30, 30));
    return of(a, b, c, d);
}

// Short operands, r inexact: a = xc - yd and b = xd + yc exact for short x,
// y, so that the quotient is often exactly x + iy.
Set short_operands(Rng &g)
{
    const int ec = g.range(-25, 25);
    const double c = short_value(g, ec, g.range(2, 12));
    const double d = short_value(g, ec + g.range(-6, 6), g.range(2, 12));
    const int ex = g.range(-20, 20);
    const double x = short_value(g, ex, g.range(1, 24));
    const double y = short_value(g, ex + g.range(-8, 8), g.range(1, 24));
    double a = static_cast<double>(static_cast<long double>(x) * c - static_cast<long double>(y) * d);
    double b = static_cast<double>(static_cast<long double>(x) * d + static_cast<long double>(y) * c);
    if (g.range(0, 2) == 0) {
        double &v = g.coin() ? a : b;
        v = to_double(to_bits(v) + static_cast<uint64_t>(g.range(-2, 2)));
    }
    return of(a, b, c, d);
}

// An operand at an end of the range, or just outside it.
double edge_value(Rng &g)
{
    static const int kExponents[] = {-66, -65, -64, -64, -63, 62, 63, 63, 64, 65};
    const int e = kExponents[g.range(0, 9)];
    switch (g.range(0, 3)) {
    case 0: return std::ldexp(g.coin() ? 1.0 : -1.0, e);
    case 1: return std::ldexp(g.coin() ? 0x1.fffffffffffffp0 : -0x1.fffffffffffffp0, e);
    default: return make(g, e);
    }
}
Set edges(Rng &g)
{
    double v[4];
    for (double &x : v)
        x = g.range(0, 2) == 0 ? make(g, g.range(-64, 63)) : edge_value(g);
    if (g.range(0, 3) == 0)  // a huge part: a large, c small; or a tiny one
        v[g.range(0, 1)] = edge_value(g);
    return of(v[0], v[1], v[2], v[3]);
}

Set spread(Rng &g)
{
    return of(make(g, g.range(-64, 63)), make(g, g.range(-64, 63)), make(g, g.range(-64, 63)), make(g, g.range(-64, 63)));
}

// The quotient's symmetries: -(a + ib) / (c + id), (a + ib) / -(c + id),
// the conjugates of both, and i(a + ib) / i(c + id).
Set moved(Rng &g, Set s)
{
    const uint64_t sign = uint64_t{1} << 63;
    const uint64_t k = g.next();
    if (k & 1)
        s.a ^= sign, s.b ^= sign;
    if (k & 2)
        s.c ^= sign, s.d ^= sign;
    if (k & 4)
        s.b ^= sign, s.d ^= sign;
    if (k & 8)
        s = {s.b ^ sign, s.a, s.d ^ sign, s.c};
    return s;
}

Set generate(Rng &g, Family family)
{
    switch (family) {
    case near: return near_boundary(g);
    case tight: return near_boundary(g, true);
    case cancel: return cancelling(g);
    case ratio: return exact_ratio(g);
    case short_: return short_operands(g);
    case edge: return edges(g);
    default: return spread(g);
    }
}

// The fast path's exits, counted (the routine's own copy of fast/fast.h), and
// of those it left undecided, the ones the second decider (fast/replay.h) took.
enum Way { decided, out_of_range, replayed, undecided, exact_decided, exact_undecided, exact_maybe, kWays };
const char *const kWayNames[kWays] = {"decided",       "out_of_range",    "replayed",   "undecided",
                                      "exact_decided", "exact_undecided", "exact_maybe"};

Way way(const Set &s)
{
    const double a = to_double(s.a), b = to_double(s.b), c = to_double(s.c), d = to_double(s.d);
    __complex__ double q;
    switch (f::divide(a, b, c, d, q)) {
    case f::Exit::decided: return decided;
    case f::Exit::out_of_range: return out_of_range;
    case f::Exit::exact_ratio: break;
    default: {
        const f::Divisor v = f::ordered(c, d);
        return divdc3::replay::divide(a, b, v.large[0], v.small[0], v.by_d, q) == divdc3::replay::Outcome::decided
                   ? replayed
                   : undecided;
    }
    }
    switch (f::exactly(a, b, c, d, q)) {
    case f::Exit::decided: return exact_decided;
    case f::Exit::maybe_exact: return exact_maybe;
    default: return exact_undecided;
    }
}

// The caller's flags before the call: none, inexact alone, all but inexact, all.
constexpr int kPresets[] = {0, FE_INEXACT, harness::kFlags & ~FE_INEXACT, harness::kFlags};

harness::Result call(harness::Routine routine, const Set &s, int preset)
{
    feclearexcept(FE_ALL_EXCEPT);
    if (preset)
        feraiseexcept(preset);
    const harness::Pair q = harness::call(routine, s.a, s.b, s.c, s.d);
    return {q.x, q.y, harness::canonical_flags(fetestexcept(FE_ALL_EXCEPT))};
}

} // namespace

int main(int argc, char **argv)
{
    uint64_t cases = 1000000, seed = 1;
    bool quiet = false;
    int only = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cases") && i + 1 < argc)
            cases = std::strtoull(argv[++i], nullptr, 0);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 0);
        else if (!std::strcmp(argv[i], "--quiet"))
            quiet = true;
        else if (!std::strcmp(argv[i], "--family") && i + 1 < argc) {
            ++i;
            for (int fam = 0; fam < kFamilies; ++fam)
                if (!std::strcmp(argv[i], kFamilyNames[fam]))
                    only = fam;
            if (only < 0) {
                std::fprintf(stderr, "adversary: no family %s\n", argv[i]);
                return 2;
            }
        }
        else {
            std::fprintf(stderr, "usage: adversary [--cases N] [--seed S] [--family NAME] [--quiet]\n");
            return 2;
        }
    }
    Rng g{seed * 0x2545f4914f6cdd1d + 1};
    uint64_t ways[kFamilies][4][kWays] = {}, mismatches = 0, calls = 0;
    constexpr size_t kBatch = 4096;
    std::vector<Set> sets(kBatch);
    std::vector<Family> families(kBatch);
    for (uint64_t done = 0; done < cases;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kBatch, cases - done));
        // Made to nearest: the long double placement assumes it.
        for (size_t i = 0; i < n; ++i) {
            // near 30%, tight 20%, cancel 25%, ratio 10%, short, edge and random 5% each
            const int pick = g.range(0, 99);
            families[i] = pick < 30 ? near : pick < 50 ? tight : pick < 75 ? cancel : pick < 85 ? ratio
                        : pick < 90 ? short_ : pick < 95 ? edge : random_;
            if (only >= 0)
                families[i] = static_cast<Family>(only);
            sets[i] = moved(g, generate(g, families[i]));
        }
        for (int m = 0; m < 4; ++m) {
            const int rounding = harness::kRoundings[m];
            fesetround(rounding);
            for (size_t i = 0; i < n; ++i) {
                const Set &s = sets[i];
                const Way w = way(s);
                ++ways[families[i]][m][w];
                for (const int preset : kPresets) {
                    const harness::Result x87 = call(&__divdc3, s, preset);
                    const harness::Result portable = call(&divdc3_portable, s, preset);
                    ++calls;
                    if (portable == x87)
                        continue;
                    ++mismatches;
                    fesetround(FE_TONEAREST);
                    std::printf("mismatch: %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64
                                " %s preset [%s] portable %016" PRIx64 " %016" PRIx64 " [%s] x87 %016" PRIx64
                                " %016" PRIx64 " [%s] (%s, %s)\n",
                                s.a, s.b, s.c, s.d, harness::rounding_name(rounding),
                                harness::flag_names(harness::canonical_flags(preset)).c_str(), portable.x,
                                portable.y, harness::flag_names(portable.flags).c_str(), x87.x, x87.y,
                                harness::flag_names(x87.flags).c_str(), kFamilyNames[families[i]],
                                kWayNames[w]);
                    std::fflush(stdout);
                    fesetround(rounding);
                }
            }
        }
        fesetround(FE_TONEAREST);
        done += n;
        // A line now and then, so that a soak stopped early still tells.
        if (!quiet && done % (uint64_t{1} << 24) == 0) {
            std::printf("progress: %" PRIu64 " sets, %" PRIu64 " mismatches\n", done, mismatches);
            std::fflush(stdout);
        }
    }
    if (!quiet) {
        for (int fam = 0; fam < kFamilies; ++fam)
            for (int m = 0; m < 4; ++m) {
                std::printf("%-7s %-8s", kFamilyNames[fam], harness::rounding_name(harness::kRoundings[m]));
                for (int w = 0; w < kWays; ++w)
                    std::printf(" %s %" PRIu64, kWayNames[w], ways[fam][m][w]);
                std::printf("\n");
            }
    }
    std::printf("adversary: %" PRIu64 " sets, %" PRIu64 " calls compared (4 modes, 4 flag states), %" PRIu64
                " mismatches\n",
                cases, calls, mismatches);
    return mismatches ? 1 : 0;
}
