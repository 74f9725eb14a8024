// SPDX-License-Identifier: BSL-1.0
// The x86_64 entry: __divdc3 computes the quotient (quotient.h) in the
// x87's extended format.

#include "entry/entry.h"
#include "quotient.h"

using divdc3::Operands;

// The operands arrive in registers and are gathered into one; a NaN x is
// deferred, and the division made again with the recovery out of line.
namespace {

__attribute__((noipa, cold)) __complex__ double recovering(double a, double b, double c, double d)
{
    const Operands o{a, b, c, d};
    divdc3::X87 f;
    __complex__ double q;
    divdc3::quotient(f, o, q);
    return q;
}

} // namespace

DIVDC3_X87_ENTRY quotient(double a, double b, double c, double d) __asm__("__divdc3");

__complex__ double quotient(double a, double b, double c, double d)
{
    const Operands o{a, b, c, d};
    divdc3::X87 f;
    __complex__ double q;
    if (!divdc3::quotient(f, o, q, divdc3::Deferring{}))
        return recovering(a, b, c, d);
    return q;
}
