// SPDX-License-Identifier: BSL-1.0
// The x87's own extended format: long double, its arithmetic the
// hardware's, under the caller's rounding mode and precision control.
#pragma once

#include <stdint.h>

namespace divdc3 {

// Loads double operands as the evaluation's values: exact, and a
// signalling NaN raises invalid on the way in, as FLD does.
struct X87 {
    long double load(double v) const { return v; }
};

#if defined(__i386__)
// The same, for operands that lie in the caller's argument slots, which
// the callee owns: each double read as its two 32-bit halves into an SSE2
// register, joined, and written back whole into its own slot, where FLD
// then finds it. A caller that pushed a double as two 4-byte halves (gcc
// does, from memory) leaves a slot that one 8-byte load cannot take from
// the two stores: such a load waits for them to retire, and they retire
// behind the previous call's divisions. Two 4-byte loads take them at once,
// and the one 8-byte store forwards to FLD. The bits, and FLD's flags, are
// the slot's own. SSE2 only here, in the asm: the compiler itself is
// never given SSE, so no other line of the routine can use it.
// (A compiler that is not given SSE keeps nothing in an xmm register,
// and will not hear of their clobbers; one that is, is told.)
#if defined(__SSE__)
#define DIVDC3_XMM_CLOBBERS "xmm0", "xmm1"
#else
#define DIVDC3_XMM_CLOBBERS
#endif
struct X87Joined {
    long double load(const double &slot) const
    {
        typedef uint32_t __attribute__((may_alias)) word;
        double &whole = const_cast<double &>(slot);
        const word *half = reinterpret_cast<const word *>(&slot);
        __asm__("movd %1, %%xmm0\n\t"
                "movd %2, %%xmm1\n\t"
                "punpckldq %%xmm1, %%xmm0\n\t"
                "movq %%xmm0, %0"
                : "=m"(whole)
                : "m"(half[0]), "m"(half[1])
                : DIVDC3_XMM_CLOBBERS);
        return whole;
    }
};
#endif

// Self-comparison is quiet: a quiet NaN raises no invalid flag.
inline bool is_nan(long double v) { return v != v; }
inline long double widen(long double, double v) { return v; }

} // namespace divdc3
