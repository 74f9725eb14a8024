// SPDX-License-Identifier: BSL-1.0
// The second decider: what the fast path (fast.h) leaves undecided, the
// x87's own nine roundings replayed in doubles. Each of the x87's 64-bit
// values is held exactly, as h + k (an Exact64): h a double, k a multiple
// of h's 64-bit unit G = 2^(e(h) - 63) (of G/2 where h is a power of two
// and the value below it), a few of h's 53-bit units at most but where a
// sum made it (below). Each
// operation is computed as h0 + t, to within eta of its exact result, and
// rounded to G's grid in the caller's own mode (grid_rounded): the two ends
// t - eta and t + eta must round alike. The x87's part before its store is
// then one such value, and the store one addition, h + k rounded, as the
// x87's store rounds it. Anything in doubt (the two ends apart, a value
// leaving h0's binade, a sum that cancels deeply) goes on to the exact
// format (soft/exact.h).
//
// Each result's h is the operation's leading double, found first; only
// its k waits for the rounding, and the next operation's leading part
// waits for neither, so that the nine roundings overlap. The sums' k may
// hold all of a far smaller operand, or be far larger than h where they
// cancel: their results, den and the numerators, are renormalised before
// their division.
//
// It runs only where the fast path ran: the operands lie in [2^-64, 2^64)
// in magnitude, so every value here, error terms and grid constants
// included, lies between 2^-520 and 2^200 or is zero: no overflow, no tiny
// result, no invalid operation. Inexact is the one flag raised. Where r is
// inexact the x87 raised it too; where r is exact, divide<true> tells
// whether some x87 operation certainly was inexact, or every one certainly
// exact. Nothing here reads the mode; every argument holds in all four.
#pragma once

#include <stdint.h>

#include "lanes.h"

