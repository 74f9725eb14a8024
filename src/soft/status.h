// SPDX-License-Identifier: BSL-1.0
// The inexact flag and the rounding mode, read and cleared inline where
// the target's status register allows, each exactly as the C library's
// fetestexcept(FE_INEXACT), feclearexcept(FE_INEXACT) and fegetround()
// there (glibc's own code, read from its objects): a call of those costs
// more than the fast path's whole evaluation of an exact r. Elsewhere the
// C library's calls themselves.
//
// Every asm is volatile, so that two readings are not merged and none is
// dropped; none orders the floating-point operations around it, which the
// compiler takes as free of side effects: depend() does that.
//
// The target's own piece, status_register.h, is found on the include
// path: src/target/TARGET/, or src/target/library/ where the target has
// none (CMakeLists.txt). It defines inexact(), clear_inexact(),
// rounding() and DIVDC3_STATUS_DOUBLE, the asm constraint of a double in
// a register of the unit that computes with it.
#pragma once

#include "status_register.h"

namespace divdc3::status {
// Internal linkage, as for the quotient.
namespace {

// a, b, c and d made to depend on the value read, so that no operation on
// them is moved above the reading; they stay in the registers they are in.
inline void depend(bool read, double &a, double &b, double &c, double &d)
{
    __asm__ volatile(""
                     : "+" DIVDC3_STATUS_DOUBLE(a), "+" DIVDC3_STATUS_DOUBLE(b), "+" DIVDC3_STATUS_DOUBLE(c),
                       "+" DIVDC3_STATUS_DOUBLE(d)
                     : "r"(read));
}
#undef DIVDC3_STATUS_DOUBLE

} // namespace
} // namespace divdc3::status
