// SPDX-License-Identifier: BSL-1.0
// The fast path's lane forms (fast/lanes.h) on IBM Z: one scalar fused
// multiply-add a lane; the magnitude by its bits, which fabs would
// lengthen (211 instructions on the decided path against 204).
#pragma once

namespace divdc3::lanes {
namespace {

inline v2 magnitude(v2 v) { return bitwise::magnitude(v); }
inline v2 fma(v2 a, v2 b, v2 c) { return v2{__builtin_fma(a[0], b[0], c[0]), __builtin_fma(a[1], b[1], c[1])}; }
inline v2 select(m2 mask, v2 if_ones, v2 if_zero) { return bitwise::select(mask, if_ones, if_zero); }
inline bool all_zero(u2 v) { return bitwise::all_zero(v); }

} // namespace
} // namespace divdc3::lanes
