// SPDX-License-Identifier: BSL-1.0
#include "model.h"

#include <gmp.h>
#include <mpfr.h>

namespace model {
namespace {

constexpr uint64_t kQuietBit = uint64_t{1} << 62, kIntegerBit = uint64_t{1} << 63;

mpfr_rnd_t mpfr_rounding(Rounding r)
{
    switch (r) {
    case nearest: return MPFR_RNDN;
    case down: return MPFR_RNDD;
    case up: return MPFR_RNDU;
    case toward_zero: return MPFR_RNDZ;
    }
    return MPFR_RNDN;
}

// Whether rounding a value of this sign away from zero is the mode's choice
// for an inexact result that lies beyond every representable value.
bool rounds_away(Rounding r, bool negative)
{
    return r == nearest || (r == up && !negative) || (r == down && negative);
}

Ext zero_of(bool negative) { return {Ext::zero, negative, 0, 0}; }
Ext infinity_of(bool negative) { return {Ext::infinite, negative, 0, 0}; }

// A scoped MPFR number wide enough for any finite Ext exactly.
struct Big {
    mpfr_t v;
    explicit Big(mpfr_prec_t p = 64) { mpfr_init2(v, p); }
    ~Big() { mpfr_clear(v); }
    Big(const Big &) = delete;
    Big &operator=(const Big &) = delete;
};

void to_mpfr(const Ext &e, mpfr_t out)
{
    mpfr_set_uj_2exp(out, e.sig, e.exp, MPFR_RNDN);  // exact: 64 bits of precision
    if (e.negative)
        mpfr_neg(out, out, MPFR_RNDN);
}

} // namespace

Ext Fpu::load(uint64_t bits)
{
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0x7ff) {
        if (fraction == 0)
            return infinity_of(negative);
        // A signalling NaN raises invalid on the load and is quieted.
        if (!(fraction >> 51))
            flags_ |= invalid;
        return {Ext::nan, negative, kIntegerBit | kQuietBit | (fraction << 11), 0};
    }
    if (biased == 0)
        return fraction == 0 ? zero_of(negative) : Ext{Ext::finite, negative, fraction, -1074};
    return {Ext::finite, negative, fraction | (uint64_t{1} << 52), biased - 1075};
}

uint64_t Fpu::store(const Ext &v)
{
    const uint64_t sign = uint64_t{v.negative} << 63;
    switch (v.kind) {
    case Ext::zero: return sign;
    case Ext::infinite: return sign | 0x7ff0000000000000;
    case Ext::nan: return sign | 0x7ff0000000000000 | ((v.sig >> 11) & ((uint64_t{1} << 52) - 1));
    case Ext::finite: break;
    }
    // Round to 53 bits with an unbounded exponent first: tininess and
    // overflow are judged on that value, after rounding.
    Big exact, unbounded(53);
    to_mpfr(v, exact.v);
    const mpfr_rnd_t rnd = mpfr_rounding(mode_.rounding);
    const int inexact_unbounded = mpfr_set(unbounded.v, exact.v, rnd);
    const long e = mpfr_get_exp(unbounded.v);  // value in [2^(e-1), 2^e)
    if (e > 1024) {
        flags_ |= overflow | inexact;
        return rounds_away(mode_.rounding, v.negative) ? sign | 0x7ff0000000000000
                                                       : sign | 0x7fefffffffffffff;
    }
    if (e >= -1021) {  // normal: the unbounded rounding is the result
        if (inexact_unbounded)
            flags_ |= inexact;
        // significand as a 53-bit integer
        Big scaled(53);
        mpfr_mul_2si(scaled.v, unbounded.v, 53 - e, MPFR_RNDN);
        mpfr_abs(scaled.v, scaled.v, MPFR_RNDN);
        const uint64_t m = mpfr_get_uj(scaled.v, MPFR_RNDN);
        return sign | (static_cast<uint64_t>(e + 1022) << 52) | (m & ((uint64_t{1} << 52) - 1));
    }
    // Tiny: round once more, directly from the exact value, onto the
    // subnormal grid of 2^-1074. Underflow needs tiny and inexact.
    Big units(128);
    mpfr_mul_2si(units.v, exact.v, 1074, MPFR_RNDN);  // exact
    Big rounded(64);
    const int inexact_sub = mpfr_rint(rounded.v, units.v, rnd);
    if (inexact_sub)
        flags_ |= inexact | underflow;
    mpfr_abs(rounded.v, rounded.v, MPFR_RNDN);
    // 2^52 units is the smallest normal: the bit pattern carries on into the exponent.
    return sign | mpfr_get_uj(rounded.v, MPFR_RNDN);
}

