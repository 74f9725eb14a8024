// SPDX-License-Identifier: BSL-1.0
// The fast path's lane forms (fast/lanes.h) without vector forms: one
// scalar fused multiply-add a lane (rv64gc's baseline). The magnitude by
// fabs: lane by lane, gcc moves each lane to the integer registers and
// back for the bitwise form.
#pragma once

namespace divdc3::lanes {
namespace {

inline v2 magnitude(v2 v) { return v2{__builtin_fabs(v[0]), __builtin_fabs(v[1])}; }
inline v2 fma(v2 a, v2 b, v2 c) { return v2{__builtin_fma(a[0], b[0], c[0]), __builtin_fma(a[1], b[1], c[1])}; }
inline v2 select(m2 mask, v2 if_ones, v2 if_zero) { return bitwise::select(mask, if_ones, if_zero); }
inline bool all_zero(u2 v) { return bitwise::all_zero(v); }

} // namespace
} // namespace divdc3::lanes
