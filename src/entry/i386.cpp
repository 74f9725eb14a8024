// SPDX-License-Identifier: BSL-1.0
// The i386 entry: __divdc3 computes the quotient (quotient.h) in the x87's
// extended format.

#include "entry/entry.h"
#include "quotient.h"

using divdc3::Operands;

// On i386 four doubles passed by value lie on the stack exactly as one
// struct of four doubles does, so the operands are taken as that struct
// and stay where the caller wrote them.
//
// Two entries run the one quotient: the baseline one for every i686, which
// loads each double whole, and one for processors with SSE2, which joins
// each double's halves first (x87/arithmetic.h). In the default object __divdc3 is
// an indirect function whose resolver, run once when the program is
// loaded, picks one of them by CPUID; the common path of either pays for
// no choice but the jump of the call's PLT slot. Only a loader that
// applies R_386_IRELATIVE runs that resolver (glibc's, in every kind of
// link; musl's does not), so a plain object is built as well for each
// entry, DIVDC3_PLAIN_ENTRY naming its arithmetic: there __divdc3 is that
// entry itself, the same instructions.
#if !defined(DIVDC3_PLAIN_ENTRY)
DIVDC3_ENTRY quotient(Operands o) __asm__("__divdc3") __attribute__((ifunc("divdc3_resolve")));
#endif

namespace {

// The division again, with the recovery; it runs only where x is NaN. It
// is the entries' own convention, so that their common paths enter it by
// a jump with the caller's operands and result pointer still in place,
// and keep no frame of their own for a call. The second division does
// the same operations on the same operands under the same modes: the same
// values, and no flag that the first had not raised already. (Those of
// the SSE2 entry are whole in their slots by then.)
__attribute__((noipa, cold, used)) __complex__ double recovering(Operands o) __asm__("divdc3_recovering");

__complex__ double recovering(Operands o)
{
    divdc3::X87 f;
    __complex__ double q;
    divdc3::quotient(f, o, q);
    return q;
}

// An entry's body, in the arithmetic whose load reads the operands. A
// macro, not a function: the quotient is then stored straight through the
// result pointer, where an inlined function's returned value took a
// detour through a temporary.
#if defined(__OPTIMIZE__)
// gcc makes no sibling call to a function that returns a struct in
// memory, so the jump is written out. The stack pointer is put back where
// the call left it, found from the operands' address; the clobbers leave
// the x87 stack empty for the callee. Nothing else is put back: the jump
// is right only because the entry saves no register and keeps no frame
// pointer (-fomit-frame-pointer among the routine's options;
// tests/object_test.sh checks the object).
#define DIVDC3_RECOVER(o)                                                                              \
    __asm__ volatile("lea -8(%0), %%esp\n\tjmp divdc3_recovering"                                    \
                     :                                                                               \
                     : "r"(&o)                                                                       \
                     : "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");          \
    __builtin_unreachable()
#else
// Unoptimised code keeps a frame: an ordinary call.
#define DIVDC3_RECOVER(o) return recovering(o)
#endif
#define DIVDC3_DIVIDE(Arithmetic, o)                                                                   \
    Arithmetic f;                                                                                    \
    __complex__ double q;                                                                            \
    if (__builtin_expect(divdc3::quotient(f, o, q, divdc3::Deferring{}), 1))                         \
        return q;                                                                                    \
    DIVDC3_RECOVER(o)

#if !defined(DIVDC3_PLAIN_ENTRY)

// The entries: local symbols, each starting a 64-byte block.
#define DIVDC3_I386_ENTRY __attribute__((aligned(64), used, noinline)) __complex__ double
DIVDC3_I386_ENTRY baseline(Operands o) __asm__("divdc3_x87");
DIVDC3_I386_ENTRY joined(Operands o) __asm__("divdc3_sse2");

__complex__ double baseline(Operands o) { DIVDC3_DIVIDE(divdc3::X87, o); }
__complex__ double joined(Operands o) { DIVDC3_DIVIDE(divdc3::X87Joined, o); }

using Entry = __complex__ double(Operands);

} // namespace

// glibc's, which no other C library defines. The resolver names it, and
// never calls it, so that a link against another C library fails ("in
// function divdc3_resolve: undefined reference to gnu_get_libc_version"):
// musl applies no IRELATIVE, and a static program's call would run the
// resolver as the routine, returning garbage with nothing said.
extern "C" const char *gnu_get_libc_version() noexcept;

namespace {

// CPUID's leaf 1 says in bit 26 of edx whether SSE2 is there; every i686
// has the leaf. The resolver runs before the program's own code, in a
// static program before the C library is set up: it calls nothing.
__attribute__((used)) Entry *resolve() __asm__("divdc3_resolve");
Entry *resolve()
{
    __asm__ volatile("" : : "r"(&gnu_get_libc_version));
    uint32_t eax = 1, ebx, ecx = 0, edx;
    __asm__("cpuid" : "+a"(eax), "=b"(ebx), "+c"(ecx), "=d"(edx));
    return edx & (uint32_t{1} << 26) ? joined : baseline;
}

#endif

} // namespace

#if defined(DIVDC3_PLAIN_ENTRY)
DIVDC3_X87_ENTRY quotient(Operands o) __asm__("__divdc3");
__complex__ double quotient(Operands o) { DIVDC3_DIVIDE(divdc3::DIVDC3_PLAIN_ENTRY, o); }
#endif