namespace {

// A number already rounded to at most 64 bits, as sig * 2^exp.
Ext finite_from(mpfr_srcptr rounded, bool negative)
{
    const long e = mpfr_get_exp(rounded);
    Big scaled(64);
    mpfr_mul_2si(scaled.v, rounded, 64 - e, MPFR_RNDN);
    mpfr_abs(scaled.v, scaled.v, MPFR_RNDN);
    return {Ext::finite, negative, mpfr_get_uj(scaled.v, MPFR_RNDN), static_cast<int>(e - 64)};
}

} // namespace

Ext Fpu::round(const void *exact_ptr, bool negative)
{
    Big r(mode_.precision);
    if (mpfr_set(r.v, static_cast<mpfr_srcptr>(exact_ptr), mpfr_rounding(mode_.rounding)) != 0)
        flags_ |= inexact;
    return finite_from(r.v, negative);
}

// A NaN operand propagates; of two, the larger significand wins, and of
// equal significands the positive one.
Ext Fpu::nan_operand(const Ext &x, const Ext &y) const
{
    if (x.kind == Ext::nan && y.kind == Ext::nan) {
        if (x.sig != y.sig)
            return x.sig > y.sig ? x : y;
        return x.negative ? y : x;
    }
    return x.kind == Ext::nan ? x : y;
}

// The x87's default NaN, "real indefinite".
Ext Fpu::invalid_operation()
{
    flags_ |= invalid;
    return {Ext::nan, true, kIntegerBit | kQuietBit, 0};
}

Ext Fpu::add(const Ext &x, const Ext &y)
{
    if (x.kind == Ext::nan || y.kind == Ext::nan)
        return nan_operand(x, y);
    if (x.kind == Ext::infinite && y.kind == Ext::infinite)
        return x.negative == y.negative ? x : invalid_operation();
    if (x.kind == Ext::infinite)
        return x;
    if (y.kind == Ext::infinite)
        return y;
    // An exact zero sum is -0 only from two -0s or when rounding down.
    const bool zero_sign = mode_.rounding == down;
    if (x.kind == Ext::zero && y.kind == Ext::zero)
        return zero_of(x.negative == y.negative ? x.negative : zero_sign);
    // Adding a zero still rounds: under a narrower precision control a loaded
    // double has more significand bits than the sum may keep.
    if (x.kind == Ext::zero || y.kind == Ext::zero) {
        const Ext &v = x.kind == Ext::zero ? y : x;
        Big exact;
        to_mpfr(v, exact.v);
        return round(exact.v, v.negative);
    }
    Big ex, ey;
    to_mpfr(x, ex.v);
    to_mpfr(y, ey.v);
    // Wide enough for the exact sum of any two extended values here.
    const long width = 64 + (x.exp > y.exp ? x.exp - y.exp : y.exp - x.exp) + 2;
    Big sum(width);
    mpfr_add(sum.v, ex.v, ey.v, MPFR_RNDN);  // exact
    if (mpfr_zero_p(sum.v))
        return zero_of(zero_sign);
    return round(sum.v, mpfr_signbit(sum.v) != 0);
}

Ext Fpu::sub(const Ext &x, const Ext &y)
{
    if (x.kind == Ext::nan || y.kind == Ext::nan)
        return nan_operand(x, y);
    Ext negated = y;
    negated.negative = !y.negative;
    return add(x, negated);
}

Ext Fpu::mul(const Ext &x, const Ext &y)
{
    if (x.kind == Ext::nan || y.kind == Ext::nan)
        return nan_operand(x, y);
    const bool negative = x.negative != y.negative;
    if ((x.kind == Ext::infinite && y.kind == Ext::zero) || (x.kind == Ext::zero && y.kind == Ext::infinite))
        return invalid_operation();
    if (x.kind == Ext::infinite || y.kind == Ext::infinite)
        return infinity_of(negative);
    if (x.kind == Ext::zero || y.kind == Ext::zero)
        return zero_of(negative);
    Big ex, ey, product(128);
    to_mpfr(x, ex.v);
    to_mpfr(y, ey.v);
    mpfr_mul(product.v, ex.v, ey.v, MPFR_RNDN);  // exact in 128 bits
    return round(product.v, negative);
}

