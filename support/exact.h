// SPDX-License-Identifier: BSL-1.0
// The exact quotient of doubles (MPFR), and the error of a computed part in
// ulps against it: the one convention of the accuracy report and of
// cdiv --exact.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <mpfr.h>

namespace exact {

// The exact quotient's parts, each rounded once to 128 bits.
struct Parts {
    mpfr_t x, y;
    Parts() { mpfr_inits2(128, x, y, static_cast<mpfr_ptr>(nullptr)); }
    ~Parts() { mpfr_clears(x, y, static_cast<mpfr_ptr>(nullptr)); }
    Parts(const Parts &) = delete;
    Parts &operator=(const Parts &) = delete;
};

// Exact: a product of doubles has at most 106 bits.
inline void product(mpfr_t out, double x, double y)
{
    mpfr_set_d(out, x, MPFR_RNDN);
    mpfr_mul_d(out, out, y, MPFR_RNDN);
}

// (a + ib) / (c + id) = ((ac + bd) + i(bc - ad)) / (c² + d²), for finite
// operands and a nonzero divisor. The sums of the products are exact in
// 4400 bits (the products' exponents lie within 2^±2150); each part is then
// one division, rounded to `out`'s precision under `rounding`.
inline int part(mpfr_t out, double a, double b, double c, double d, bool imaginary, mpfr_rnd_t rounding = MPFR_RNDN)
{
    mpfr_t p1, p2, num, den;
    mpfr_inits2(4400, p1, p2, num, den, static_cast<mpfr_ptr>(nullptr));
    product(p1, c, c);
    product(p2, d, d);
    mpfr_add(den, p1, p2, MPFR_RNDN);
    if (!imaginary) {
        product(p1, a, c);
        product(p2, b, d);
        mpfr_add(num, p1, p2, MPFR_RNDN);
    } else {
        product(p1, b, c);
        product(p2, a, d);
        mpfr_sub(num, p1, p2, MPFR_RNDN);
    }
    const int ternary = mpfr_div(out, num, den, rounding);
    mpfr_clears(p1, p2, num, den, static_cast<mpfr_ptr>(nullptr));
    return ternary;
}

inline void quotient(double a, double b, double c, double d, Parts &e)
{
    part(e.x, a, b, c, d, false);
    part(e.y, a, b, c, d, true);
}

// The exact part rounded once to double under the mode, subnormals and
// overflow included. The quotient's exponent comes from a truncated
// division (truncation keeps it); the rounding is then one correctly
// rounded division to as many bits as double keeps at that exponent.
inline double to_double(double a, double b, double c, double d, bool imaginary, mpfr_rnd_t rounding)
{
    mpfr_t r;
    mpfr_init2(r, 64);
    part(r, a, b, c, d, imaginary, MPFR_RNDZ);
    if (mpfr_zero_p(r)) {
        const double zero = mpfr_signbit(r) ? -0.0 : 0.0;
        mpfr_clear(r);
        return zero;
    }
    const bool negative = mpfr_signbit(r);
    const long e = mpfr_get_exp(r);  // |q| in [2^(e-1), 2^e)
    const bool away = rounding == MPFR_RNDU ? !negative : rounding == MPFR_RNDD ? negative : false;
    double v;
    if (e > 1024) {
        v = rounding == MPFR_RNDN || away ? HUGE_VAL : 0x1.fffffffffffffp1023;
    } else {
        const long bits = std::min(53L, e + 1074);  // the subnormals keep fewer
        if (bits >= 1) {
            mpfr_set_prec(r, bits);
            part(r, a, b, c, d, imaginary, rounding);
            v = std::fabs(mpfr_get_d(r, MPFR_RNDN));  // exact: at most 53 bits on double's grid
            if (v > 0x1.fffffffffffffp1023)
                v = HUGE_VAL;  // rounded up past the largest double
        } else {
            // Below half the smallest subnormal, or from it up to the smallest.
            mpfr_t half;
            mpfr_init2(half, 64);
            mpfr_set_ui_2exp(half, 1, -1075, MPFR_RNDN);
            mpfr_abs(r, r, MPFR_RNDN);
            // r is truncated: a quotient just above 2^-1075 may show as equal to it.
            mpfr_set_prec(r, 4400);
            part(r, a, b, c, d, imaginary, MPFR_RNDZ);
            mpfr_abs(r, r, MPFR_RNDN);
            const bool above_half = mpfr_cmp(r, half) > 0 ||
                                    (mpfr_cmp(r, half) == 0 && part(r, a, b, c, d, imaginary, MPFR_RNDZ) != 0);
            mpfr_clear(half);
            v = (rounding == MPFR_RNDN ? above_half && bits == 0 : away) ? 0x1p-1074 : 0.0;
        }
    }
    mpfr_clear(r);
    return negative ? -v : v;
}

// Error of `got` in ulps of the exact part: the gap between doubles in the
// exact part's binade, and 2^-1074 from the top of the subnormals down. Below
// the smallest subnormal zero and 2^-1074 are the doubles either side, so a
// zero there is a rounding like any other and is scored. Otherwise a negative
// code: -1 infinite, -2 zero (where no rounding gives zero), -3 NaN; -4 when
// the exact part is zero or of magnitude 2^1024 or more, past every double,
// so that no part is scored.
inline double ulp_error(double got, mpfr_srcptr exact)
{
    if (mpfr_zero_p(exact))
        return -4;
    const long e = mpfr_get_exp(exact);  // |exact| in [2^(e-1), 2^e)
    if (e > 1024)
        return -4;
    if (std::isnan(got))
        return -3;
    if (std::isinf(got))
        return -1;
    if (got == 0 && e > -1074)
        return -2;
    const long ulp_exp = std::max(e - 53, -1074L);
    mpfr_t diff;
    mpfr_init2(diff, 256);
    mpfr_set_d(diff, got, MPFR_RNDN);
    mpfr_sub(diff, diff, exact, MPFR_RNDN);
    mpfr_abs(diff, diff, MPFR_RNDN);
    mpfr_mul_2si(diff, diff, -ulp_exp, MPFR_RNDN);
    const double err = mpfr_get_d(diff, MPFR_RNDN);
    mpfr_clear(diff);
    return err;
}

// ulp_error's result in words where it is no number, for scripts: the error
// in ulps, or exact-zero, beyond-range (2^1024 or more), got-inf,
// got-zero, got-nan.
inline std::string describe(double err, mpfr_srcptr exact)
{
    if (err >= 0) {
        char s[32];
        std::snprintf(s, sizeof s, "%.6g", err);
        return s;
    }
    if (err == -4)
        return mpfr_zero_p(exact) ? "exact-zero" : "beyond-range";
    return err == -1 ? "got-inf" : err == -2 ? "got-zero" : "got-nan";
}

} // namespace exact
