// SPDX-License-Identifier: BSL-1.0
// The entry point: __divdc3 computes the quotient (quotient.h) in the x87's
// extended format, or, where the processor has none, in the same format in
// software (extended.h), which gives the same bits and flags everywhere.

#include "quotient.h"

#if DIVDC3_SOFT
#include <fenv.h>

#include "extended.h"
#elif !defined(__i386__) && !defined(__x86_64__)
#error "no x87 here: build with the software extended type (DIVDC3_SOFT)"
#endif

using divdc3::Operands;

// g++ predeclares __divdc3 and will not let a declaration of that name
// change its visibility; the asm label names the symbol without the clash.
// The declaration callers see is include/divdc3.h.
#define DIVDC3_ENTRY extern "C" __attribute__((visibility("hidden"))) __complex__ double

#if DIVDC3_SOFT

namespace {

int fenv_flags(unsigned flags)
{
    namespace s = divdc3::soft;
    return (flags & s::invalid ? FE_INVALID : 0) | (flags & s::divide_by_zero ? FE_DIVBYZERO : 0) |
           (flags & s::overflow ? FE_OVERFLOW : 0) | (flags & s::underflow ? FE_UNDERFLOW : 0) |
           (flags & s::inexact ? FE_INEXACT : 0);
}

// The quotient on the common path (extended.h) under the mode M, or false
// where it cannot finish.
template <divdc3::soft::Rounding M>
__attribute__((always_inline)) inline bool common_path(const Operands &o, __complex__ double &q, unsigned &flags)
{
    divdc3::soft::Common<M> common;
    divdc3::quotient(common, o, q);
    flags = common.flags();
    return !common.left;
}

// The quotient in the whole format, and its flags. Out of line, so that
// the entry's frame and saved registers are those of the common path.
__attribute__((noinline)) unsigned in_whole_format(divdc3::soft::Rounding mode, const Operands &o,
                                                   __complex__ double &q)
{
    divdc3::soft::Env env(mode, 64);
    divdc3::quotient(env, o, q);
    return env.flags;
}

} // namespace

DIVDC3_ENTRY quotient(double a, double b, double c, double d) __asm__("__divdc3");

// The caller's rounding mode is read once; the flags that the arithmetic
// gathered are raised together at the end, as the hardware would have
// raised them one by one. Four normal operands take the common path
// first, compiled once for each mode; what it cannot finish, and every
// other operand, takes the whole format. Nothing of the first attempt is
// kept when it is left: it raised no flag outside the evaluation and
// stored nothing that stays. Flattened: the common path's evaluation stays
// in registers only if all of it is inlined here.
__attribute__((flatten)) __complex__ double quotient(double a, double b, double c, double d)
{
    namespace s = divdc3::soft;
    using s::Rounding;
    const Operands o{a, b, c, d};
    const Rounding mode = s::rounding_from(fegetround());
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
        flags = in_whole_format(mode, o, q);
    if (flags)
        feraiseexcept(fenv_flags(flags));
    return q;
}

#elif defined(__i386__)

// On i386 four doubles passed by value lie on the stack exactly as one
// struct of four doubles does, so the operands are taken as that struct
// and stay where the caller wrote them.
DIVDC3_ENTRY quotient(Operands o) __asm__("__divdc3");

__complex__ double quotient(Operands o)
{
    divdc3::X87 f;
    __complex__ double q;
    divdc3::quotient(f, o, q);
    return q;
}

#else

// Elsewhere they arrive in registers and are gathered into one.
DIVDC3_ENTRY quotient(double a, double b, double c, double d) __asm__("__divdc3");

__complex__ double quotient(double a, double b, double c, double d)
{
    const Operands o{a, b, c, d};
    divdc3::X87 f;
    __complex__ double q;
    divdc3::quotient(f, o, q);
    return q;
}

#endif
