// SPDX-License-Identifier: BSL-1.0
// The inexact flag and the rounding mode (soft/status.h) on RISC-V (rv64
// with floating point): fflags and frm.
#pragma once

#include <fenv.h>
#include <stdint.h>

namespace divdc3::status {
namespace {

inline bool inexact()
{
    unsigned long v;
    __asm__ volatile("frflags %0" : "=r"(v));
    return v & 1;  // NX
}
inline void clear_inexact() { __asm__ volatile("csrci fflags, 1"); }
inline int rounding()
{
    unsigned long v;
    __asm__ volatile("frrm %0" : "=r"(v));
    return static_cast<int>(v);
}
#define DIVDC3_STATUS_DOUBLE "f"

} // namespace
} // namespace divdc3::status
