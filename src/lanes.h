// SPDX-License-Identifier: BSL-1.0
// Two doubles as the two lanes of one 128-bit vector, for the fast path
// (fast.h), which evaluates the quotient's two parts side by side. GCC's
// vector extensions round each lane's sum, difference, product and
// quotient as the double operation would, in the caller's mode, and raise
// the same flags; where the processor has no vector unit the compiler
// does each lane in turn. What they lack is a fused multiply-add, given
// here per target: the processor's vector one where it has one
// (x86-64-v3, aarch64's Advanced SIMD, POWER's VSX), else one scalar fused
// multiply-add a lane (s390x's and rv64gc's baselines), and with it the
// lane-wise choice and the test for zero. DIVDC3_LANE_BY_LANE takes those
// scalar forms everywhere, so that a test can hold the vector forms
// against them on one machine.
#pragma once

#include <stdint.h>

#if !defined(DIVDC3_LANE_BY_LANE) && defined(__FMA__)
#include <immintrin.h>
#define DIVDC3_LANES_X86 1
#elif !defined(DIVDC3_LANE_BY_LANE) && defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#define DIVDC3_LANES_NEON 1
#elif !defined(DIVDC3_LANE_BY_LANE) && defined(__VSX__)
#include <altivec.h>
// altivec.h's context-sensitive keywords clash with C++'s bool.
#undef vector
#undef pixel
#undef bool
#define DIVDC3_LANES_VSX 1
#endif
#if DIVDC3_LANES_X86 || DIVDC3_LANES_NEON || DIVDC3_LANES_VSX
#define DIVDC3_LANES_VECTOR 1
#endif

namespace divdc3::lanes {
// Internal linkage: a test builds the scalar forms beside the vector ones.
namespace {

typedef double v2 __attribute__((vector_size(16)));
// Bit patterns, unsigned so that shifts and differences wrap.
typedef uint64_t u2 __attribute__((vector_size(16)));
// Masks, all ones or zero a lane, as a comparison gives them (of two m2,
// in their signed order).
typedef int64_t m2 __attribute__((vector_size(16)));

inline v2 both(double v) { return v2{v, v}; }
inline u2 bits_of(v2 v) { return reinterpret_cast<u2>(v); }
inline v2 as_doubles(u2 v) { return reinterpret_cast<v2>(v); }

// |v|: the sign bits cleared. Lane by lane, gcc moves each lane to the
// integer registers and back for the bitwise form: fabs instead, but on
// s390x, whose decided path it lengthens (211 instructions against 204).
inline v2 magnitude(v2 v)
{
#if DIVDC3_LANES_VECTOR || defined(__s390x__)
    return as_doubles(bits_of(v) & (~uint64_t{0} >> 1));
#else
    return v2{__builtin_fabs(v[0]), __builtin_fabs(v[1])};
#endif
}

// Lane 0, or lane 1, in both lanes.
inline m2 lane0(m2 v) { return __builtin_shuffle(v, m2{0, 0}); }
inline m2 lane1(m2 v) { return __builtin_shuffle(v, m2{1, 1}); }

// a·b + c, rounded once, in the caller's mode. A negated operand is exact,
// so fma(-a, b, c) is c - a·b rounded once (never the negation of a·b - c
// rounded, which differs in the directed modes).
inline double fma(double a, double b, double c) { return __builtin_fma(a, b, c); }
inline v2 fma(v2 a, v2 b, v2 c)
{
#if DIVDC3_LANES_X86
    return _mm_fmadd_pd(a, b, c);
#elif DIVDC3_LANES_NEON
    return vfmaq_f64(c, a, b);
#elif DIVDC3_LANES_VSX
    return vec_madd(a, b, c);
#else
    return v2{__builtin_fma(a[0], b[0], c[0]), __builtin_fma(a[1], b[1], c[1])};
#endif
}

// if_ones where mask is all ones, if_zero where it is zero.
inline v2 select(m2 mask, v2 if_ones, v2 if_zero)
{
#if DIVDC3_LANES_X86
    return _mm_blendv_pd(if_zero, if_ones, reinterpret_cast<v2>(mask));
#else
    const u2 m = reinterpret_cast<u2>(mask);
    return as_doubles((bits_of(if_zero) & ~m) | (bits_of(if_ones) & m));
#endif
}

// Whether v is zero in both lanes.
inline bool all_zero(u2 v)
{
#if DIVDC3_LANES_X86
    return _mm_testz_si128(reinterpret_cast<__m128i>(v), reinterpret_cast<__m128i>(v));
#else
    return (v[0] | v[1]) == 0;
#endif
}

} // namespace
} // namespace divdc3::lanes
