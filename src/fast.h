// SPDX-License-Identifier: BSL-1.0
// The portable routine's fast path: each part of the quotient decided in
// the processor's own doubles, where a fused multiply-add makes products
// exact. The x87's parts before their stores, X and Y, differ from the
// exact x = (ac + bd) / D and y = (bc - ad) / D, D = c² + d², by the
// rounding of its nine 64-bit operations; a double-word value v of each
// exact part and a bound B on |X - v| are computed, and when v - B and
// v + B round to the same double in the caller's mode, X rounds to it too
// (rounding is monotonic), and that double is the part. Anything else goes
// to the exact format (extended.h), which decides as it always has.
//
// Nothing here reads or changes the rounding mode, and every bound holds
// in all four modes: a double operation's result is within ε = 2^-52 of
// its exact value, relatively (2^-53 to nearest), an x87 operation's within
// u = 2^-63. A product's error fma(a, b, -ab) is exact in every mode.
//
// Flags. The operands' magnitudes are kept within [2^-90, 2^91), so that
// no operation below, error terms included, overflows, is invalid or has a
// tiny inexact result (the smallest nonzero one, a quotient's correction
// below, is above 2^-8·90-266 = 2^-986), and the x87's intermediates are
// finite and nonzero: the only flag left in play is inexact. The x87
// raises it whenever its r is inexact, which is exactly when the double
// quotient of the same two parts is (a quotient of two 53-bit numbers that
// fits 64 bits fits 53); so r is computed and tested first, before any
// other operation, and while it is inexact every inexact raised here is
// right. An exact r (equal magnitudes, say) goes to its own path
// (exactly), where the caller has read the inexact flag first.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

