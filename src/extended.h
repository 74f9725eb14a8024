// SPDX-License-Identifier: BSL-1.0
// The x87 extended format in software, for processors without it: a 64-bit
// significand with an explicit integer bit, the extended exponent range and
// a sign, with the x87's own rules for rounding, NaNs and the five status
// flags (exceptions masked). Only integer arithmetic runs here, so the
// results are the same bits on every processor.
//
// Each operation rounds once, under the evaluation's rounding mode, to its
// significand width (64; 53 and 24 imitate the x87's precision control),
// keeping the exponent's full range. Values formed from doubles by the
// quotient's few operations lie within 2^-4300 to 2^2100, far inside that
// range, so extended overflow and underflow never arise and are not modelled.
#pragma once

#include <fenv.h>
#include <stdint.h>
#include <string.h>

#ifndef __SIZEOF_INT128__
#error "the software extended type needs a 128-bit integer type (a 64-bit target)"
#endif

namespace divdc3::soft {
// Internal linkage, as for the quotient: nothing here is exported.
namespace {

enum class Rounding : uint8_t { nearest, down, up, toward_zero };

// The mode that <fenv.h> names.
inline Rounding rounding_from(int fe)
{
    switch (fe) {
    case FE_DOWNWARD: return Rounding::down;
    case FE_UPWARD: return Rounding::up;
    case FE_TOWARDZERO: return Rounding::toward_zero;
    default: return Rounding::nearest;
    }
}

// The five flags as the x87 status word holds them.
enum : unsigned {
    invalid = 0x01,
    divide_by_zero = 0x04,
    overflow = 0x08,
    underflow = 0x10,
    inexact = 0x20,
};

// What one evaluation runs under, and the flags it has raised so far.
struct Env {
    Rounding rounding;
    int width;  // significand bits of each operation's result: 64, 53 or 24
    unsigned flags = 0;

    struct Extended load(double v);
};

// A zero, a finite nonzero sig * 2^(exp - 63) with sig's top bit set, an
// infinity, or a NaN whose significand (integer bit, quiet bit, payload)
// is sig. Every value carries the evaluation it belongs to, so that the
// operators can round under its mode and raise its flags.
struct Extended {
    enum Kind : uint8_t { zero, finite, infinite, nan };
    Kind kind;
    bool negative;
    int32_t exp;
    uint64_t sig;
    Env *env;

