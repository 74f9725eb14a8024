// SPDX-License-Identifier: BSL-1.0
// The inexact flag and the rounding mode, read and cleared inline where
// the target's status register allows, each exactly as the C library's
// fetestexcept(FE_INEXACT), feclearexcept(FE_INEXACT) and fegetround()
// there (glibc's own code, read from its objects): a call of those costs
// more than the fast path's whole evaluation of an exact r. Elsewhere the
// C library's calls themselves.
//
// Every asm is volatile, so that two readings are not merged and none is
// dropped; none orders the floating-point operations around it, which the
// compiler takes as free of side effects: depend() does that.
#pragma once

#include <fenv.h>
#include <stdint.h>

namespace divdc3::status {
// Internal linkage, as for the quotient.
namespace {

// DIVDC3_STATUS_LIBRARY=1 takes the C library's calls on any target.
#if !defined(DIVDC3_STATUS_LIBRARY)
#if defined(__x86_64__)

// The portable routine's double operations are SSE's and raise their flags
// in MXCSR alone; fetestexcept ORs the x87 status word into it, and the
// routine computes nothing on the x87, so where MXCSR has no inexact and
// the word has it, the flag the caller sees is raised whatever the routine
// then does with MXCSR (the exact format may raise it once more, which
// changes nothing seen). The mode is the x87 control word's, as
// fegetround reads it (fesetround sets both units).
inline uint32_t mxcsr()
{
    uint32_t v;
    __asm__ volatile("stmxcsr %0" : "=m"(v));
    return v;
}
constexpr uint32_t kInexact = 0x20;  // PE
inline bool inexact() { return mxcsr() & kInexact; }
inline void clear_inexact()
{
    const uint32_t v = mxcsr() & ~kInexact;
    __asm__ volatile("ldmxcsr %0" : : "m"(v));
}
inline int rounding()
{
    uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw & 0xc00;
}
#define DIVDC3_STATUS_DOUBLE "x"

#elif defined(__aarch64__)

inline uint64_t fpsr()
{
    uint64_t v;
    __asm__ volatile("mrs %0, fpsr" : "=r"(v));
    return v;
}
constexpr uint64_t kInexact = 0x10;  // IXC
inline bool inexact() { return fpsr() & kInexact; }
inline void clear_inexact() { __asm__ volatile("msr fpsr, %0" : : "r"(fpsr() & ~kInexact)); }
inline int rounding()
{
    uint64_t v;
    __asm__ volatile("mrs %0, fpcr" : "=r"(v));
    return static_cast<int>(v & 0xc00000);  // RMode
}
#define DIVDC3_STATUS_DOUBLE "w"

#elif defined(__powerpc64__)

// The FPSCR comes through a floating-point register; its low word is the
// 32-bit FPSCR. Clearing XX alone leaves FX (the summary) as it was, as
// glibc's feclearexcept does.
inline uint64_t fpscr()
{
    double v;
    __asm__ volatile("mffs %0" : "=d"(v));
    return __builtin_bit_cast(uint64_t, v);
}
inline bool inexact() { return fpscr() & 0x02000000; }  // XX, FPSCR bit 38
inline void clear_inexact() { __asm__ volatile("mtfsb0 6"); }
inline int rounding() { return static_cast<int>(fpscr() & 3); }  // RN
#define DIVDC3_STATUS_DOUBLE "d"

#elif defined(__s390x__)

// The FPC: the flags byte at bit 16 of the word; the data-exception code
// at bit 8 also counts as flags where its low two bits are zero (glibc
// reads and clears both so).
inline uint32_t fpc()
{
    uint32_t v;
    __asm__ volatile("efpc %0" : "=d"(v));
    return v;
}
constexpr uint32_t kInexact = 0x08;
inline bool inexact()
{
    const uint32_t v = fpc();
    return ((v >> 16) | ((v & 0x300) == 0 ? v >> 8 : 0)) & kInexact;
}
inline void clear_inexact()
{
    const uint32_t v = fpc();
    const uint32_t cleared = v & ~(kInexact << 16) & ~((v & 0x300) == 0 ? kInexact << 8 : 0);
    __asm__ volatile("sfpc %0" : : "d"(cleared));
}
inline int rounding() { return static_cast<int>(fpc() & 3); }
#define DIVDC3_STATUS_DOUBLE "f"

#elif defined(__riscv) && __riscv_xlen == 64 && defined(__riscv_flen)

inline bool inexact()
{
    unsigned long v;
    __asm__ volatile("frflags %0" : "=r"(v));
    return v & 1;  // NX
}
inline void clear_inexact() { __asm__ volatile("csrci fflags, 1"); }
inline int rounding()
{
    unsigned long v;
    __asm__ volatile("frrm %0" : "=r"(v));
    return static_cast<int>(v);
}
#define DIVDC3_STATUS_DOUBLE "f"

#else
#define DIVDC3_STATUS_LIBRARY 1
#endif
#endif

#if DIVDC3_STATUS_LIBRARY

inline bool inexact() { return fetestexcept(FE_INEXACT); }
inline void clear_inexact() { feclearexcept(FE_INEXACT); }
inline int rounding() { return fegetround(); }
#define DIVDC3_STATUS_DOUBLE "g"

#endif

// a, b, c and d made to depend on the value read, so that no operation on
// them is moved above the reading; they stay in the registers they are in.
inline void depend(bool read, double &a, double &b, double &c, double &d)
{
    __asm__ volatile(""
                     : "+" DIVDC3_STATUS_DOUBLE(a), "+" DIVDC3_STATUS_DOUBLE(b), "+" DIVDC3_STATUS_DOUBLE(c),
                       "+" DIVDC3_STATUS_DOUBLE(d)
                     : "r"(read));
}
#undef DIVDC3_STATUS_DOUBLE

} // namespace
} // namespace divdc3::status