namespace divdc3::replay {
// Internal linkage, as for the quotient.
namespace {

using lanes::as_doubles;
using lanes::bits_of;
using lanes::both;
using lanes::fma;
using lanes::m2;
using lanes::magnitude;
using lanes::u2;
using lanes::v2;

// An x87 extended value, exactly h + k, lane by lane.
struct Exact64 {
    v2 h, k;
};

// Lanes where some check failed are nonzero, and (where asked for) lanes
// where some operation is certainly inexact, and where some operation is
// neither certainly inexact nor certainly exact (unsure).
template <bool kExactness> struct Doubt {
    u2 lanes = u2{0, 0}, inexact = u2{0, 0}, unsure = u2{0, 0};
};

// Whether the result lies in the binade whose grid was used: its 53-bit
// rounding h0 + k with h0's sign and exponent, and no power of two unless
// the exact result is certainly no nearer zero than h0 (the ends t1 + t2
// ∓ eta, whose signs their roundings keep): a result within G of it,
// inside the binade, is in it. Where h0 is a power of two and the exact
// result certainly nearer zero, the grid is the binade's below, G/2 apart
// (C halved), where the result then lies. Into doubt where it may not.
template <bool kExactness>
inline void binade_checked(v2 h0, v2 t1, v2 t2, v2 eta, v2 c, v2 &k, v2 &ct, Doubt<kExactness> &doubt)
{
    const m2 up = h0 > 0;
    const v2 low = t1 + (t2 - eta), high = t1 + (t2 + eta);
    const m2 inward = (up & (low < 0)) | (~up & (high > 0));
    m2 lower = m2{0, 0};
    const m2 power = (bits_of(h0) << 12) == 0;
    if (__builtin_expect(!lanes::all_zero(reinterpret_cast<u2>(power)), 0)) {
        const v2 half = c * 0.5;
        lower = power & ((up & (high < 0)) | (~up & (low > 0)));
        k = lanes::select(lower, ((half + t1) + t2) - half, k);
        ct = lanes::select(lower, half, c) + t1;
    }
    const v2 h = h0 + k;
    doubt.lanes |= ~reinterpret_cast<u2>(lower) &
                   (((bits_of(h) ^ bits_of(h0)) >> 52) | reinterpret_cast<u2>(((bits_of(h) << 12) == 0) & inward));
}

// The exact result h0 + t1 + t2 + δ, |δ| <= eta, rounded to the 64-bit
// grid of h0's binade in the caller's mode, as the Exact64 h0 + k. C =
// ±1.5·2^52·G, with h0's sign, puts C + x in [2^52 G, 2^53 G), whose
// doubles are G apart, for any |x| < 2^51 G (each operation keeps |t1 +
// t2| + eta below 2^49 G): rounding C + x rounds x to G's grid in the
// caller's mode as h0 + x would round (h0 is a multiple of G, and C·h0 >
// 0, so that toward zero goes the same way for both); to nearest a tie
// goes to the even multiple of G for both (C/G and h0/G are even). Each
// operation makes one of C + t1 and (C + t1) + t2 exact (t1 = 0, or t1 a
// multiple of G, or t2 = 0 and eta = 0), so that each sum below is
// rounded once, and (C + t1 + t2) - C is exact. The ends t2 ∓ eta round
// no further apart than t2 does (rounding is monotonic): where they agree,
// k is the exact result's rounding.
//
// The operation is certainly inexact where (k - t1) - t2 is nonzero with
// eta zero (k - t1 is exact: a multiple of G where t1 is, else t1 and k
// within G of each other, or k zero) or above eta in magnitude (eta is at
// least twice the error it covers, and more than the subtractions' own);
// certainly exact where it is zero with eta zero; else unsure.
//
// kReach: where nonzero, the operation keeps |t1 + t2| + eta below kReach
// of h0's 53-bit units (8 for a product or a quotient, 2^14 for den's
// sum, whose smaller part is below 2^-39 of the larger where it is not
// near), so that its result can leave h0's binade only where h0 lies
// within kReach units of the binade's ends: the binade is checked there
// alone, which h0 tells early (a branch, rarely taken). The numerators'
// sums, which may cancel, are checked always (kReach zero).
template <uint64_t kReach, bool kExactness>
inline Exact64 grid_rounded(v2 h0, v2 t1, v2 t2, v2 eta, Doubt<kExactness> &doubt)
{
    const v2 c = as_doubles(bits_of(h0) & ~(~uint64_t{0} >> 12)) * 0x1.8p-11;
    v2 k = ((c + t1) + t2) - c, ct = c + t1;
    if constexpr (kReach != 0) {
        const u2 fraction = bits_of(h0) & (~uint64_t{0} >> 12);
        // unsigned: a fraction below kReach wraps
        const m2 edge = (fraction - kReach) >= ((uint64_t{1} << 52) - 2 * kReach);
        if (__builtin_expect(!lanes::all_zero(reinterpret_cast<u2>(edge)), 0))
            binade_checked(h0, t1, t2, eta, c, k, ct, doubt);
    } else {
        binade_checked(h0, t1, t2, eta, c, k, ct, doubt);
    }
    doubt.lanes |= bits_of(ct + (t2 - eta)) ^ bits_of(ct + (t2 + eta));
    if constexpr (kExactness) {
        const m2 inexact = magnitude((k - t1) - t2) > eta;
        doubt.inexact |= reinterpret_cast<u2>(inexact);
        doubt.unsure |= reinterpret_cast<u2>(~inexact & (eta > 0));
    }
    return {h0, k};
}

// v with its h the 53-bit rounding of h + k in the caller's mode (the
// x87's store of v), and its k the rest, exact: a multiple of v's grid
// below h's 53-bit unit.
inline Exact64 normalised(const Exact64 &v)
{
    const v2 h = v.h + v.k;
    return {h, v.k - (h - v.h)};
}

// 2^-96|q1|: a quotient of two exact values' error bound, which covers the
// 2^-98|n|/D proved of its tail and the rounding of its ends
// (proof/check.sh checks that it does). Ends that far apart straddle a
// rounding boundary, G/2 apart, once in some 2^31 quotients.
inline v2 quotient_eta(v2 q1) { return magnitude(q1) * 0x1p-96; }


// n / den of two doubles. q1 is faithful, so n - q1·den is exact; ri =
// 1/den within ε = 2^-52 relatively, and t = (n - q1·den)·ri within 2ε(1 +
// ε)|t| of the exact (n - q1·den)/den: eta = 4ε|t| covers that and the
// rounding of the ends, and is zero for an exact quotient.
template <bool kExactness> inline Exact64 divided(v2 n, v2 den, v2 ri, Doubt<kExactness> &doubt)
{
    const v2 q1 = n / den;
    const v2 t = fma(-q1, den, n) * ri;
    return grid_rounded<8>(q1, both(0), t, magnitude(t) * 0x1p-50, doubt);
}

// x exactly: the 64-bit significands' product, in integers, is n's.
// Each 64-bit value is h + k = I·2^(e - 63), I = h's significand·2^11 +
// k/G (an integer where k is a multiple of h's G), so x·den = n exactly
// where Ix·Iden = In·2^s, s = e(n) - e(x) - e(den) + 63, signs apart.
inline bool is_quotient(double xh, double xk, double dh, double dk, double nh, double nk)
{
#if defined(__SIZEOF_INT128__)
    const auto exponent = [](double h) { return static_cast<int>((lanes::bits_of(both(h))[0] >> 52) & 0x7ff) - 1023; };
    const auto significand = [&](double h, double k, uint64_t &i) {
        const uint64_t bits = lanes::bits_of(both(h))[0];
        const double scale = lanes::as_doubles(u2{uint64_t(1023 + 63 - exponent(h)) << 52, 0})[0];
        const double units = k * scale;
        const int64_t whole = static_cast<int64_t>(units);
        const uint64_t high = ((bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52) << 11;
        i = high + static_cast<uint64_t>(h < 0 ? -whole : whole);
        return static_cast<double>(whole) == units;
    };
    uint64_t ix, id, in;
    if (!significand(xh, xk, ix) || !significand(dh, dk, id) || !significand(nh, nk, in))
        return false;
    const int shift = exponent(nh) - exponent(xh) - exponent(dh) + 63;
    if (shift < 0 || shift > 64 || ((xh < 0) != (dh < 0)) != (nh < 0))
        return false;
    // The product's halves against In·2^s's, in 64-bit shifts: a 128-bit
    // one by a variable count is a call of the compiler's runtime on some
    // targets, which the object must not make.
    const unsigned __int128 product = static_cast<unsigned __int128>(ix) * id;
    const uint64_t high = static_cast<uint64_t>(product >> 64), low = static_cast<uint64_t>(product);
    if (shift == 64)
        return low == 0 && high == in;
    return low == in << shift && high == (shift == 0 ? 0 : in >> (64 - shift));
#else
    (void)xh, (void)xk, (void)dh, (void)dk, (void)nh, (void)nk;
    return false;
#endif
}

// n / den of two normalised Exact64, with ri = 1/den.h rounded. q1 =
// n.h·ri is within 2ε of n.h/den.h, so the residual n - q1·den, below
// 4·2^-52|n.h| in magnitude (|n.k|, |den.k| below ε of their h), is
// computed by two fused multiply-adds and one sum, each within ε of its
// result (the first is often exact). Multiplied by ri instead of divided
// by den, it is within 3ε more of t = (n - q1·den)/den: |den.k| <
// ε|den.h|, ri's error and the product's. In all, t is within 2^-98|n|/D
// of the exact tail, and at most 2^-49|n|/D (proof/quotient.sh's scripts,
// the pairs exact, each mode; 2^-99 fails in the directed modes).
//
// A quotient can be an exact 64-bit value (never a tie: a 65-bit odd
// significand times a 64-bit one is no 64-bit one), whose ends straddle it
// in the directed modes, and whose exactness the ends never show. Where a
// lane is in doubt, or (asked for) unsure, each end's rounding is tried as
// the exact quotient (out of line: rare): the one that is, in q1's binade
// or a double (a power of two above q1's binade), is x itself, exact, in
// any mode.
template <bool kExactness>
__attribute__((noinline, cold)) void try_exact(Exact64 &x, const Exact64 &n, const Exact64 &den, v2 q1, v2 t,
                                               Doubt<kExactness> &doubt)
{
    const v2 eta = quotient_eta(q1);
    const v2 c = as_doubles(bits_of(q1) & ~(~uint64_t{0} >> 12)) * 0x1.8p-11;
    const v2 ends[2] = {(c + (t - eta)) - c, (c + (t + eta)) - c};
    for (int i = 0; i < 2; i++) {
        if (!doubt.lanes[i] && !doubt.unsure[i])
            continue;
        for (const v2 &k : ends) {
            const double h = q1[i] + k[i], rest = k[i] - (h - q1[i]);
            if ((((bits_of(both(h))[0] ^ bits_of(q1)[i]) >> 52) == 0 || rest == 0) &&
                is_quotient(h, rest, den.h[i], den.k[i], n.h[i], n.k[i])) {
                x.h[i] = h, x.k[i] = rest;
                doubt.lanes[i] = doubt.inexact[i] = doubt.unsure[i] = 0;
                break;
            }
        }
    }
}

template <bool kExactness>
inline Exact64 divided(const Exact64 &n, const Exact64 &den, v2 ri, Doubt<kExactness> &doubt)
{
    const v2 q1 = n.h * ri;
    const v2 t = fma(-q1, den.k, fma(-q1, den.h, n.h) + n.k) * ri;
    Doubt<kExactness> own;
    Exact64 x = grid_rounded<8>(q1, both(0), t, quotient_eta(q1), own);
    if (__builtin_expect(!lanes::all_zero(own.lanes | own.unsure), 0))
        try_exact(x, n, den, q1, t, own);
    doubt.lanes |= own.lanes;
    doubt.inexact |= own.inexact;
    doubt.unsure |= own.unsure;
    return x;
}

// u·m for a double u. u·m.h = p + e exactly (proof/coq/Products.v), and
// t = u·m.k + e, rounded once, is within ε|t|: eta = 4ε|t| covers that
// and the rounding of the ends (t ± eta, within ε of themselves). Where t
// is exact, eta is zero, so that a product that is exactly a 64-bit value
// or a tie (a short u: a power of two, a small integer) is rounded as the
// x87 rounds it: u·m.k = pk + ek exactly, and where ek is zero, pk + e is
// exact if the error of its sum, ordered (big + small - big exact, so
// that small less it is the error, zero only where the error is), is.
template <bool kExactness> inline Exact64 product(v2 u, const Exact64 &m, Doubt<kExactness> &doubt)
{
    const v2 p = u * m.h, e = fma(u, m.h, -p);
    const v2 t = fma(u, m.k, e);
    const v2 pk = u * m.k;
    const m2 pk_larger = reinterpret_cast<m2>(bits_of(magnitude(pk))) >= reinterpret_cast<m2>(bits_of(magnitude(e)));
    const v2 big = lanes::select(pk_larger, pk, e), small = lanes::select(pk_larger, e, pk);
    const m2 exact = (fma(u, m.k, -pk) == 0) & (small - ((big + small) - big) == 0);
    return grid_rounded<8>(p, both(0), t, lanes::select(exact, both(0), magnitude(t) * 0x1p-50), doubt);
}

// m + w for a double w, in either order, ordered by magnitude from the bit
// patterns. Where |big| < 2^39|small|, s = big + small rounded: s - big is
// exact in every mode, e = small - (s - big) is then the error of s
// exactly, and so is e + m.k, the rest of the exact sum (its bits span at
// most 53 places, m.k a multiple of G/2 at worst and below 4 of m.h's
// 53-bit units): t1 = e + m.k, t2 = 0. Further apart, s is big itself:
// - big = m.h: t1 = m.k and t2 = w, exact where m.k is a multiple of s's
//   G, which it is but where m lies below the power of two m.h (left);
// - big = w: t2 = m.h + m.k, rounded once, within ε|t2| (eta = 4ε|t2|),
//   however near the sum lies to w's grid, and exact where m.k is zero
//   (eta zero); only a sum that is exactly a 64-bit value or a tie is
//   left, where m.k is not zero but m's low 40 bits are.
// Exact wherever the two are near, so that an exact sum (common) or an
// exact tie is rounded as the x87 rounds it. A sum that cancels below
// 2^-36 of its larger operand is left (its t1, m.k, below 2^13 of m.h's
// G, may then be too large for the grid's constant); so is a zero one.
template <bool kExactness> inline Exact64 sum(const Exact64 &m, v2 w, Doubt<kExactness> &doubt)
{
    const m2 m_larger = reinterpret_cast<m2>(bits_of(magnitude(m.h))) >= reinterpret_cast<m2>(bits_of(magnitude(w)));
    const v2 big = lanes::select(m_larger, m.h, w), small = lanes::select(m_larger, w, m.h);
    // near and s without waiting for the order
    const m2 near = (magnitude(m.h) * 0x1p39 > magnitude(w)) & (magnitude(w) * 0x1p39 > magnitude(m.h));
    const v2 s = lanes::select(near, m.h + w, big);
    const v2 e = small - (s - big), rest = e + m.k;
    const v2 t1 = lanes::select(near, rest, lanes::select(m_larger, m.k, both(0)));
    const v2 t2 = lanes::select(near, both(0), lanes::select(m_larger, e, rest));
    const v2 eta = lanes::select(near | m_larger | (m.k == 0), both(0), magnitude(rest) * 0x1p-50);
    const m2 below_power = ((bits_of(m.h) << 12) == 0) & (m.k != 0) & ((bits_of(m.h) ^ bits_of(m.k)) >> 63 != 0);
    doubt.lanes |= ~reinterpret_cast<u2>(magnitude(s) * 0x1p36 > magnitude(big)) |
                   reinterpret_cast<u2>(below_power & m_larger & ~near);
    return grid_rounded<0>(s, t1, t2, eta, doubt);
}

// c·r + d or d·r + c: sum's case where w, the larger divisor part, is the
// larger, and of m's sign (d·r has c's sign, and at most c's magnitude),
// so that it neither cancels nor needs ordering. Its reach is 2^14 units.
template <bool kExactness> inline Exact64 den_sum(const Exact64 &m, v2 w, Doubt<kExactness> &doubt)
{
    const m2 near = magnitude(m.h) * 0x1p39 > magnitude(w);
    const v2 s = lanes::select(near, w + m.h, w);
    const v2 rest = (m.h - (s - w)) + m.k;
    const v2 eta = lanes::select(near | (m.k == 0), both(0), magnitude(rest) * 0x1p-50);
    return grid_rounded<uint64_t{1} << 14>(s, lanes::select(near, rest, both(0)), lanes::select(near, both(0), rest),
                                            eta, doubt);
}

// What the replay made of a quotient.
enum class Outcome : uint8_t {
    in_doubt,  // some value in doubt: q holds nothing
    decided,   // q holds both parts
    inexact,   // (asked for) decided, and some x87 operation certainly inexact
    exact,     // (asked for) decided, and every x87 operation certainly exact
};

// The x87's quotient, as quotient.h computes it, from the divisor's parts
// ordered as the x87 orders them (large, small, and by_d all ones where it
// divides by d), each of its nine values replayed in turn. x in lane 0, y
// in lane 1, throughout; r, den and the product that makes den are the
// same in both. Each part's store is its normalised h: the 53-bit rounding
// of h + k in the caller's mode.
template <bool kExactness = false>
inline Outcome divide(double a, double b, double large, double small, m2 by_d, __complex__ double &q)
{
    Doubt<kExactness> doubt;
    const v2 l = both(large), s = both(small);
    const Exact64 r = divided(s, l, 1 / l, doubt);
    const Exact64 den = normalised(den_sum(product(s, r, doubt), l, doubt));
    // Dividing by c: x = (b·r + a)/den, y = (b - a·r)/den; by d: x = (a·r
    // + b)/den, y = (b·r - a)/den. The x87 negates a rounded product, never
    // the operand (they differ in the directed modes): m's sign is applied
    // to the rounded pair.
    const v2 u = lanes::select(by_d, v2{a, b}, v2{b, a});
    const v2 w = lanes::select(by_d, v2{b, -a}, v2{a, b});
    const v2 sign = lanes::select(by_d, v2{1, 1}, v2{1, -1});
    const Exact64 m = product(u, r, doubt);
    const Exact64 n = normalised(sum({m.h * sign, m.k * sign}, w, doubt));
    const Exact64 x = normalised(divided(n, {both(den.h[0]), both(den.k[0])}, both(1 / den.h[0]), doubt));
    __real__ q = x.h[0];
    __imag__ q = x.h[1];
    if (!lanes::all_zero(doubt.lanes))
        return Outcome::in_doubt;
    if constexpr (kExactness) {
        // A store is inexact where its k is nonzero.
        if (!lanes::all_zero(doubt.inexact | reinterpret_cast<u2>(x.k != 0)))
            return Outcome::inexact;
        if (lanes::all_zero(doubt.unsure))
            return Outcome::exact;
    }
    return Outcome::decided;
}

} // namespace
} // namespace divdc3::replay