    // FST to a double (below).
    explicit operator double() const;
};

using u128 = unsigned __int128;

constexpr uint64_t kIntegerBit = uint64_t{1} << 63, kQuietBit = uint64_t{1} << 62;
constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1;

inline int leading_zeros(u128 v)
{
    const uint64_t high = static_cast<uint64_t>(v >> 64);
    return high ? __builtin_clzll(high) : 64 + __builtin_clzll(static_cast<uint64_t>(v));
}

// The one rounding: the magnitude hi + lo * 2^-64 (hi's top bit set, lo the
// bits below it) cut to its leading n bits, n <= 64 (n <= 0 keeps none, the
// subnormal grid's case), and rounded under the mode for a value of the
// given sign. The result is the kept bits as an integer, which the carry
// can make 2^n.
inline uint64_t round_bits(uint64_t hi, uint64_t lo, int n, bool negative, Rounding mode, bool &inexact)
{
    uint64_t kept;
    bool half, sticky;  // the first dropped bit, and whether any below it is set
    if (n >= 64) {
        kept = hi;
        half = lo >> 63;
        sticky = (lo << 1) != 0;
    } else if (n > 0) {
        kept = hi >> (64 - n);
        const uint64_t dropped = hi << n;
        half = dropped >> 63;
        sticky = (dropped << 1) != 0 || lo != 0;
    } else if (n == 0) {
        kept = 0;
        half = true;
        sticky = (hi << 1) != 0 || lo != 0;
    } else {
        kept = 0;
        half = false;
        sticky = true;
    }
    inexact = half || sticky;
    bool away = false;
    switch (mode) {
    case Rounding::nearest: away = half && (sticky || (kept & 1)); break;  // ties to even
    case Rounding::down: away = negative && inexact; break;
    case Rounding::up: away = !negative && inexact; break;
    case Rounding::toward_zero: break;
    }
    return kept + away;
}

// An exact result's magnitude, normalised as round_bits takes it, rounded
// to the evaluation's width.
inline Extended rounded(Env &env, bool negative, int32_t exp, uint64_t hi, uint64_t lo)
{
    bool inexact_result;
    const uint64_t kept = round_bits(hi, lo, env.width, negative, env.rounding, inexact_result);
    if (inexact_result)
        env.flags |= inexact;
    uint64_t sig = kept << (64 - env.width);
    if (sig == 0) {  // the carry out of the top bit: kept was 2^width
        sig = kIntegerBit;
        exp++;
    }
    return {Extended::finite, negative, exp, sig, &env};
}

inline Extended zero_of(Env &env, bool negative) { return {Extended::zero, negative, 0, 0, &env}; }
inline Extended infinity_of(Env &env, bool negative) { return {Extended::infinite, negative, 0, 0, &env}; }

// The x87's default NaN, "real indefinite": negative, quiet, no payload.
inline Extended invalid_operation(Env &env)
{
    env.flags |= invalid;
    return {Extended::nan, true, 0, kIntegerBit | kQuietBit, &env};
}

// A NaN operand propagates; of two, the larger significand wins, and of
// equal significands the positive one, in either operand order.
inline Extended nan_operand(const Extended &x, const Extended &y)
{
    if (x.kind == Extended::nan && y.kind == Extended::nan) {
        if (x.sig != y.sig)
            return x.sig > y.sig ? x : y;
        return x.negative ? y : x;
    }
    return x.kind == Extended::nan ? x : y;
}

// FLD of a double: exact (subnormals become normal); a signalling NaN
// raises invalid and comes in quiet.
inline Extended Env::load(double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>(bits >> 52) & 0x7ff;
    const uint64_t fraction = bits & kFraction;
    if (biased == 0x7ff) {
        if (fraction == 0)
            return infinity_of(*this, negative);
        if (!(fraction >> 51))
            flags |= invalid;
        return {Extended::nan, negative, 0, kIntegerBit | kQuietBit | (fraction << 11), this};
    }
    if (biased == 0) {
        if (fraction == 0)
            return zero_of(*this, negative);
        const int shift = __builtin_clzll(fraction);
        return {Extended::finite, negative, -1011 - shift, fraction << shift, this};
    }
    return {Extended::finite, negative, biased - 1023, (fraction | (uint64_t{1} << 52)) << 11, this};
}

// The double v in the evaluation that kin belongs to.
inline Extended widen(const Extended &kin, double v) { return kin.env->load(v); }

inline bool is_nan(const Extended &v) { return v.kind == Extended::nan; }
inline void note(const Extended &, const char *) {}

// Quiet, as the x87's ==: a NaN equals nothing, and +0 equals -0.
inline bool operator==(const Extended &x, const Extended &y)
{
    if (x.kind == Extended::nan || y.kind == Extended::nan || x.kind != y.kind)
        return false;
    if (x.kind == Extended::zero)
        return true;
    return x.negative == y.negative && (x.kind == Extended::infinite || (x.exp == y.exp && x.sig == y.sig));
}
inline bool operator!=(const Extended &x, const Extended &y) { return !(x == y); }

inline Extended operator+(const Extended &x, const Extended &y)
{
    Env &env = *x.env;
    if (x.kind == Extended::nan || y.kind == Extended::nan)
        return nan_operand(x, y);
    if (x.kind == Extended::infinite && y.kind == Extended::infinite)
        return x.negative == y.negative ? x : invalid_operation(env);
    if (x.kind == Extended::infinite)
        return x;
    if (y.kind == Extended::infinite)
        return y;
    // An exact zero sum is -0 only from two -0s, or when rounding down.
    const bool zero_sign = env.rounding == Rounding::down;
    if (x.kind == Extended::zero && y.kind == Extended::zero)
        return zero_of(env, x.negative == y.negative ? x.negative : zero_sign);
    // Adding a zero still rounds: a narrower width may not hold the other.
    if (x.kind == Extended::zero || y.kind == Extended::zero) {
        const Extended &v = x.kind == Extended::zero ? y : x;
        return rounded(env, v.negative, v.exp, v.sig, 0);
    }
    const bool y_larger = y.exp > x.exp || (y.exp == x.exp && y.sig > x.sig);
    const Extended &big = y_larger ? y : x, &small = y_larger ? x : y;
    // Both significands at bits 126..63, the smaller one shifted into
    // alignment; what falls off its end sticks in bit 0, far below any
    // rounding position, which is all that rounding needs of it. Operands
    // of either sign take one path: a branch on random signs mispredicts.
    const u128 b = u128{big.sig} << 63;
    u128 s = u128{small.sig} << 63;
    const int shift = big.exp - small.exp;
    if (shift >= 127) {
        s = 1;
    } else {
        const bool lost = (s & ((u128{1} << shift) - 1)) != 0;
        s = (s >> shift) | lost;
    }
    const u128 negate = -u128{x.negative != y.negative};  // all ones to subtract
    u128 sum = b + ((s ^ negate) - negate);               // b >= s: no wrap either way
    if (sum == 0)
        return zero_of(env, zero_sign);
    const int lz = leading_zeros(sum);
    sum <<= lz;
    return rounded(env, big.negative, big.exp + 1 - lz, static_cast<uint64_t>(sum >> 64),
                   static_cast<uint64_t>(sum));
}

inline Extended operator-(const Extended &x, const Extended &y)
{
    if (x.kind == Extended::nan || y.kind == Extended::nan)
        return nan_operand(x, y);
    Extended negated = y;
    negated.negative = !y.negative;
    return x + negated;
}

inline Extended operator*(const Extended &x, const Extended &y)
{
    Env &env = *x.env;
    if (x.kind == Extended::nan || y.kind == Extended::nan)
        return nan_operand(x, y);
    const bool negative = x.negative != y.negative;
    if ((x.kind == Extended::infinite && y.kind == Extended::zero) ||
        (x.kind == Extended::zero && y.kind == Extended::infinite))
        return invalid_operation(env);
    if (x.kind == Extended::infinite || y.kind == Extended::infinite)
        return infinity_of(env, negative);
    if (x.kind == Extended::zero || y.kind == Extended::zero)
        return zero_of(env, negative);
    const u128 p = u128{x.sig} * y.sig;  // in [2^126, 2^128)
    const int below_top = !(p >> 127);  // one shift either way, no branch on the data
    const u128 normal = p << below_top;
    return rounded(env, negative, x.exp + y.exp + 1 - below_top, static_cast<uint64_t>(normal >> 64),
                   static_cast<uint64_t>(normal));
}

// (u1 * 2^64 + u0) / v for u1 < v and v's top bit set: the quotient, which
// fits 64 bits, and the remainder. Two steps of 32-bit digits, so that only
// the processor's own 64-bit division is needed (no library helper). The
// corrections are branches: an estimate is rarely wrong, and a predicted
// branch lets the next digit start before the check is done.
inline uint64_t divide_128(uint64_t u1, uint64_t u0, uint64_t v, uint64_t &remainder)
{
    constexpr uint64_t digit = uint64_t{1} << 32;
    const uint64_t v1 = v >> 32, v0 = v & (digit - 1);
    const uint64_t u0_high = u0 >> 32, u0_low = u0 & (digit - 1);
    // Each estimate from the divisor's top digit is at most two too large.
    uint64_t q1 = u1 / v1, rest = u1 - q1 * v1;
    while (q1 >= digit || q1 * v0 > (rest << 32 | u0_high)) {
        q1--;
        rest += v1;
        if (rest >= digit)
            break;
    }
    const uint64_t middle = (u1 << 32) + u0_high - q1 * v;  // exact: it is below v
    uint64_t q0 = middle / v1;
    rest = middle - q0 * v1;
    while (q0 >= digit || q0 * v0 > (rest << 32 | u0_low)) {
        q0--;
        rest += v1;
        if (rest >= digit)
            break;
    }
    remainder = (middle << 32) + u0_low - q0 * v;
    return q1 << 32 | q0;
}

inline Extended operator/(const Extended &x, const Extended &y)
{
    Env &env = *x.env;
    if (x.kind == Extended::nan || y.kind == Extended::nan)
        return nan_operand(x, y);
    const bool negative = x.negative != y.negative;
    if ((x.kind == Extended::infinite && y.kind == Extended::infinite) ||
        (x.kind == Extended::zero && y.kind == Extended::zero))
        return invalid_operation(env);
    if (x.kind == Extended::infinite)
        return infinity_of(env, negative);
    if (y.kind == Extended::infinite || x.kind == Extended::zero)
        return zero_of(env, negative);
    if (y.kind == Extended::zero) {
        env.flags |= divide_by_zero;
        return infinity_of(env, negative);
    }
    // The dividend's significand over 2^63 or 2^64 so that the quotient
    // has its top bit set.
    const int larger = x.sig >= y.sig;
    const uint64_t u1 = x.sig >> larger, u0 = larger ? x.sig << 63 : 0;
    const int32_t exp = x.exp - y.exp - !larger;
    uint64_t remainder;
    const uint64_t q = divide_128(u1, u0, y.sig, remainder);
    // The remainder as the bits below q: its half bit, and a sticky bit for
    // anything else.
    const uint64_t other = y.sig - remainder;  // remainder < y.sig
    const uint64_t below = (remainder >= other ? kIntegerBit : 0) | (remainder != 0 && remainder != other);
    return rounded(env, negative, exp, q, below);
}

// FST to a double: one rounding to 53 bits, tininess judged after rounding
// (with an unbounded exponent), underflow only when also inexact, overflow
// to infinity or the largest double as the mode says. A NaN's payload is cut.
inline Extended::operator double() const
{
    const Extended &v = *this;
    Env &env = *v.env;
    const uint64_t sign = uint64_t{v.negative} << 63;
    uint64_t bits = sign;
    switch (v.kind) {
    case Extended::zero: break;
    case Extended::infinite: bits |= 0x7ff0000000000000; break;
    case Extended::nan: bits |= 0x7ff0000000000000 | ((v.sig >> 11) & kFraction); break;
    case Extended::finite: {
        bool inexact_result;
        uint64_t m = round_bits(v.sig, 0, 53, v.negative, env.rounding, inexact_result);
        int32_t exp = v.exp;
        if (m >> 53) {
            m >>= 1;
            exp++;
        }
        if (exp > 1023) {
            env.flags |= overflow | inexact;
            const bool away = env.rounding == Rounding::nearest || (env.rounding == Rounding::up && !v.negative) ||
                              (env.rounding == Rounding::down && v.negative);
            bits |= away ? 0x7ff0000000000000 : 0x7fefffffffffffff;
        } else if (exp >= -1022) {
            if (inexact_result)
                env.flags |= inexact;
            bits |= static_cast<uint64_t>(exp + 1023) << 52 | (m & kFraction);
        } else {
            // Tiny: round once more, from the exact value, onto the grid of
            // 2^-1074; 2^52 units carry into the smallest normal's pattern.
            const uint64_t units = round_bits(v.sig, 0, v.exp + 1075, v.negative, env.rounding, inexact_result);
            if (inexact_result)
                env.flags |= underflow | inexact;
            bits |= units;
        }
        break;
    }
    }
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace
} // namespace divdc3::soft
