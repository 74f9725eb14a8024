// SPDX-License-Identifier: BSL-1.0
// The inexact flag and the rounding mode (soft/status.h) on every other
// target: the C library's own calls.
#pragma once

#include <fenv.h>
#include <stdint.h>

namespace divdc3::status {
namespace {

inline bool inexact() { return fetestexcept(FE_INEXACT); }
inline void clear_inexact() { feclearexcept(FE_INEXACT); }
inline int rounding() { return fegetround(); }
#define DIVDC3_STATUS_DOUBLE "g"

} // namespace
} // namespace divdc3::status
