// SPDX-License-Identifier: BSL-1.0
// The wide-integer steps of the software extended format (extended.h): the
// format takes 128-bit values apart and puts them together, adds them and
// multiplies into them only through these. A 128-bit value is held as its
// two halves: held as one unsigned __int128, it lost gcc the knowledge of a
// zero half wherever it went through memory, and gcc multiplied such halves
// out in full and gathered halves with or-instructions of zero, some 35
// instructions a quotient.
//
// Where the compiler has a 128-bit integer type, the product and the order
// are its own. Where it has none (32-bit targets), they are built from
// 32-bit pieces with the same results; DIVDC3_WIDE_PIECES builds those on
// any target, so that a 64-bit host can hold them against the 128-bit
// type. Every step is written so that no target calls a runtime library
// helper for it: 64-bit shifts by a variable count, products and leading
// zeros are each a few instructions inline on 32-bit ARM and MIPS.
#pragma once

#include <stdint.h>

#if defined(__SIZEOF_INT128__) && !defined(DIVDC3_WIDE_PIECES)
#define DIVDC3_WIDE_NATIVE 1
#else
#define DIVDC3_WIDE_NATIVE 0
#endif

namespace divdc3::soft {
// Internal linkage, as for the quotient: nothing here is exported.
namespace {

struct u128 {
    uint64_t hi, lo;
};

inline uint64_t upper(u128 v) { return v.hi; }
inline uint64_t lower(u128 v) { return v.lo; }
inline u128 wide(uint64_t hi, uint64_t lo) { return {hi, lo}; }
inline bool is_zero(u128 v) { return (v.hi | v.lo) == 0; }

// x > y: the borrow out of y - x. The compiler's own 128-bit type gives
// it in a compare and a subtract with borrow; without one, the borrow out
// of the low halves goes into the high halves' difference.
inline bool greater(u128 x, u128 y)
{
#if DIVDC3_WIDE_NATIVE
    using native = unsigned __int128;
    return (native{x.hi} << 64 | x.lo) > (native{y.hi} << 64 | y.lo);
#else
    uint64_t lo, hi;
    const bool borrow = __builtin_sub_overflow(y.lo, x.lo, &lo);
    const bool below = __builtin_sub_overflow(y.hi, x.hi, &hi);
    return below | __builtin_sub_overflow(hi, uint64_t{borrow}, &hi);
#endif
}

// x + y, modulo 2^128.
inline u128 plus(u128 x, u128 y)
{
    uint64_t lo;
    const bool carry = __builtin_add_overflow(x.lo, y.lo, &lo);
    return {x.hi + y.hi + carry, lo};
}
inline u128 plus(u128 x, uint64_t y) { return plus(x, wide(0, y)); }

// The full product of two 64-bit integers. Without a 128-bit type, from
// the four products of their 32-bit halves (each 32 x 32 bits to 64, one
// instruction or two on a 32-bit processor): the middle column gathers
// the two cross products' low halves and the carry out of the lowest
// product, less than 3 * 2^32, so that nothing is lost.
inline u128 product(uint64_t x, uint64_t y)
{
#if DIVDC3_WIDE_NATIVE
    const unsigned __int128 p = static_cast<unsigned __int128>(x) * y;
    return {static_cast<uint64_t>(p >> 64), static_cast<uint64_t>(p)};
#else
    const uint32_t x1 = static_cast<uint32_t>(x >> 32), x0 = static_cast<uint32_t>(x);
    const uint32_t y1 = static_cast<uint32_t>(y >> 32), y0 = static_cast<uint32_t>(y);
    const uint64_t p00 = uint64_t{x0} * y0, p01 = uint64_t{x0} * y1;
    const uint64_t p10 = uint64_t{x1} * y0, p11 = uint64_t{x1} * y1;
    const uint64_t middle = (p00 >> 32) + static_cast<uint32_t>(p01) + static_cast<uint32_t>(p10);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), middle << 32 | static_cast<uint32_t>(p00)};
#endif
}

// Shifts of a 64-bit integer by a variable count 0 <= n < 64. A 32-bit
// target's compiler inlines them in code it optimises for speed, but calls
// a runtime library helper in code it optimises for size, as it does any
// branch it expects seldom taken (gcc for MIPS): there they are built from
// 32-bit shifts of the halves by n & 31, and n & 32 moves a half whole.
inline uint64_t shifted_left(uint64_t v, int n)
{
#if DIVDC3_WIDE_NATIVE
    return v << n;
#else
    const uint32_t hi = static_cast<uint32_t>(v >> 32), lo = static_cast<uint32_t>(v);
    const int k = n & 31;
    const uint32_t lo_k = lo << k, hi_k = hi << k | (lo >> 1) >> (31 - k);
    return n & 32 ? uint64_t{lo_k} << 32 : uint64_t{hi_k} << 32 | lo_k;
#endif
}

