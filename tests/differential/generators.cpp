// SPDX-License-Identifier: BSL-1.0
#include "generators.h"

#include <bit>
#include <cmath>
#include <utility>

namespace generators {
namespace {

constexpr uint64_t kSpecials[kGridSize] = {
    0x0000000000000000, 0x8000000000000000,  // +-0
    0x0000000000000001, 0x8000000000000001,  // +-smallest subnormal
    0x000fffffffffffff, 0x800fffffffffffff,  // +-largest subnormal
    0x0010000000000000, 0x8010000000000000,  // +-smallest normal
    0x3ff0000000000000, 0xbff0000000000000,  // +-1
    0x3ff0000000000001, 0x4008000000000000,  // 1 + ulp, 3
    0x7fefffffffffffff, 0xffefffffffffffff,  // +-DBL_MAX
    0x7fe0000000000000, 0x0350000000000000,  // 2^1023, 2^-970
    0x7ff0000000000000, 0xfff0000000000000,  // +-inf
    0x7ff8000000000000, 0xfff8000000000000,  // quiet NaNs, both signs
    0x7ff8000000000abc, 0xfffc000000000001,  // other payloads
    0x7ff0000000000001, 0xfff4000000000007,  // signalling NaNs
};

uint64_t splitmix(uint64_t &state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
    z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
    return z ^ (z >> 31);
}

struct Rng {
    uint64_t state;
    uint64_t next() { return splitmix(state); }
    uint64_t below(uint64_t n) { return next() % n; }
    bool coin() { return next() & 1; }
};

uint64_t bits_of(double v) { return std::bit_cast<uint64_t>(v); }
double double_of(uint64_t b) { return std::bit_cast<double>(b); }

uint64_t compose(bool negative, uint64_t biased_exponent, uint64_t fraction)
{
    return (uint64_t{negative} << 63) | (biased_exponent << 52) | (fraction & ((uint64_t{1} << 52) - 1));
}

// A significand pattern that exercises rounding: empty, full, a single
// bit, a run at either end, or random.
uint64_t fraction_pattern(Rng &r)
{
    const uint64_t full = (uint64_t{1} << 52) - 1;
    switch (r.below(6)) {
    case 0: return 0;
    case 1: return full;
    case 2: return uint64_t{1} << r.below(52);
    case 3: return full >> r.below(52);
    case 4: return full << r.below(52);
    default: return r.next();
    }
}

// A finite double with its biased exponent in [lo, hi].
uint64_t finite(Rng &r, uint64_t lo, uint64_t hi)
{
    return compose(r.coin(), lo + r.below(hi - lo + 1), fraction_pattern(r));
}

uint64_t any_exponent(Rng &r) { return compose(r.coin(), r.below(2048), fraction_pattern(r)); }

uint64_t nudge(uint64_t bits, Rng &r)
{
    const uint64_t k = 1 + r.below(3);
    const uint64_t mag = bits & ~(uint64_t{1} << 63);
    const uint64_t moved = r.coin() ? mag + k : (mag > k ? mag - k : mag);
    return (bits & (uint64_t{1} << 63)) | (moved >= 0x7ff0000000000000 ? mag : moved);
}

// Dividend for a wanted quotient q over divisor (c, d): (a, b) = q * (c + id),
// formed in long double here and rounded to double, so the routine's
// quotient lands near q. (The test program's arithmetic, not the routine's.)
Operands aimed_at(double qx, double qy, double c, double d)
{
    const long double a = static_cast<long double>(qx) * c - static_cast<long double>(qy) * d;
    const long double b = static_cast<long double>(qx) * d + static_cast<long double>(qy) * c;
    return {bits_of(static_cast<double>(a)), bits_of(static_cast<double>(b)), bits_of(c), bits_of(d)};
}

enum Family {
    random_bits,
    exponent_patterns,
    equal_magnitudes,
    nearly_equal_magnitudes,
    z_over_z,
    beyond_double_range,
    tiny_ratio,
    overflow_threshold,
    smallest_normal,
    subnormal_halfway,
    zero_parts,
    sides_apart,
    normal_edges,
    specials_mixed,
    family_count
};

const char *const kFamilyNames[family_count] = {
    "random bits", "exponent patterns", "equal divisor magnitudes", "nearly equal divisor magnitudes",
    "z/z", "intermediates beyond double range", "tiny ratio", "results at the overflow threshold",
    "results at the smallest normal", "results halfway between subnormals", "zero parts", "sides apart",
    "results at the normal range's edges", "special values mixed",
};

Rng rng_for(uint64_t seed, uint64_t index)
{
    uint64_t s = seed ^ (index * 0xd1b54a32d192ed03);
    return Rng{splitmix(s)};
}

} // namespace

Operands grid(uint64_t index)
{
    Operands o;
    o.d = kSpecials[index % kGridSize];
    index /= kGridSize;
    o.c = kSpecials[index % kGridSize];
    index /= kGridSize;
    o.b = kSpecials[index % kGridSize];
    index /= kGridSize;
    o.a = kSpecials[index % kGridSize];
    return o;
}

const char *family_name(uint64_t seed, uint64_t index)
{
    return kFamilyNames[rng_for(seed, index).below(family_count)];
}

Operands generated(uint64_t seed, uint64_t index)
{
    Rng r = rng_for(seed, index);
    const auto family = static_cast<Family>(r.below(family_count));
    switch (family) {
    case random_bits:
        return {r.next(), r.next(), r.next(), r.next()};
    case exponent_patterns:
        return {any_exponent(r), any_exponent(r), any_exponent(r), any_exponent(r)};
    case equal_magnitudes: {
        const uint64_t c = any_exponent(r);
        return {any_exponent(r), any_exponent(r), c, c ^ (uint64_t{r.coin()} << 63)};
    }
    case nearly_equal_magnitudes: {
        const uint64_t c = finite(r, 1, 2046);
        return {finite(r, 1, 2046), finite(r, 1, 2046), c, nudge(c ^ (uint64_t{r.coin()} << 63), r)};
    }
    case z_over_z: {
        const uint64_t c = finite(r, 900, 1150), d = finite(r, 900, 1150);
        return {c ^ (uint64_t{r.coin()} << 63), d, c, d};
    }
    case beyond_double_range: {
        // Huge dividend over a divisor whose parts are close in magnitude:
        // numerators and den reach up to twice DBL_MAX.
        const uint64_t e = 1010 + r.below(30);
        return {finite(r, 2040, 2046), finite(r, 2040, 2046), finite(r, e, e + 2), finite(r, e, e + 2)};
    }
    case tiny_ratio: {
        // One divisor part far below the other: r and its products fall
        // below the subnormals, where a double would lose them.
        const uint64_t small = finite(r, 0, 60), large = finite(r, 1000, 2046);
        const bool swap = r.coin();
        return {any_exponent(r), any_exponent(r), swap ? large : small, swap ? small : large};
    }
    case overflow_threshold:
    case smallest_normal: {
        // |c| + |d| < 1 keeps the dividend finite when the quotient is near DBL_MAX.
        const double c = double_of(finite(r, 1021, 1021)), d = double_of(finite(r, 990, 1021));
        const double target = family == overflow_threshold ? 0x1.fffffffffffffp1023 : 0x1p-1022;
        const double qx = double_of(nudge(bits_of(r.coin() ? target : -target), r));
        const double qy = r.coin() ? qx : double_of(finite(r, 0, 2046));
        return aimed_at(qx, qy, c, d);
    }
    case subnormal_halfway: {
        // x = a / c is exactly halfway between two subnormals: a has an odd
        // significand at 2^(k-1075), c = 2^k.
        const uint64_t k = 1 + r.below(60);
        const uint64_t odd = (r.next() & ((uint64_t{1} << 52) - 1)) | 1;
        const double a = std::ldexp(static_cast<double>(odd), static_cast<int>(k) - 1075);
        const double c = std::ldexp(1.0, static_cast<int>(k));
        const uint64_t sign = uint64_t{r.coin()} << 63;
        const uint64_t b = r.coin() ? bits_of(a) : finite(r, 0, 2);
        return {bits_of(a) ^ sign, b, bits_of(c), r.coin() ? 0 : finite(r, 0, 3)};
    }
    case zero_parts: {
        // Zeros of either sign in any positions (a real or imaginary
        // divisor, a real dividend, a zero dividend), the other parts
        // around one scale per side, any scale.
        const uint64_t ea = 1 + r.below(2046), ec = 1 + r.below(2046);
        const auto near = [&r](uint64_t e) { return finite(r, e > 70 ? e - 70 : 0, e < 1976 ? e + 70 : 2046); };
        uint64_t o[4] = {near(ea), near(ea), near(ec), near(ec)};
        const uint64_t zeros = 1 + r.below(15);
        for (int i = 0; i < 4; i++)
            if (zeros >> i & 1)
                o[i] &= uint64_t{1} << 63;
        return {o[0], o[1], o[2], o[3]};
    }
    case sides_apart: {
        // Each side's two parts at most 2^127 apart, at any scale, so that
        // one power of two takes each into range, or a few exponents
        // beyond that, so that none does.
        const auto side = [&r](uint64_t &x, uint64_t &y) {
            const uint64_t spread = r.below(4) == 0 ? 124 + r.below(8) : r.below(128);
            const uint64_t e = spread + 1 + r.below(2046 - spread);
            x = finite(r, e, e), y = finite(r, e - spread, e - spread);
            if (r.coin())
                std::swap(x, y);
        };
        Operands o;
        side(o.a, o.b);
        side(o.c, o.d);
        return o;
    }
    case normal_edges: {
        // Quotients at or next to the edges of double's normal range, and
        // one binade inside them, over divisors at any scale: operands
        // far outside the fast path's range whose quotients are right at
        // its scaling's limits.
        static const double kEdges[] = {0x1p-1022, 0x1.0000000000001p-1022, 0x1p-1021, 0x1.fffffffffffffp-1022,
                                        0x1p1023, 0x1.fffffffffffffp1022, 0x1.fffffffffffffp1023};
        const double target = kEdges[r.below(sizeof kEdges / sizeof kEdges[0])];
        // the divisor's scale, so that the dividend stays a normal double
        const int at = target > 1 ? -2 - static_cast<int>(r.below(900)) : static_cast<int>(r.below(900));
        const double c = std::ldexp(double_of(finite(r, 1023, 1023)), at),
                     d = std::ldexp(double_of(finite(r, 990, 1023)), at);
        const double qx = double_of(nudge(bits_of(r.coin() ? target : -target), r));
        const double qy = r.coin() ? qx : double_of(finite(r, 0, 2046));
        return aimed_at(qx, qy, c, d);
    }
    case specials_mixed:
    case family_count:
        break;
    }
    // Special values beside ordinary ones, and NaNs with random payloads.
    const auto pick = [&r]() -> uint64_t {
        switch (r.below(4)) {
        case 0: return kSpecials[r.below(kGridSize)];
        case 1: return compose(r.coin(), 2047, r.next() | 1);  // a NaN, quiet or signalling
        default: return any_exponent(r);
        }
    };
    return {pick(), pick(), pick(), pick()};
}

} // namespace generators
