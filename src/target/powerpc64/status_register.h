// SPDX-License-Identifier: BSL-1.0
// The inexact flag and the rounding mode (soft/status.h) on POWER: the
// FPSCR.
#pragma once

#include <fenv.h>
#include <stdint.h>

namespace divdc3::status {
namespace {

// The FPSCR comes through a floating-point register; its low word is the
// 32-bit FPSCR. Clearing XX alone leaves FX (the summary) as it was, as
// glibc's feclearexcept does.
inline uint64_t fpscr()
{
    double v;
    __asm__ volatile("mffs %0" : "=d"(v));
    return __builtin_bit_cast(uint64_t, v);
}
inline bool inexact() { return fpscr() & 0x02000000; }  // XX, FPSCR bit 38
inline void clear_inexact() { __asm__ volatile("mtfsb0 6"); }
inline int rounding() { return static_cast<int>(fpscr() & 3); }  // RN
#define DIVDC3_STATUS_DOUBLE "d"

} // namespace
} // namespace divdc3::status
