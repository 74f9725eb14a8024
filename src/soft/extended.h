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

#include "wide.h"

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

// A mode as the one rounding (round_bits) applies it: the dropped bits, as
// a 64-bit fraction of the last kept bit, plus the increment carry into
// the kept part exactly when the mode rounds away. The increment is none
// toward zero, all ones away from zero, and one short of a half to
// nearest, where the kept part's last bit (ties) is added too, so that a
// tie goes to the even neighbour. No branch on the mode or the sign.
struct Increments {
    uint64_t positive, negative;  // for a value of either sign
    uint64_t ties;                // 1 to nearest, else 0
};

constexpr Increments increments_of(Rounding mode)
{
    constexpr uint64_t all = ~uint64_t{0}, half_less_one = all >> 1;
    switch (mode) {
    case Rounding::down: return {0, all, 0};
    case Rounding::up: return {all, 0, 0};
    case Rounding::toward_zero: return {0, 0, 0};
    default: return {half_less_one, half_less_one, 1};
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
    Increments increments;

    Env(Rounding r, int w) : rounding(r), width(w), increments(increments_of(r)) {}

    struct Extended load(double v);
};

constexpr uint64_t kIntegerBit = uint64_t{1} << 63, kQuietBit = uint64_t{1} << 62;
constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1;

// The one rounding: the magnitude hi + lo * 2^-64 (hi's top bit set, lo the
// bits below it) cut to its leading n bits, n <= 64 (n <= 0 keeps none, the
// subnormal grid's case), and rounded under the mode for a value of the
// given sign. The result is the kept bits as an integer, which the carry
// can make 2^n (for n = 64, 0); dropped is the bits cut off, the first of
// them at its top and any below it in bit 0: the result is inexact exactly
// when it is not zero.
inline uint64_t round_bits(uint64_t hi, uint64_t lo, int n, bool negative, const Increments &mode, uint64_t &dropped)
{
    uint64_t kept;
    if (__builtin_expect(n >= 64, 1)) {
        kept = hi;
        dropped = lo;
    } else if (n > 0) {
        kept = shifted_right(hi, 64 - n);
        dropped = shifted_left(hi, n) | (lo != 0);
    } else if (n == 0) {
        kept = 0;
        dropped = hi | (lo != 0);
    } else {
        kept = 0;
        dropped = 1;  // below a half, but not nothing: hi is not zero
    }
    const uint64_t increment = (negative ? mode.negative : mode.positive) + (kept & mode.ties);
    uint64_t ignored;
    return kept + __builtin_add_overflow(dropped, increment, &ignored);
}

// A finite nonzero value: sig * 2^(exp - 63), sig's top bit set. Its sign
// and exponent share one word, as in the format's own sign and exponent
// field: the sign in bit 31 and exp + kBias below it, never negative for
// the values the quotient makes. A product's word is then the sum of its
// operands' words less one bias, a quotient's the difference plus one:
// modulo 2^32 the sign bits add as an exclusive or. With one register for
// both, the quotient's live values take fewer registers, and fewer of them
// are spilled to memory.
constexpr uint32_t kSign = uint32_t{1} << 31, kBias = 1 << 16;

struct Finite {
    uint32_t se;
    uint64_t sig;
};

inline uint32_t sign_and_exponent(bool negative, int32_t exp)
{
    return (negative ? kSign : 0) | static_cast<uint32_t>(exp + static_cast<int32_t>(kBias));
}
inline bool is_negative(const Finite &v) { return v.se >> 31; }
inline int32_t exponent(const Finite &v) { return static_cast<int32_t>(v.se & ~kSign) - static_cast<int32_t>(kBias); }

// The arithmetic on finite nonzero operands, which both kinds of value
// below share: each operation's exact result, rounded once by the
// evaluation E, Env or the common path's Common (below), each of which
// gives the rounded(E &, ...) that these call with the result's word, a
// sign and exponent as Finite holds them.

// An exact result's magnitude, normalised as round_bits takes it.
inline Finite rounded(Env &env, uint32_t se, uint64_t hi, uint64_t lo)
{
    uint64_t dropped;
    const uint64_t kept = round_bits(hi, lo, env.width, se >> 31, env.increments, dropped);
    env.flags |= dropped ? unsigned{inexact} : 0;
    uint64_t sig = shifted_left(kept, 64 - env.width);
    if (__builtin_expect(sig == 0, 0)) {  // the carry out of the top bit: kept was 2^width
        sig = kIntegerBit;
        se++;
    }
    return {se, sig};
}

// x + y, or false when they cancel exactly (the sign of that zero is the
// caller's to choose).
template <class E> inline bool finite_sum(E &env, const Finite &x, const Finite &y, Finite &sum)
{
    // The operand of the larger magnitude and the other, chosen value by
    // value: chosen by reference, both would have to live in memory. By
    // masks: a branch on random data mispredicts (and compilers turn a
    // choice by ?: into one). Exponent and significand compare as one
    // 128-bit magnitude.
    const bool y_larger = greater(wide(y.se & ~kSign, y.sig), wide(x.se & ~kSign, x.sig));
    const uint64_t swap = -uint64_t{y_larger}, sigs = (x.sig ^ y.sig) & swap;
    const uint64_t big_sig = x.sig ^ sigs, small_sig = y.sig ^ sigs;
    const uint32_t ses = (x.se ^ y.se) & static_cast<uint32_t>(swap);
    const uint32_t big_se = x.se ^ ses, small_se = y.se ^ ses;
    // Both significands at bits 125..62, the other one shifted into
    // alignment; what falls off its end sticks in bit 0, far below any
    // rounding position, which is all that rounding needs of it. Operands
    // of either sign take one path: a branch on random signs mispredicts.
    const int shift = static_cast<int>((big_se & ~kSign) - (small_se & ~kSign));
    const u128 b = widened(big_sig, 62);
    u128 s = __builtin_expect(shift < 63, 1) ? widened(small_sig, 62 - shift)
                                             : shifted_right_sticky(widened(small_sig, 62), shift);
    const uint64_t subtract = -static_cast<uint64_t>((x.se ^ y.se) >> 31);  // all ones to subtract
    s = wide(upper(s) ^ subtract, lower(s) ^ subtract);
    u128 total = plus(plus(b, s), subtract & 1);  // b >= s: no wrap either way
    if (__builtin_expect(is_zero(total), 0))
        return false;
    const int lz = leading_zeros(total);
    total = shifted_left(total, lz);
    sum = rounded(env, big_se + 2 - lz, upper(total), lower(total));
    return true;
}

template <class E> inline Finite finite_product(E &env, const Finite &x, const Finite &y)
{
    const u128 p = product(x.sig, y.sig);  // in [2^126, 2^128)
    // Below 2^127 it is doubled, as p plus p masked: no branch on the data.
    const uint64_t top = upper(p) >> 63, below_top = top - 1;
    const u128 normal = plus(p, wide(upper(p) & below_top, lower(p) & below_top));
    return rounded(env, x.se + y.se - kBias + static_cast<uint32_t>(top), upper(normal), lower(normal));
}

template <class E> inline Finite finite_quotient(E &env, const Finite &x, const Finite &y)
{
    // The dividend's significand over 2^63 or 2^64 so that the quotient
    // has its top bit set.
    const int larger = x.sig >= y.sig;
    const uint64_t u1 = shifted_right(x.sig, larger), u0 = x.sig << 63 & -static_cast<uint64_t>(larger);
    const uint32_t se = x.se - y.se + kBias - !larger;
    // The divisor's reciprocal depends on it alone: x / den and y / den
    // share one, which the compiler computes once.
    uint64_t remainder;
    const uint64_t q = divide_128(u1, u0, y.sig, reciprocal(y.sig), remainder);
    // The remainder as the bits below q: its half bit, and a sticky bit
    // for anything else. It is never exactly half of y.sig: the dividend
    // doubled would be an odd multiple of y.sig and a multiple of 2^64.
    const uint64_t below = (remainder >= y.sig - remainder ? kIntegerBit : 0) | (remainder != 0);
    return rounded(env, se, q, below);
}

// The double a value normal in double's range stores as: one rounding to
// 53 bits, whose carry may reach the exponent, but not out of the range.
inline uint64_t normal_double(const Increments &mode, uint64_t &dropped, const Finite &v)  // -1022 <= exp <= 1022
{
    const uint64_t m = round_bits(v.sig, 0, 53, is_negative(v), mode, dropped);
    // m is 2^52 to 2^53: its integer bit adds one to the biased exponent,
    // and the carry to 2^53 two, with a zero fraction.
    return (uint64_t{v.se & kSign} << 32) + (static_cast<uint64_t>((v.se & ~kSign) - (kBias - 1022)) << 52) + m;
}

// A double normal in double's range, loaded: exact.
inline Finite normal_load(uint64_t bits)
{
    // The exponent field as is_normal reads it, so that it is read once.
    const uint32_t sign = static_cast<uint32_t>(bits >> 63) << 31;
    return {sign | static_cast<uint32_t>((bits >> 52 & 0x7ff) + (kBias - 1023)), (bits << 11) | kIntegerBit};
}

inline bool is_normal(uint64_t bits) { return (bits >> 52 & 0x7ff) - 1 < 0x7fe; }

inline double as_double(uint64_t bits)
{
    double d;
    memcpy(&d, &bits, sizeof d);
    return d;
}

inline uint64_t bits_of(double v)
{
    uint64_t bits;
    memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Any value of the format: a zero, a finite nonzero sig * 2^(exp - 63) with
// sig's top bit set, an infinity, or a NaN whose significand (integer bit,
// quiet bit, payload) is sig. Every value carries the evaluation it belongs
// to, so that the operators can round under its mode and raise its flags.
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

inline Finite finite_of(const Extended &v) { return {sign_and_exponent(v.negative, v.exp), v.sig}; }
inline Extended extended(Env &env, const Finite &v)
{
    return {Extended::finite, is_negative(v), exponent(v), v.sig, &env};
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
__attribute__((always_inline)) inline Extended Env::load(double v)
{
    const uint64_t bits = bits_of(v);
    const bool negative = bits >> 63;
    if (is_normal(bits))  // as normal_load, without packing the sign and exponent into one word
        return {Extended::finite, negative, static_cast<int32_t>(bits >> 52 & 0x7ff) - 1023, (bits << 11) | kIntegerBit,
                this};
    const uint64_t fraction = bits & kFraction;
    if ((bits >> 52 & 0x7ff) == 0x7ff) {
        if (fraction == 0)
            return infinity_of(*this, negative);
        if (!(fraction >> 51))
            flags |= invalid;
        return {Extended::nan, negative, 0, kIntegerBit | kQuietBit | (fraction << 11), this};
    }
    if (fraction == 0)
        return zero_of(*this, negative);
    const int shift = leading_zeros(fraction);
    return {Extended::finite, negative, -1011 - shift, shifted_left(fraction, shift), this};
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
        return extended(env, rounded(env, sign_and_exponent(v.negative, v.exp), v.sig, 0));
    }
    Finite sum;
    if (!finite_sum(env, finite_of(x), finite_of(y), sum))
        return zero_of(env, zero_sign);
    return extended(env, sum);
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
    return extended(env, finite_product(env, finite_of(x), finite_of(y)));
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
    return extended(env, finite_quotient(env, finite_of(x), finite_of(y)));
}

// FST to a double: one rounding to 53 bits, tininess judged after rounding
// (with an unbounded exponent), underflow only when also inexact, overflow
// to infinity or the largest double as the mode says. A NaN's payload is cut.
inline Extended::operator double() const
{
    const Extended &v = *this;
    Env &env = *v.env;
    if (v.kind == Extended::finite && v.exp >= -1022 && v.exp <= 1022) {
        uint64_t dropped;
        const uint64_t bits = normal_double(env.increments, dropped, finite_of(v));
        env.flags |= dropped ? unsigned{inexact} : 0;
        return as_double(bits);
    }
    const uint64_t sign = uint64_t{v.negative} << 63;
    uint64_t bits = sign;
    switch (v.kind) {
    case Extended::zero: break;
    case Extended::infinite: bits |= 0x7ff0000000000000; break;
    case Extended::nan: bits |= 0x7ff0000000000000 | ((v.sig >> 11) & kFraction); break;
    case Extended::finite: {
        uint64_t dropped;
        uint64_t m = round_bits(v.sig, 0, 53, v.negative, env.increments, dropped);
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
            if (dropped)
                env.flags |= inexact;
            bits |= static_cast<uint64_t>(exp + 1023) << 52 | (m & kFraction);
        } else {
            // Tiny: round once more, from the exact value, onto the grid of
            // 2^-1074; 2^52 units carry into the smallest normal's pattern.
            const uint64_t units = round_bits(v.sig, 0, v.exp + 1075, v.negative, env.increments, dropped);
            if (dropped)
                env.flags |= underflow | inexact;
            bits |= units;
        }
        break;
    }
    }
    return as_double(bits);
}

// The quotient's common path: four normal doubles whose quotient meets
// only finite nonzero intermediates and stores two normal doubles. It runs
// the same operations on Finite values with no test of their kind, at 64
// bits under the mode M, fixed when it is compiled; what it cannot take (a
// sum that cancels to zero, a part outside double's normal range) marks
// the evaluation as left, and the caller evaluates the quotient again as
// Extended values. Its evaluation never leaves the caller's registers: no
// value's address escapes into a call. The only flag it can raise is
// inexact, kept as the union of every rounding's dropped bits.
template <Rounding M> struct Ordinary;

template <Rounding M> struct Common {
    uint64_t dropped = 0;
    bool left = false;

    Ordinary<M> load(double v);  // v normal
    unsigned flags() const { return dropped ? unsigned{inexact} : 0; }
};

template <Rounding M> inline Finite rounded(Common<M> &common, uint32_t se, uint64_t hi, uint64_t lo)
{
    uint64_t dropped;
    uint64_t sig = round_bits(hi, lo, 64, se >> 31, increments_of(M), dropped);
    common.dropped |= dropped;
    if (__builtin_expect(sig == 0, 0)) {  // the carry out of the top bit
        sig = kIntegerBit;
        se++;
    }
    return {se, sig};
}

template <Rounding M> struct Ordinary {
    Finite v;
    Common<M> *common;

    explicit operator double() const
    {
        // Unsigned: an exponent below the range wraps above it.
        if (__builtin_expect((v.se & ~kSign) - (kBias - 1022) > 2044, 0)) {
            common->left = true;
            return 0;
        }
        uint64_t dropped;
        const uint64_t bits = normal_double(increments_of(M), dropped, v);
        common->dropped |= dropped;
        return as_double(bits);
    }
};

template <Rounding M> inline Ordinary<M> Common<M>::load(double v) { return {normal_load(bits_of(v)), this}; }

template <Rounding M> inline Ordinary<M> operator+(const Ordinary<M> &x, const Ordinary<M> &y)
{
    Finite sum;
    if (__builtin_expect(!finite_sum(*x.common, x.v, y.v, sum), 0)) {
        x.common->left = true;
        sum = {kBias, kIntegerBit};  // any finite value: the result is not used
    }
    return {sum, x.common};
}

template <Rounding M> inline Ordinary<M> operator-(const Ordinary<M> &x, const Ordinary<M> &y)
{
    Ordinary<M> negated = y;
    negated.v.se ^= kSign;
    return x + negated;
}

template <Rounding M> inline Ordinary<M> operator*(const Ordinary<M> &x, const Ordinary<M> &y)
{
    return {finite_product(*x.common, x.v, y.v), x.common};
}

template <Rounding M> inline Ordinary<M> operator/(const Ordinary<M> &x, const Ordinary<M> &y)
{
    return {finite_quotient(*x.common, x.v, y.v), x.common};
}

// Never NaN: a common path has no NaN operand and makes none. What the
// recovery stage would need compiles, but the quotient never calls it here.
template <Rounding M> inline bool is_nan(const Ordinary<M> &) { return false; }
template <Rounding M> inline void note(const Ordinary<M> &, const char *) {}
template <Rounding M> inline Ordinary<M> widen(const Ordinary<M> &kin, double v) { return kin.common->load(v); }
template <Rounding M> inline bool operator==(const Ordinary<M> &x, const Ordinary<M> &y)
{
    return x.v.se == y.v.se && x.v.sig == y.v.sig;
}

} // namespace
} // namespace divdc3::soft
