// SPDX-License-Identifier: BSL-1.0
// The portable entry where the processor has no fused multiply-add of its
// own: __divdc3 computes the quotient in the exact format (soft/exact.h),
// the x87's extended format in software, which gives the same bits and
// flags everywhere.

#include "entry/entry.h"
#include "soft/exact.h"

DIVDC3_ENTRY quotient(double a, double b, double c, double d) __asm__("__divdc3");

__attribute__((flatten)) __complex__ double quotient(double a, double b, double c, double d)
{
    return divdc3::exact::divide(a, b, c, d, 0, 0);
}
