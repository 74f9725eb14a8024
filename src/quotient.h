// SPDX-License-Identifier: BSL-1.0
// Complex division (a + ib) / (c + id) by Smith's method, with the infinite
// and zero quotients of IEC 60559 complex arithmetic put back where the
// formulas give NaN in both parts.
//
// Written once over its arithmetic: Real is the extended value that every
// intermediate is held in, long double on the x87 (x87/arithmetic.h) and
// the software Extended elsewhere (soft/extended.h). Its exponent range
// holds a numerator up to twice DBL_MAX and a product below the smallest
// subnormal, so only the two stores to double meet double's range. The
// caller's rounding mode governs every operation; nothing here changes
// it, nor the status flags.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "x87/arithmetic.h"

namespace divdc3 {
// Internal linkage: each object that includes this has its own copy, and
// exports nothing but what it defines itself.
namespace {

// The operands as the caller passed them, left in memory: the recovery
// stage reads them from there, so that the common path need not hold them
// in registers past their last use.
struct Operands {
    double a, b, c, d;
};

// The halves of a double's bit pattern, each one 32-bit word: high holds
// the sign, the exponent and the top of the significand, low the rest of
// the significand. Where each lies in memory follows the byte order (on
// every target built, a double's words are ordered as its bytes). Taken
// from the whole 64-bit pattern instead, gcc loads both words of each
// divisor part before the branch on i386, two more registers saved on the
// common path.
#if !defined(__BYTE_ORDER__) || (__BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__ && __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__)
#error "the byte order of the target is unknown"
#endif
constexpr size_t high_offset = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__ ? 0 : sizeof(uint32_t);
constexpr size_t low_offset = sizeof(uint32_t) - high_offset;

inline uint32_t word_at(const double &v, size_t offset)
{
    uint32_t w;
    memcpy(&w, reinterpret_cast<const char *>(&v) + offset, sizeof w);
    return w;
}
inline uint32_t low(const double &v) { return word_at(v, low_offset); }
inline uint32_t high(const double &v) { return word_at(v, high_offset); }

// Names a value for a reader: an arithmetic that records its operations
// (cdiv --explain) shows the name; everywhere else this is nothing.
inline void note(const long double &, const char *) {}

// The magnitude with the sign of the operand `source`, from the math
// library's copysign, as a value of kin's arithmetic, called `name`.
template <class Real>
inline Real signed_as(const Real &kin, const char *name, double magnitude, const double &source)
{
    const Real v = widen(kin, copysign(magnitude, source));
    note(v, name);
    return v;
}

// v - v is NaN for an infinity or a NaN; for an infinity it raises invalid.
template <class Real> inline bool is_finite(const Real &v) { return !is_nan(v - v); }
template <class Real> inline bool is_infinite(const Real &v) { return !is_nan(v) && is_nan(v - v); }

// Runs only when both parts are NaN. Out of line and cold, so that the
// copysign calls and the PIC register they need stay off the common path;
// noipa keeps the standard calling convention, under which the caller
// reloads its result pointer after the call instead of holding it in a
// callee-saved register that the common path would have to save.
template <class Real>
__attribute__((noipa, cold)) __complex__ double recover(const Operands &o, Real x, Real y)
{
    // Exact: every double is an extended value. A signalling NaN among the
    // operands raised invalid when the quotient first loaded it.
    const Real a = widen(x, o.a), b = widen(x, o.b), c = widen(x, o.c), d = widen(x, o.d);
    const Real zero = widen(x, 0.0), infinity = widen(x, HUGE_VAL);
    if (c == zero && d == zero && (!is_nan(a) || !is_nan(b))) {
        // Nonzero over zero. The infinity's sign is c's alone.
        const Real s = signed_as(x, "s", HUGE_VAL, o.c);
        x = a * s;
        y = s * b;
    } else if ((is_infinite(a) || is_infinite(b)) && is_finite(c) && is_finite(d)) {
        // Infinite over finite. ap and bp are a' and b': the unit or zero
        // that keeps each part's sign, a NaN's sign bit included.
        const Real ap = signed_as(x, "a'", is_infinite(a) ? 1.0 : 0.0, o.a);
        const Real bp = signed_as(x, "b'", is_infinite(b) ? 1.0 : 0.0, o.b);
        x = infinity * (ap * c + bp * d);
        y = infinity * (bp * c - ap * d);
    } else if ((is_infinite(c) || is_infinite(d)) && is_finite(a) && is_finite(b)) {
        // Finite over infinite: two zeros, each with the sign of its sum.
        const Real cp = signed_as(x, "c'", is_infinite(c) ? 1.0 : 0.0, o.c);
        const Real dp = signed_as(x, "d'", is_infinite(d) ? 1.0 : 0.0, o.d);
        x = zero * (a * cp + b * dp);
        y = zero * (b * cp - a * dp);
    }
    __complex__ double q;
    __real__ q = static_cast<double>(x);
    __imag__ q = static_cast<double>(y);
    return q;
}

// What a branch does with its two parts: the NaN test, then one rounding
// to double per part, at the store. It tells whether q holds the quotient.
//
// Recovering: both parts NaN go to the recovery stage, in place.
struct Recovering {
    template <class Real>
    __attribute__((always_inline)) bool operator()(const Operands &o, Real x, Real y, __complex__ double &q) const
    {
        if (is_nan(x) && is_nan(y)) {
            q = recover(o, x, y);
            return true;
        }
        __real__ q = static_cast<double>(x);
        __imag__ q = static_cast<double>(y);
        return true;
    }
};

// Deferring: where x is NaN it answers false, for the caller to divide
// again with Recovering, which writes q anew. No call stands between the
// arithmetic and the return, so the common path keeps no frame for one.
struct Deferring {
    template <class Real>
    __attribute__((always_inline)) bool operator()(const Operands &, Real x, Real y, __complex__ double &q) const
    {
#if defined(__i386__)
        // Both parts stored first, the test is of the stored x's high
        // word, by the integer unit: on the x87 (fucomi, jp) it cost up
        // to a tenth of the throughput with whole-store callers. x87
        // arithmetic gives quiet NaNs only, and the store keeps the quiet
        // bit, so the exponent all ones with the quiet bit set is exactly
        // a NaN x; an infinity, or a finite x that overflows at the
        // store, is no NaN and returns. The test is an asm goto so that
        // its jump stays out of line and each branch keeps its own
        // return: as C, gcc merged the two branches' tests, or put the
        // deferral in line and the return behind a taken jump. It reads
        // all of q, so that both stores come first; volatile, because gcc
        // drops an asm goto whose output goes unused.
        __real__ q = static_cast<double>(x);
        __imag__ q = static_cast<double>(y);
        typedef uint32_t __attribute__((may_alias)) word;
        const word &x_high = *reinterpret_cast<const word *>(reinterpret_cast<const char *>(&q) + high_offset);
        uint32_t scratch;
        __asm__ volatile goto("movl %1, %0\n\t"
                              "andl $0x7ff80000, %0\n\t"
                              "cmpl $0x7ff80000, %0\n\t"
                              "je %l[deferred]"
                              : "=r"(scratch)
                              : "m"(x_high), "m"(q)
                              : "cc"
                              : deferred);
        return true;
    deferred:
        return false;
#else
        // (On x86_64 the parts return in registers: q need not be in
        // memory, and x is tested before its store.)
        if (is_nan(x))
            return false;
        __real__ q = static_cast<double>(x);
        __imag__ q = static_cast<double>(y);
        return true;
#endif
    }
};

// The quotient in the arithmetic f, whose load turns a double into Real.
// It is stored straight into q: returned by value through an inlined call,
// the result took a detour through a temporary on i386, one more x87 load
// and store per part.
//
// Each branch finishes on its own, NaN test and stores included: after a
// mispredicted branch the machine restarts on a straight path, with no
// jump to a shared tail. Whether q holds the quotient is finish's answer.
template <class Arithmetic, class Finish = Recovering>
inline bool quotient(Arithmetic &f, const Operands &o, __complex__ double &q, Finish finish = {})
{
    // |d| > |c|, decided by the integer unit on the bit patterns: with the
    // sign cleared, their order is the order of the magnitudes. It raises no
    // flag and waits for no x87 load, so a mispredicted branch is found out
    // early, even when the caller pushed each double as two halves that an
    // 8-byte load must wait for. Ties divide by c. A NaN pattern lies above
    // every number's, so a NaN d may divide by d; nobody can tell, because
    // r is then NaN, every later operation has a NaN operand, and either
    // branch gives each part the same NaN: the winner among the operands'.
    // proof/x87.sh follows both branches' operations in this order.
    const uint32_t c_high = high(o.c) & 0x7fffffff, d_high = high(o.d) & 0x7fffffff;
    using Real = decltype(f.load(0.0));
    const Real a = f.load(o.a), b = f.load(o.b), c = f.load(o.c), d = f.load(o.d);
    if (d_high > c_high || (d_high == c_high && low(o.d) > low(o.c))) {
        const Real r = c / d;
        note(r, "r");
        const Real den = c * r + d;
        note(den, "den");
        const Real x = (a * r + b) / den;
        note(x, "x");
        const Real y = (b * r - a) / den;
        note(y, "y");
        return finish(o, x, y, q);
    } else {
        const Real r = d / c;
        note(r, "r");
        const Real den = d * r + c;
        note(den, "den");
        const Real x = (b * r + a) / den;
        note(x, "x");
        const Real y = (b - a * r) / den;
        note(y, "y");
        return finish(o, x, y, q);
    }
}

} // namespace
} // namespace divdc3
