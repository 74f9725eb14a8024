// SPDX-License-Identifier: BSL-1.0
// The fast path's lane forms (fast/lanes.h) on x86-64-v3: FMA3, SSE4.1's
// blend and test.
#pragma once

#include <immintrin.h>

namespace divdc3::lanes {
namespace {

inline v2 magnitude(v2 v) { return bitwise::magnitude(v); }
inline v2 fma(v2 a, v2 b, v2 c) { return _mm_fmadd_pd(a, b, c); }
inline v2 select(m2 mask, v2 if_ones, v2 if_zero)
{
    return _mm_blendv_pd(if_zero, if_ones, reinterpret_cast<v2>(mask));
}
inline bool all_zero(u2 v) { return _mm_testz_si128(reinterpret_cast<__m128i>(v), reinterpret_cast<__m128i>(v)); }

} // namespace
} // namespace divdc3::lanes