Ext Fpu::div(const Ext &x, const Ext &y)
{
    if (x.kind == Ext::nan || y.kind == Ext::nan)
        return nan_operand(x, y);
    const bool negative = x.negative != y.negative;
    if ((x.kind == Ext::infinite && y.kind == Ext::infinite) || (x.kind == Ext::zero && y.kind == Ext::zero))
        return invalid_operation();
    if (x.kind == Ext::infinite)
        return infinity_of(negative);
    if (y.kind == Ext::infinite || x.kind == Ext::zero)
        return zero_of(negative);
    if (y.kind == Ext::zero) {
        flags_ |= divide_by_zero;
        return infinity_of(negative);
    }
    Big ex, ey, quotient(mode_.precision);
    to_mpfr(x, ex.v);
    to_mpfr(y, ey.v);
    // One correctly rounded division straight to the target width.
    if (mpfr_div(quotient.v, ex.v, ey.v, mpfr_rounding(mode_.rounding)) != 0)
        flags_ |= inexact;
    return finite_from(quotient.v, negative);
}

namespace {

bool is_nan(const Ext &v) { return v.kind == Ext::nan; }

// The classification predicates as the routine computes them: v - v, whose
// invalid flag for an infinity is part of the result.
bool minus_self_is_nan(Fpu &f, const Ext &v) { return is_nan(f.sub(v, v)); }
bool is_finite(Fpu &f, const Ext &v) { return !minus_self_is_nan(f, v); }
bool is_infinite(Fpu &f, const Ext &v) { return !is_nan(v) && minus_self_is_nan(f, v); }

Ext with_sign_of(Ext magnitude, const Ext &source)
{
    magnitude.negative = source.negative;
    return magnitude;
}

// |v| > |w|, ordered: false whenever either is NaN.
bool magnitude_greater(const Ext &v, const Ext &w)
{
    if (is_nan(v) || is_nan(w))
        return false;
    const auto rank = [](const Ext &e) { return e.kind == Ext::zero ? 0 : e.kind == Ext::finite ? 1 : 2; };
    if (rank(v) != rank(w))
        return rank(v) > rank(w);
    if (v.kind != Ext::finite)
        return false;
    Big bv, bw;
    to_mpfr(v, bv.v);
    to_mpfr(w, bw.v);
    return mpfr_cmpabs(bv.v, bw.v) > 0;
}

} // namespace

Result divide(uint64_t a_bits, uint64_t b_bits, uint64_t c_bits, uint64_t d_bits, Mode mode)
{
    Fpu f(mode);
    const Ext a = f.load(a_bits), b = f.load(b_bits), c = f.load(c_bits), d = f.load(d_bits);
    Ext x, y;
    if (magnitude_greater(d, c)) {
        const Ext r = f.div(c, d);
        const Ext den = f.add(f.mul(c, r), d);
        x = f.div(f.add(f.mul(a, r), b), den);
        y = f.div(f.sub(f.mul(b, r), a), den);
    } else {
        const Ext r = f.div(d, c);
        const Ext den = f.add(f.mul(d, r), c);
        x = f.div(f.add(f.mul(b, r), a), den);
        y = f.div(f.sub(b, f.mul(a, r)), den);
    }
    if (is_nan(x) && is_nan(y)) {
        const Ext one{Ext::finite, false, 1, 0}, zero = zero_of(false), inf = infinity_of(false);
        if (c.kind == Ext::zero && d.kind == Ext::zero && (!is_nan(a) || !is_nan(b))) {
            const Ext s = with_sign_of(inf, c);
            x = f.mul(a, s);
            y = f.mul(s, b);
        } else if ((is_infinite(f, a) || is_infinite(f, b)) && is_finite(f, c) && is_finite(f, d)) {
            const Ext ap = with_sign_of(is_infinite(f, a) ? one : zero, a);
            const Ext bp = with_sign_of(is_infinite(f, b) ? one : zero, b);
            x = f.mul(inf, f.add(f.mul(ap, c), f.mul(bp, d)));
            y = f.mul(inf, f.sub(f.mul(bp, c), f.mul(ap, d)));
        } else if ((is_infinite(f, c) || is_infinite(f, d)) && is_finite(f, a) && is_finite(f, b)) {
            const Ext cp = with_sign_of(is_infinite(f, c) ? one : zero, c);
            const Ext dp = with_sign_of(is_infinite(f, d) ? one : zero, d);
            x = f.mul(zero, f.add(f.mul(a, cp), f.mul(b, dp)));
            y = f.mul(zero, f.sub(f.mul(b, cp), f.mul(a, dp)));
        }
    }
    const uint64_t xs = f.store(x);
    const uint64_t ys = f.store(y);
    return {xs, ys, f.flags()};
}

} // namespace model
