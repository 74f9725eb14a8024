// SPDX-License-Identifier: BSL-1.0
// Two doubles as the two lanes of one 128-bit vector, for the fast path
// (fast.h), which evaluates the quotient's two parts side by side. GCC's
// vector extensions round each lane's sum, difference, product and
// quotient as the double operation would, in the caller's mode, and raise
// the same flags; where the processor has no vector unit the compiler
// does each lane in turn. What they lack is a fused multiply-add, given
// per target with the lane-wise choice, the test for zero and the
// magnitude, in lanes_forms.h, found on the include path: the processor's
// vector forms where it has them (src/target/x86_64/ for x86-64-v3,
// aarch64/ for Advanced SIMD, powerpc64/ for VSX), else one scalar fused
// multiply-add a lane (src/target/s390x/, and src/fast/scalar/ for
// rv64gc). A test builds the scalar forms beside a target's vector ones,
// to hold the one against the other on one machine.
#pragma once

#include <stdint.h>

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

// Lane 0, or lane 1, in both lanes.
inline m2 lane0(m2 v) { return __builtin_shuffle(v, m2{0, 0}); }
inline m2 lane1(m2 v) { return __builtin_shuffle(v, m2{1, 1}); }

// a·b + c, rounded once, in the caller's mode. A negated operand is exact,
// so fma(-a, b, c) is c - a·b rounded once (never the negation of a·b - c
// rounded, which differs in the directed modes).
inline double fma(double a, double b, double c) { return __builtin_fma(a, b, c); }

// The forms in the integer unit's bits, which the targets take where
// their vector units have no better.
namespace bitwise {
// |v|: the sign bits cleared.
inline v2 magnitude(v2 v) { return as_doubles(bits_of(v) & (~uint64_t{0} >> 1)); }
// if_ones where mask is all ones, if_zero where it is zero.
inline v2 select(m2 mask, v2 if_ones, v2 if_zero)
{
    const u2 m = reinterpret_cast<u2>(mask);
    return as_doubles((bits_of(if_zero) & ~m) | (bits_of(if_ones) & m));
}
// Whether v is zero in both lanes.
inline bool all_zero(u2 v) { return (v[0] | v[1]) == 0; }
} // namespace bitwise

} // namespace
} // namespace divdc3::lanes

// The target's fma(v2, v2, v2), select, all_zero and magnitude.
#include "lanes_forms.h"
