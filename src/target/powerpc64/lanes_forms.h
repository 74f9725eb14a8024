// SPDX-License-Identifier: BSL-1.0
// The fast path's lane forms (fast/lanes.h) on POWER: VSX's fused multiply-add.
#pragma once

#include <altivec.h>
// altivec.h's context-sensitive keywords clash with C++'s bool.
#undef vector
#undef pixel
#undef bool

namespace divdc3::lanes {
namespace {

inline v2 magnitude(v2 v) { return bitwise::magnitude(v); }
inline v2 fma(v2 a, v2 b, v2 c) { return vec_madd(a, b, c); }
inline v2 select(m2 mask, v2 if_ones, v2 if_zero) { return bitwise::select(mask, if_ones, if_zero); }
inline bool all_zero(u2 v) { return bitwise::all_zero(v); }

} // namespace
} // namespace divdc3::lanes