inline uint64_t shifted_right(uint64_t v, int n)
{
#if DIVDC3_WIDE_NATIVE
    return v >> n;
#else
    const uint32_t hi = static_cast<uint32_t>(v >> 32), lo = static_cast<uint32_t>(v);
    const int k = n & 31;
    const uint32_t hi_k = hi >> k, lo_k = lo >> k | (hi << 1) << (31 - k);
    return n & 32 ? uint64_t{hi_k} : uint64_t{hi_k} << 32 | lo_k;
#endif
}

// v * 2^n for 0 <= n < 64, in 64-bit shifts alone.
inline u128 widened(uint64_t v, int n) { return wide(shifted_right(v >> 1, 63 - n), shifted_left(v, n)); }

// Shifts by a variable count, in 64-bit shifts of the two halves: left as
// a 128-bit shift, some compilers call a runtime library helper for them
// (gcc for aarch64, in code it optimises for size).

// v * 2^-n for n >= 0, with any bit shifted out kept in bit 0.
inline u128 shifted_right_sticky(u128 v, int n)
{
    const uint64_t hi = upper(v), lo = lower(v);
    if (n >= 128)
        return wide(0, !is_zero(v));
    if (n >= 64) {
        const uint64_t below = shifted_left(1, n - 64) - 1;
        return wide(0, shifted_right(hi, n - 64) | ((lo != 0) | ((hi & below) != 0)));
    }
    if (n == 0)
        return v;
    const bool lost = (lo & (shifted_left(1, n) - 1)) != 0;
    return wide(shifted_right(hi, n), (shifted_right(lo, n) | shifted_left(hi, 64 - n)) | lost);
}

// v * 2^n, for 0 <= n < 128.
inline u128 shifted_left(u128 v, int n)
{
    const uint64_t hi = upper(v), lo = lower(v);
    if (n >= 64)
        return wide(shifted_left(lo, n - 64), 0);
    return wide(shifted_left(hi, n) | shifted_right(lo >> 1, 63 - n), shifted_left(lo, n));
}

// The leading zeros of a nonzero word. The builtin is one instruction on
// every target here but riscv64 without the Zbb extension (Debian's
// baseline), where gcc calls a runtime helper for it; there, a binary
// search in six steps.
__attribute__((always_inline)) inline int leading_zeros(uint64_t v)  // v != 0
{
#if defined(__riscv) && !defined(__riscv_zbb)
    int n = 0;
    for (int width = 32; width > 0; width /= 2) {
        const int empty = v >> (64 - width) == 0 ? width : 0;
        n += empty;
        v <<= empty;
    }
    return n;
#else
    return __builtin_clzll(v);
#endif
}

inline int leading_zeros(u128 v)  // v != 0
{
    const uint64_t hi = upper(v);
    return hi ? leading_zeros(hi) : 64 + leading_zeros(lower(v));
}

// The reciprocal of d, 2^63 <= d < 2^64, as a 64-bit integer: floor((2^128
// - 1) / d) - 2^64, by Moller and Granlund's "Improved division by
// invariant integers" (IEEE Trans. Computers 60, 2011): an 11-bit first
// estimate from a table of 256 entries, then three Newton steps in
// multiplications and a final correction; no division.
struct Reciprocals {
    uint16_t v[256];
    constexpr Reciprocals() : v{}
    {
        for (int i = 0; i < 256; i++)
            v[i] = static_cast<uint16_t>(((1 << 19) - 3 * (1 << 8)) / (256 + i));
    }
};
constexpr Reciprocals kReciprocals;

inline uint64_t reciprocal(uint64_t d)
{
    const uint64_t d0 = d & 1, d9 = d >> 55, d40 = (d >> 24) + 1, d63 = (d >> 1) + d0;
    const uint64_t v0 = kReciprocals.v[d9 - 256];
    const uint64_t v1 = (v0 << 11) - ((v0 * v0 * d40) >> 40) - 1;
    const uint64_t v2 = (v1 << 13) + ((v1 * ((uint64_t{1} << 60) - v1 * d40)) >> 47);
    const uint64_t e = ((v2 >> 1) & -d0) - v2 * d63;
    const uint64_t v3 = (v2 << 31) + (upper(product(v2, e)) >> 1);
    return v3 - (upper(plus(product(v3, d), d)) + d);
}

// (u1 * 2^64 + u0) / d for u1 < d and d's top bit set, with v the
// reciprocal of d: the quotient, which fits 64 bits, and the remainder.
// The same paper's division of two words by one: the estimate is often
// one too large, which a mask takes off, since a branch on it would
// mispredict; one too small is rare.
inline uint64_t divide_128(uint64_t u1, uint64_t u0, uint64_t d, uint64_t v, uint64_t &remainder)
{
    const u128 estimate = plus(product(v, u1), wide(u1 + 1, u0));
    uint64_t q = upper(estimate);
    uint64_t r = u0 - q * d;
    const uint64_t over = -uint64_t{r > lower(estimate)};
    q += over;
    r += d & over;
    if (__builtin_expect(r >= d, 0)) {
        q++;
        r -= d;
    }
    remainder = r;
    return q;
}

} // namespace
} // namespace divdc3::soft
