// SPDX-License-Identifier: BSL-1.0
// The portable routine in the exact format: the quotient (quotient.h) in
// the x87's extended format in software (extended.h), under the caller's
// rounding mode, its flags raised through the C library.
#pragma once

#include <fenv.h>

#include "quotient.h"
#include "soft/extended.h"
#include "soft/status.h"

namespace divdc3::exact {
// Internal linkage, as for the quotient.
namespace {

int fenv_flags(unsigned flags)
{
    namespace s = soft;
    return (flags & s::invalid ? FE_INVALID : 0) | (flags & s::divide_by_zero ? FE_DIVBYZERO : 0) |
           (flags & s::overflow ? FE_OVERFLOW : 0) | (flags & s::underflow ? FE_UNDERFLOW : 0) |
           (flags & s::inexact ? FE_INEXACT : 0);
}

// The quotient on the common path (extended.h) under the mode M, or false
// where it cannot finish.
template <soft::Rounding M>
__attribute__((always_inline)) inline bool common_path(const Operands &o, __complex__ double &q, unsigned &flags)
{
    soft::Common<M> common;
    quotient(common, o, q);
    flags = common.flags();
    return !common.left;
}

// The quotient in the whole format, and its flags. Out of line, so that
// the entry's frame and saved registers are those of the common path; the
// operands come by value, so that the common path need not store them.
__attribute__((noinline)) unsigned whole_format(soft::Rounding mode, double a, double b, double c, double d,
                                                __complex__ double &q)
{
    const Operands o{a, b, c, d};
    soft::Env env(mode, 64);
    quotient(env, o, q);
    return env.flags;
}

// The quotient in the exact format: the caller's rounding mode is read
// once; the flags that the arithmetic gathered are raised together at the
// end, as the hardware would have raised them one by one, but for those
// raised already, by the caller or by the processor for this call. Of
// those, what the caller had not raised (kept) and the arithmetic does not
// raise is cleared again: only inexact, raised by the fast path's
// evaluation of an exact r. Four normal operands take the common path
// first, compiled once for each mode; what it cannot finish, and every
// other operand, takes the whole format. Nothing of the first attempt is
// kept when it is left: it raised no flag outside the evaluation and
// stored nothing that stays. Flattened: the common path's evaluation stays
// in registers only if all of it is inlined here.
__attribute__((flatten, always_inline)) inline __complex__ double divide(double a, double b, double c, double d,
                                                                        unsigned raised, unsigned kept)
{
    namespace s = soft;
    using s::Rounding;
    const Operands o{a, b, c, d};
    const Rounding mode = s::rounding_from(status::rounding());
    __complex__ double q;
    unsigned flags = 0;
    bool done = false;
    if (__builtin_expect(s::is_normal(s::bits_of(a)) & s::is_normal(s::bits_of(b)) & s::is_normal(s::bits_of(c)) &
                             s::is_normal(s::bits_of(d)),
                         1)) {
        switch (mode) {
        case Rounding::nearest: done = common_path<Rounding::nearest>(o, q, flags); break;
        case Rounding::down: done = common_path<Rounding::down>(o, q, flags); break;
        case Rounding::up: done = common_path<Rounding::up>(o, q, flags); break;
        case Rounding::toward_zero: done = common_path<Rounding::toward_zero>(o, q, flags); break;
        }
    }
    if (__builtin_expect(!done, 0))
        flags = whole_format(mode, a, b, c, d, q);
    if (flags & ~raised)
        feraiseexcept(fenv_flags(flags & ~raised));
    if (raised & ~kept & ~flags & s::inexact)
        status::clear_inexact();
    return q;
}

} // namespace
} // namespace divdc3::exact
