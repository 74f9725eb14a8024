// SPDX-License-Identifier: BSL-1.0
// What the fast path's range test (fast.h) sends on: operands with a zero
// part, which real code passes all the time (a real divisor, a real value
// held as a complex one, a reciprocal 1/z), and operands of any magnitude.
// Each is decided in the processor's doubles where the x87's roundings
// allow it; the rest (infinities, NaNs, a zero divisor, parts too far
// apart to share one scale, quotients outside double's normal range) goes
// to the exact format, as before.
//
// The special-value stage is apart from the arithmetic: beyond() sorts
// the operands, scaled() and unscaled() move them into the range and the
// quotient back, and the three ways of deciding follow the divisor and
// the dividend's zeros:
// - one divisor part zero (by_one_part): r is a signed zero and every x87
//   operation but the two divisions is exact;
// - both dividend parts zero (zero_dividend): the parts are zeros, and
//   only r and den can be inexact;
// - anything else: the fast path itself (divide_in_range), a zero
//   dividend part included.
#pragma once

#include <stdint.h>

#include "fast.h"
#include "replay.h"

namespace divdc3::fast {
// Internal linkage, as for the quotient.
namespace {

inline uint64_t pattern(double v) { return __builtin_bit_cast(uint64_t, v); }
inline double from_pattern(uint64_t u) { return __builtin_bit_cast(double, u); }
// The biased exponent, 0 for a zero or a subnormal, 0x7ff for an
// infinity or a NaN.
inline int exponent_field(double v) { return static_cast<int>(pattern(v) >> 52 & 0x7ff); }
// 2^e, for e within double's normal exponents.
inline double power_of_two(int e) { return from_pattern(static_cast<uint64_t>(1023 + e) << 52); }

// Scaling. The x87's exponent reaches 2^±16383, so for double operands
// none of its nine values overflows or is subnormal, and a dividend
// scaled by 2^p and a divisor by 2^s scale every one of them exactly (r
// and den's products not at all, den by 2^s, the numerators by 2^p, the
// parts by 2^(p - s)): each is rounded to the same significand as before,
// and raises what it raised (inexact, or nothing). The branch is the same,
// from the same order of magnitudes. Only the stores meet double's range:
// where the scaled part's double v, moved back, lies in [2^-1021, 2^1023),
// the unscaled x87 part lies within a unit of v there too, inside double's
// normal range and away from its two edge binades, so that its store rounds
// to v·2^(s - p) as the scaled one's rounds to v, and raises neither
// underflow nor overflow (proof/coq/Scaling.v). Anything nearer an edge,
// or beyond one, goes to the exact format.
struct Scaled {
    double a, b, c, d;
    int shift;  // the quotient's parts are the scaled quotient's times 2^shift
};

// The power of two 2^p that puts a pair's larger part in [2^63, 2^64), its
// other part then within [2^-64, 2^64) unless zero; false where no power
// does (their exponents more than 127 apart, an infinity or a NaN). Each
// multiplication is exact. A pair of zeros is left as it is. Parts below
// 2^-895 (subnormals among them) are first multiplied by 2^128, exactly,
// so that each has its exponent in its field.
inline bool scaled_pair(double &x, double &y, int &p)
{
    p = 0;
    if (x == 0 && y == 0)
        return true;
    const int top = exponent_field(x) > exponent_field(y) ? exponent_field(x) : exponent_field(y);
    if (top == 0x7ff)
        return false;
    if (top < 128) {
        x *= 0x1p128, y *= 0x1p128;
        p = 128;
    }
    const int high = exponent_field(x) > exponent_field(y) ? exponent_field(x) : exponent_field(y);
    if ((x != 0 && exponent_field(x) + 127 < high) || (y != 0 && exponent_field(y) + 127 < high))
        return false;
    const double scale = power_of_two(1023 + 63 - high);
    x *= scale, y *= scale;
    p += 1023 + 63 - high;
    return true;
}

// Both pairs, one at a time: rare, out of the way, its result through
// memory of its own, so that the common path's stays in registers.
__attribute__((noinline, cold)) bool scaled_tiny(double a, double b, double c, double d, Scaled *s)
{
    int p, q;
    if (!scaled_pair(a, b, p) || !scaled_pair(c, d, q))
        return false;
    *s = {a, b, c, d, q - p};
    return true;
}

// Both pairs at once, lane by lane ({a, c} against {b, d}), from their
// patterns without the sign, whose signed order is that of the magnitudes
// (a NaN's above every number's; no comparison of doubles, which a NaN
// would make raise invalid): one branch, on the outcome. The power
// 2^(63 - e) for a top of exponent e is a pattern less e's field.
inline bool scaled(double a, double b, double c, double d, Scaled &s)
{
    const u2 magnitudes = ~u2{0, 0} >> 1;
    const u2 x = lanes::bits_of(v2{a, c}) & magnitudes, y = lanes::bits_of(v2{b, d}) & magnitudes;
    const m2 x_larger = reinterpret_cast<m2>(x) > reinterpret_cast<m2>(y);
    const u2 top = lanes::bits_of(lanes::select(x_larger, lanes::as_doubles(x), lanes::as_doubles(y)));
    const u2 low = lanes::bits_of(lanes::select(x_larger, lanes::as_doubles(y), lanes::as_doubles(x)));
    const m2 e_top = reinterpret_cast<m2>(top >> 52), e_low = reinterpret_cast<m2>(low >> 52);
    // Each top a finite double of 2^-895 or more; each other part zero or
    // within 127 exponents of its top. A top of 2^-895 or more with a part
    // further below, or an infinity or a NaN, is out at once; only tops
    // below 2^-895 take the rare path, where subnormals get exponents.
    const m2 tiny = e_top < 128;
    const m2 off = (e_top > 2046) | (~tiny & (low != 0) & (e_low + 127 < e_top));
    if (!lanes::all_zero(reinterpret_cast<u2>(off)))
        return false;
    if (__builtin_expect(lanes::all_zero(reinterpret_cast<u2>(tiny)), 1)) {
        const v2 scale = lanes::as_doubles((uint64_t{1023 + 63 + 1023} << 52) - (top & ~(~uint64_t{0} >> 12)));
        const v2 ab = v2{a, b} * both(scale[0]), cd = v2{c, d} * both(scale[1]);
        s = {ab[0], ab[1], cd[0], cd[1], static_cast<int>(e_top[0] - e_top[1])};
        return true;
    }
    Scaled below;
    if (!scaled_tiny(a, b, c, d, &below))
        return false;
    s = below;
    return true;
}

// The scaled quotient's parts moved back by 2^shift, where each is zero or
// lands in [2^-1021, 2^1023) (biased exponents 2 to 2045): one exact
// multiplication by 2^shift, or two where double holds no such power.
// False, and q untouched, elsewhere.
inline bool unscaled(int shift, __complex__ double &q)
{
    const double x = __real__ q, y = __imag__ q;
    // unsigned: an exponent below 2 wraps
    const auto outside = [shift](double v) {
        return static_cast<unsigned>(exponent_field(v) + shift - 2) > 2045 - 2 && v != 0;
    };
    if (outside(x) | outside(y))
        return false;
    v2 back = v2{x, y};
    if (__builtin_expect(shift >= -1022 && shift <= 1023, 1)) {
        back *= both(power_of_two(shift));
    } else {
        const int half = shift / 2;
        back = back * both(power_of_two(half)) * both(power_of_two(shift - half));
    }
    __real__ q = back[0];
    __imag__ q = back[1];
    return true;
}

// One divisor part zero, the other and the dividend's parts in range or
// zero. r = small/large is then a signed zero, exact; den = small·r +
// large is large exactly; and each numerator is one dividend part exactly,
// or, where that part is zero, the sum of two zeros, whose sign the same
// double operations give as the x87's do (in every mode). Each part is its
// numerator's quotient by large, rounded to 64 bits, then stored: the
// second decider's quotient of two doubles (replay.h) holds the 64-bit
// value exactly, and its normalised h is the store.
//
// Flags: a quotient of two doubles that fits 64 bits fits 53, so the
// double division n / large is inexact in some lane exactly where the
// x87's is, and raises inexact exactly where the x87 does (no quotient of
// these is tiny or overflows). Where both are exact, the parts are the
// quotients themselves, and nothing else runs.
inline Exit by_one_part(double a, double b, double c, double d, __complex__ double &q)
{
    using replay::Exact64;
    const bool by_d = c == 0;
    const double large = by_d ? d : c, small = by_d ? c : d;
    // small / large, a signed zero: the product has its sign, and waits
    // for no division.
    const double r = small * large;
    // quotient.h's numerators, in its order
    const v2 n = by_d ? v2{a * r + b, b * r - a} : v2{b * r + a, b - a * r};
    const v2 l = both(large);
    const v2 q1 = n / l;
    const m2 inexact = fma(-q1, l, n) != 0;
    if (lanes::all_zero(reinterpret_cast<u2>(inexact))) {
        __real__ q = q1[0];
        __imag__ q = q1[1];
        return Exit::decided;
    }
    // replay.h's divided(n, l, 1 / l, doubt), but that an exact lane (its
    // part is q1 itself, a zero among them keeping its sign) puts 1.5 on
    // the grid, far from a binade's edge, so that the grid's rare branch,
    // which a zero or a power of two takes, stays untaken for it.
    replay::Doubt<false> doubt;
    const v2 t = fma(-q1, l, n) * (1 / l);
    const Exact64 x = replay::normalised(
        replay::grid_rounded<8>(lanes::select(inexact, q1, both(1.5)), both(0), t, magnitude(t) * 0x1p-50, doubt));
    const v2 part = lanes::select(inexact, x.h, q1);
    __real__ q = part[0];
    __imag__ q = part[1];
    return lanes::all_zero(doubt.lanes & reinterpret_cast<u2>(inexact)) ? Exit::decided : Exit::left;
}

// Both dividend parts zero, the divisor's in range. Every numerator is a
// sum of zeros, its sign from the operands' and r's signs and the mode,
// which the same double operations give (r's sign is the x87's, whatever
// its rounding); den has large's sign, so each part is n / large, a signed
// zero, exactly. The x87 raises inexact exactly where r or den is inexact;
// where r is (the double quotient is then too), that is raised here and
// done. An exact r leaves den's exactness open: the exact format decides.
inline Exit zero_dividend(double a, double b, double c, double d, __complex__ double &q)
{
    const Divisor v = ordered(c, d);
    const double large = v.large[0], small = v.small[0];
    const double r = small / large;
    if (__builtin_fma(-r, large, small) == 0)
        return Exit::left;
    const v2 n = v.by_d[0] ? v2{a * r + b, b * r - a} : v2{b * r + a, b - a * r};
    const v2 parts = n / both(large);
    __real__ q = parts[0];
    __imag__ q = parts[1];
    return Exit::decided;
}

// Operands in range but for their zeros, over a nonzero divisor, by the
// way their zeros call for: decided, undecided (r inexact, each divisor
// part nonzero: the second decider may decide them) or left.
inline Exit decided_in_range(double a, double b, double c, double d, __complex__ double &q)
{
    if (c == 0 || d == 0)
        return by_one_part(a, b, c, d, q);
    if (a == 0 && b == 0)
        return zero_dividend(a, b, c, d, q);
    const Exit exit = divide_in_range(a, b, c, d, q);
    // An exact r has run nothing inexact.
    return exit == Exit::exact_ratio ? Exit::left : exit;
}

// Scaled operands with no zero part decided, the parts moved back.
inline Exit decided_scaled(double a, double b, double c, double d, int shift, __complex__ double &q)
{
    const Exit exit = divide_in_range(a, b, c, d, q);
    if (exit == Exit::decided)
        return unscaled(shift, q) ? Exit::decided : Exit::left;
    // An exact r has run nothing inexact.
    return exit == Exit::exact_ratio ? Exit::left : exit;
}

// The operands the range test left, decided where they can be: decided
// (q holds the quotient), undecided (s holds the operands scaled: the
// second decider may decide them, replayed()), or left, for the exact
// format: either nothing inexact has run, or what has run raised inexact
// where the x87 raises it too.
inline Exit beyond(double a, double b, double c, double d, Scaled &s, __complex__ double &q)
{
    if (c == 0 && d == 0)
        return Exit::left;
    const v2 ab{a, b}, cd{c, d};
    const m2 zero_ab = ab == 0, zero_cd = cd == 0;
    // A zero's pattern is out of the range's reckoning.
    const u2 outside = (above_lowest(ab) & ~reinterpret_cast<u2>(zero_ab)) |
                       (above_lowest(cd) & ~reinterpret_cast<u2>(zero_cd));
    if (in_range(outside)) {
        s = {a, b, c, d, 0};
        return decided_in_range(a, b, c, d, q);
    }
    // An infinity or a NaN, at once: the recovery's classes are no slower
    // for what is built for the others.
    const u2 top_field = u2{0x7ff, 0x7ff} << 53;
    if (!lanes::all_zero(reinterpret_cast<u2>(((lanes::bits_of(ab) << 1) >= top_field) |
                                              ((lanes::bits_of(cd) << 1) >= top_field))))
        return Exit::left;
    if (!scaled(a, b, c, d, s))
        return Exit::left;
    // With no zero part, only divide_in_range's way is open.
    if (lanes::all_zero(reinterpret_cast<u2>(zero_ab | zero_cd)))
        return decided_scaled(s.a, s.b, s.c, s.d, s.shift, q);
    const Exit exit = decided_in_range(s.a, s.b, s.c, s.d, q);
    if (exit == Exit::decided && !unscaled(s.shift, q))
        return Exit::left;
    return exit;
}

// The second decider's replay (replay.h's divide) with one dividend part
// zero, which sits in each lane either as the product's operand u or as
// the added part w: the x87's numerator is then w exactly, or its rounded
// product m exactly, no sum to round. A zero u's lane multiplies 1
// instead, unused: the replay holds a zero product in doubt where the
// mode makes its sum of zeros -0.
inline replay::Outcome replayed_with_a_zero(double a, double b, double large, double small, m2 by_d,
                                            __complex__ double &q)
{
    using replay::Exact64;
    replay::Doubt<false> doubt;
    const v2 l = both(large), s = both(small);
    const Exact64 r = replay::divided(s, l, 1 / l, doubt);
    const Exact64 den = replay::normalised(replay::den_sum(replay::product(s, r, doubt), l, doubt));
    const v2 u = lanes::select(by_d, v2{a, b}, v2{b, a});
    const v2 w = lanes::select(by_d, v2{b, -a}, v2{a, b});
    const v2 sign = lanes::select(by_d, v2{1, 1}, v2{1, -1});
    const m2 zero_u = u == 0;
    const Exact64 m = replay::product(lanes::select(zero_u, both(1), u), r, doubt);
    const Exact64 n = replay::normalised(
        {lanes::select(zero_u, w, m.h * sign), lanes::select(zero_u, both(0), m.k * sign)});
    const Exact64 x =
        replay::normalised(replay::divided(n, {both(den.h[0]), both(den.k[0])}, both(1 / den.h[0]), doubt));
    __real__ q = x.h[0];
    __imag__ q = x.h[1];
    return lanes::all_zero(doubt.lanes) ? replay::Outcome::decided : replay::Outcome::in_doubt;
}

// The second decider on what beyond() left undecided: the scaled operands
// replayed, the parts moved back.
inline bool replayed(const Scaled &s, __complex__ double &q)
{
    const Divisor v = ordered(s.c, s.d);
    const replay::Outcome o = s.a == 0 || s.b == 0
                                  ? replayed_with_a_zero(s.a, s.b, v.large[0], v.small[0], v.by_d, q)
                                  : replay::divide(s.a, s.b, v.large[0], v.small[0], v.by_d, q);
    return o == replay::Outcome::decided && (s.shift == 0 || unscaled(s.shift, q));
}

} // namespace
} // namespace divdc3::fast
