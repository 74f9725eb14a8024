// SPDX-License-Identifier: BSL-1.0
// The inexact flag and the rounding mode (soft/status.h) on AArch64: FPSR
// for the flags, FPCR for the mode.
#pragma once

#include <fenv.h>
#include <stdint.h>

namespace divdc3::status {
namespace {

inline uint64_t fpsr()
{
    uint64_t v;
    __asm__ volatile("mrs %0, fpsr" : "=r"(v));
    return v;
}
constexpr uint64_t kInexact = 0x10;  // IXC
inline bool inexact() { return fpsr() & kInexact; }
inline void clear_inexact() { __asm__ volatile("msr fpsr, %0" : : "r"(fpsr() & ~kInexact)); }
inline int rounding()
{
    uint64_t v;
    __asm__ volatile("mrs %0, fpcr" : "=r"(v));
    return static_cast<int>(v & 0xc00000);  // RMode
}
#define DIVDC3_STATUS_DOUBLE "w"

} // namespace
} // namespace divdc3::status
