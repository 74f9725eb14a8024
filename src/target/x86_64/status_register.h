// SPDX-License-Identifier: BSL-1.0
// The inexact flag and the rounding mode (soft/status.h) on x86-64: MXCSR,
// and the x87 control word for the mode.
#pragma once

#include <fenv.h>
#include <stdint.h>

namespace divdc3::status {
namespace {

// The portable routine's double operations are SSE's and raise their flags
// in MXCSR alone; fetestexcept ORs the x87 status word into it, and the
// routine computes nothing on the x87, so where MXCSR has no inexact and
// the word has it, the flag the caller sees is raised whatever the routine
// then does with MXCSR (the exact format may raise it once more, which
// changes nothing seen). The mode is the x87 control word's, as
// fegetround reads it (fesetround sets both units).
inline uint32_t mxcsr()
{
    uint32_t v;
    __asm__ volatile("stmxcsr %0" : "=m"(v));
    return v;
}
constexpr uint32_t kInexact = 0x20;  // PE
inline bool inexact() { return mxcsr() & kInexact; }
inline void clear_inexact()
{
    const uint32_t v = mxcsr() & ~kInexact;
    __asm__ volatile("ldmxcsr %0" : : "m"(v));
}
inline int rounding()
{
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw & 0xc00;
}
#define DIVDC3_STATUS_DOUBLE "x"

} // namespace
} // namespace divdc3::status