namespace divdc3::fast {
// Internal linkage, as for the quotient.
namespace {

// How the fast path left a quotient.
enum class Exit : uint8_t {
    decided,       // q holds both parts; inexact is the only flag raised, and the x87 raises it too
    out_of_range,  // an operand outside [2^-90, 2^91) in magnitude (zeros, infinities, NaNs too): nothing ran
    exact_ratio,   // r is exact: nothing inexact has run yet; exactly() takes it on
    undecided,     // a part lies too near a rounding boundary (a midpoint, or a double in a directed mode)
    maybe_exact,   // (exactly) decided, but the exact quotient may be two doubles: the x87 may raise nothing
};

// The range: 2^-90 <= |v| < 2^91, the exponent field read once.
constexpr int kLowest = -90, kHighest = 90;
inline bool in_range(uint64_t bits)
{
    return (bits >> 52 & 0x7ff) - static_cast<uint64_t>(1023 + kLowest) <= static_cast<uint64_t>(kHighest - kLowest);
}

inline uint64_t bits_of(double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    return bits;
}
inline double as_double(uint64_t bits)
{
    double v;
    memcpy(&v, &bits, sizeof v);
    return v;
}
constexpr uint64_t kMagnitude = ~(uint64_t{1} << 63);  // all but the sign

// An unevaluated sum hi + lo.
struct Pair {
    double hi, lo;
};

// The product ab as p + e, exactly: in range, e is a double in any mode.
struct Product {
    double p, e;
};
inline Product product(double a, double b)
{
    const double p = a * b;
    return {p, __builtin_fma(a, b, -p)};
}

// big + small for |big| >= |small|, each with its error, as a pair within
// 4ε²(|big.p| + |small.p|) of the exact sum of all four (the derivation
// beside the bound, below). s - big is exact in every mode (the ordered
// sum's lemma); small - (s - big) is the error of s, exact to nearest and
// within ε of it otherwise.
inline Pair sum(const Product &big, const Product &small)
{
    const double s = big.p + small.p;
    const double t = small.p - (s - big.p);
    return {s, t + (big.e + small.e)};
}

// A numerator, ab + cd, and the bound's scale |ab| + |cd| (as its two
// rounded products' magnitudes). The products are ordered by magnitude
// with masks on their bit patterns: a branch on random operands
// mispredicts, and compilers make one of a choice between doubles. The
// errors' sum does not depend on the order.
struct Numerator {
    Pair n;
    double scale;
};
inline Numerator numerator(double a, double b, double c, double d)
{
    const Product p = product(a, b), q = product(c, d);
    const uint64_t p_bits = bits_of(p.p), q_bits = bits_of(q.p);
    const uint64_t swap = -static_cast<uint64_t>((q_bits & kMagnitude) > (p_bits & kMagnitude));
    const uint64_t moved = (p_bits ^ q_bits) & swap;
    const Product big{as_double(p_bits ^ moved), p.e}, small{as_double(q_bits ^ moved), q.e};
    return {sum(big, small), fabs(p.p) + fabs(q.p)};
}

// n / den as a pair, with ri = 1 / den.hi rounded: the first quotient,
// then the residual n - q·den by two fused multiply-adds, divided by den.
inline Pair divided(const Pair &n, const Pair &den, double ri)
{
    const double q = n.hi * ri;
    const double residual = __builtin_fma(-q, den.lo, __builtin_fma(-q, den.hi, n.hi) + n.lo);
    return {q, residual * ri};
}

// One part: the x87's extended value lies within bound of hi + lo.
struct Part {
    double hi, lo, bound;
};
struct Evaluation {
    Part x, y;
};

// The bound, per part, with S = |ac| + |bd| for x and |bc| + |ad| for y:
//
//   |X - v| <= |X - x| + |x - v| <= (6u + 22u²) S/D + 44ε² S/D <= 6.0000001u S/D.
//
// The x87 (dividing by c, |d| <= |c|; the other branch is its mirror, with
// the same S/D), each operation within u of its result, δi <= u:
// - R = r(1 + δ1), r = d/c; P = dR(1 + δ2) is within (2u + u²)|dr| of dr,
//   which has c's sign and |dr| <= |c|, so |dr| <= |den|/2 for den = dr + c
//   = D/c, and DEN = (P + c)(1 + δ3) = den(1 + θ), |θ| <= 2u + 2u².
// - bR(1 + δ1)(1 + δ4) + a, rounded, is within (3u + 4u²)(|br| + |a|) of
//   n = br + a, and |br| + |a| = (|bd| + |ac|)/|c| = S/|c|; likewise b - aR.
// - X = NX/DEN (1 + δ6): |X - x| <= [(3u + 4u²)(1 + u) + (u + 2u + 2u²)]
//   (S/|c|) / (|den|(1 - 2u - 2u²)) <= (6u + 22u²) S/D, since |n| <= S/|c|
//   and |den| = D/|c|.
// The double-word value (this file), each double operation within ε:
// - a sum: s = big + small rounded, t within ε of its error e, |e| <= ε|s|;
//   the two product errors, each <= ε of its product, summed within ε²(|p|
//   + |q|); t plus that, rounded: within ε(|t| + ...) <= 2ε²(|p| + |q|). In
//   all, the pair is within 4ε²S of the numerator (and 4ε²D of D), and its
//   low part is at most 2ε S in magnitude.
// - the quotient: q = n.hi·ri is within 3ε of n.hi/D, so n.hi - q·den.hi
//   is at most 2ε S; the residual, three roundings of terms of at most
//   2ε S each, is within 12ε² S of n - q·den and at most 6ε S; times ri,
//   within 2ε of 1/den, the low part is within (12 + 6·4)ε² S/D = 36ε² S/D
//   of residual/den. With the pairs' own 4ε² S and 4ε² D, 44ε² S/D.
// The computed bound, 6.5u·S·ri with S as |p| + |q| rounded: four
// roundings and ri's <= 2ε from 1/D leave it above 6.5u(1 - 6ε) S/D, more
// than the 6.0000001u S/D needed. 6.5u = 13·2^-64.
constexpr double kBound = 0x1.ap-61;

inline Evaluation evaluate(double a, double b, double c, double d, double large, double small)
{
    const Pair den = sum(product(large, large), product(small, small));
    const double ri = 1 / den.hi;
    const Numerator nx = numerator(a, c, b, d), ny = numerator(b, c, -a, d);
    const Pair x = divided(nx.n, den, ri), y = divided(ny.n, den, ri);
    return {{x.hi, x.lo, kBound * nx.scale * ri}, {y.hi, y.lo, kBound * ny.scale * ri}};
}

// The double that every value within bound of hi + lo rounds to in the
// caller's mode, if there is one. Each end is the low part moved by the
// bound, then added to the high part: the first addition rounds by at most
// ε(|lo| + bound), which the bound's 0.49u S/D of slack over the 6.0000001u
// S/D that it must cover absorbs (|lo| <= 6ε S/D), so both ends lie
// outside the interval of X; the second is the caller's rounding of that
// end, the same rounding as X's store. No end is tiny: the bound is above
// 6u·2^-179/2^183 > 2^-423, and two ends that far apart round to one
// double only above 2^-370, where X's store is an ordinary rounding too.
inline bool decided(const Part &v, double &part)
{
    const double below = v.hi + (v.lo - v.bound), above = v.hi + (v.lo + v.bound);
    part = below;
    return below == above;
}

// Whether the exact part certainly differs from part, the double that the
// whole interval rounds to: part - hi is exact (a few units apart), and
// one rounding more cannot bring a distance beyond the bound inside it.
// The only double within the interval can be part itself, so then the
// exact part is no double, and the x87 cannot have been exact throughout.
inline bool certainly_inexact(const Part &v, double part) { return isgreater(fabs((part - v.hi) - v.lo), v.bound); }

// Both parts, where each is decided.
inline bool both_decided(const Evaluation &e, __complex__ double &q)
{
    double x, y;
    const bool done = decided(e.x, x) & decided(e.y, y);
    __real__ q = x;
    __imag__ q = y;
    return done;
}

// The fast path. The branch, as the x87 takes it from the bit patterns, is
// all that the evaluation needs of it: which divisor part is the larger,
// for r and for the order of the denominator's sum. Nothing inexact runs
// before r is known to be inexact.
inline Exit divide(double a, double b, double c, double d, __complex__ double &q)
{
    const uint64_t c_bits = bits_of(c) & kMagnitude, d_bits = bits_of(d) & kMagnitude;
    if (!(in_range(bits_of(a)) & in_range(bits_of(b)) & in_range(c_bits) & in_range(d_bits)))
        return Exit::out_of_range;
    // The larger by masks too, for the same reason as the numerators' order.
    const uint64_t by_d = -static_cast<uint64_t>(d_bits > c_bits), moved = (bits_of(c) ^ bits_of(d)) & by_d;
    const double large = as_double(bits_of(c) ^ moved), small = as_double(bits_of(d) ^ moved);
    const double r = small / large;
    if (__builtin_fma(-r, large, small) == 0)
        return Exit::exact_ratio;
    return both_decided(evaluate(a, b, c, d, large, small), q) ? Exit::decided : Exit::undecided;
}

// An exact r (divide said so). The x87's operations may then all be exact,
// and it raises no inexact at all, while the evaluation here raises it in
// nearly every case: a quotient decided in both parts is the answer only
// where one part certainly is no double (the x87's store of it is then
// inexact); any other leaves inexact as the caller found it before the
// call, for the exact format to raise what the x87 would.
inline Exit exactly(double a, double b, double c, double d, __complex__ double &q)
{
    const bool by_d = (bits_of(d) & kMagnitude) > (bits_of(c) & kMagnitude);
    const double large = by_d ? d : c, small = by_d ? c : d;
    const Evaluation e = evaluate(a, b, c, d, large, small);
    if (!both_decided(e, q))
        return Exit::undecided;
    return certainly_inexact(e.x, __real__ q) || certainly_inexact(e.y, __imag__ q) ? Exit::decided
                                                                                  : Exit::maybe_exact;
}

} // namespace
} // namespace divdc3::fast
