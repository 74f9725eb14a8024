// SPDX-License-Identifier: BSL-1.0
// The entry point: __divdc3 computes the quotient (quotient.h) in the x87's
// extended format, or, where the processor has none, in the same format in
// software (extended.h), which gives the same bits and flags everywhere.

#include "quotient.h"

#if DIVDC3_SOFT
#include <fenv.h>

#include "extended.h"
#include "status.h"
// The fast path needs a fused multiply-add that is the processor's own.
#if defined(__FP_FAST_FMA)
#define DIVDC3_FAST 1
#include "fast.h"
#include "replay.h"
#else
#define DIVDC3_FAST 0
#endif
#elif !defined(__i386__) && !defined(__x86_64__)
#error "no x87 here: build with the software extended type (DIVDC3_SOFT)"
#endif

using divdc3::Operands;

// g++ predeclares __divdc3 and will not let a declaration of that name
// change its visibility; the asm label names the symbol without the clash.
// The declaration callers see is include/divdc3.h.
#define DIVDC3_ENTRY extern "C" __attribute__((visibility("hidden"))) __complex__ double
// The x87 entries start a 64-byte block: the common path then meets the
// processor's fetch blocks at the same points in every program that links
// it, the points the benchmark measures (bench/place.sh), wherever the
// link puts the object. At 16 bytes, the offset a link chose moved the
// cost of the same instructions by up to a third on one core.
#define DIVDC3_X87_ENTRY DIVDC3_ENTRY __attribute__((aligned(64)))

#if DIVDC3_SOFT

namespace {

int fenv_flags(unsigned flags)
{
    namespace s = divdc3::soft;
    return (flags & s::invalid ? FE_INVALID : 0) | (flags & s::divide_by_zero ? FE_DIVBYZERO : 0) |
           (flags & s::overflow ? FE_OVERFLOW : 0) | (flags & s::underflow ? FE_UNDERFLOW : 0) |
           (flags & s::inexact ? FE_INEXACT : 0);
}

// The quotient on the common path (extended.h) under the mode M, or false
// where it cannot finish.
template <divdc3::soft::Rounding M>
__attribute__((always_inline)) inline bool common_path(const Operands &o, __complex__ double &q, unsigned &flags)
{
    divdc3::soft::Common<M> common;
    divdc3::quotient(common, o, q);
    flags = common.flags();
    return !common.left;
}

// The quotient in the whole format, and its flags. Out of line, so that
// the entry's frame and saved registers are those of the common path; the
// operands come by value, so that the common path need not store them.
__attribute__((noinline)) unsigned in_whole_format(divdc3::soft::Rounding mode, double a, double b, double c,
                                                   double d, __complex__ double &q)
{
    const Operands o{a, b, c, d};
    divdc3::soft::Env env(mode, 64);
    divdc3::quotient(env, o, q);
    return env.flags;
}

// The quotient in the exact format: the caller's rounding mode is read
// once; the flags that the arithmetic gathered are raised together at the
// end, as the hardware would have raised them one by one, but for those
// raised already, by the caller or by the processor for this call. Of
// those, what the caller had not raised (kept) and the arithmetic does not
// raise is cleared again: only inexact, raised by the fast path's
// evaluation of an exact r. Four normal operands take the common path
// first, compiled once for each mode; what it cannot finish, and every
// other operand, takes the whole format. Nothing of the first attempt is
// kept when it is left: it raised no flag outside the evaluation and
// stored nothing that stays. Flattened: the common path's evaluation stays
// in registers only if all of it is inlined here.
__attribute__((flatten, always_inline)) inline __complex__ double in_exact_format(double a, double b, double c,
                                                                                 double d, unsigned raised,
                                                                                 unsigned kept)
{
    namespace s = divdc3::soft;
    using s::Rounding;
    const Operands o{a, b, c, d};
    const Rounding mode = s::rounding_from(divdc3::status::rounding());
    __complex__ double q;
    unsigned flags = 0;
    bool done = false;
    if (__builtin_expect(s::is_normal(s::bits_of(a)) & s::is_normal(s::bits_of(b)) & s::is_normal(s::bits_of(c)) &
                             s::is_normal(s::bits_of(d)),
                         1)) {
        switch (mode) {
        case Rounding::nearest: done = common_path<Rounding::nearest>(o, q, flags); break;
        case Rounding::down: done = common_path<Rounding::down>(o, q, flags); break;
        case Rounding::up: done = common_path<Rounding::up>(o, q, flags); break;
        case Rounding::toward_zero: done = common_path<Rounding::toward_zero>(o, q, flags); break;
        }
    }
    if (__builtin_expect(!done, 0))
        flags = in_whole_format(mode, a, b, c, d, q);
    if (flags & ~raised)
        feraiseexcept(fenv_flags(flags & ~raised));
    if (raised & ~kept & ~flags & s::inexact)
        divdc3::status::clear_inexact();
    return q;
}

#if DIVDC3_FAST

// The exact format out of line, flattened as the entry is without a fast
// path: inlined into the fast path's own out-of-line part, the common
// path's operations were left as calls, a fifth more instructions.
__attribute__((noinline, flatten)) __complex__ double exact_format(double a, double b, double c, double d,
                                                                   unsigned raised, unsigned kept)
{
    return in_exact_format(a, b, c, d, raised, kept);
}

// The second decider, then the exact format, for an inexact r (the flags
// as the fast path left them) and for an exact one (before: the inexact
// flag as the caller left it). Out of line, so that the exact-r path's
// common exit keeps a frame with nothing to save.
__attribute__((noinline)) __complex__ double replayed(double a, double b, double c, double d)
{
    namespace f = divdc3::fast;
    constexpr unsigned inexact = divdc3::soft::inexact;
    const f::Divisor v = f::ordered(c, d);
    __complex__ double q;
    if (__builtin_expect(divdc3::replay::divide(a, b, v.large[0], v.small[0], v.by_d, q) ==
                             divdc3::replay::Outcome::decided,
                         1))
        return q;
    return exact_format(a, b, c, d, inexact, inexact);
}

__attribute__((noinline)) __complex__ double replayed_exact_ratio(double a, double b, double c, double d, bool before)
{
    namespace f = divdc3::fast;
    namespace st = divdc3::status;
    using divdc3::replay::Outcome;
    constexpr unsigned inexact = divdc3::soft::inexact;
    const f::Divisor v = f::ordered(c, d);
    __complex__ double q;
    switch (divdc3::replay::divide<true>(a, b, v.large[0], v.small[0], v.by_d, q)) {
    case Outcome::inexact: return q;
    case Outcome::exact:
        if (!before)
            st::clear_inexact();
        return q;
    default: break;
    }
    return exact_format(a, b, c, d, before || st::inexact() ? inexact : 0, before ? inexact : 0);
}

// What the fast path (fast.h) did not decide. An undecided quotient with
// an inexact r has raised inexact (r itself), and in range that is all the
// x87 raises: the second decider (replay.h) replays its roundings, and
// where a value is in doubt the exact format decides, with feraiseexcept,
// which costs more than the whole fast path, left out. An exact r is taken
// on by its own path, which needs the inexact flag as the caller left it:
// read here, inline (status.h), before any inexact operation; the empty
// asm makes the evaluation's operands depend on the reading, so that no
// operation of it is moved above it. What that path leaves, the replay
// decides where some x87 operation is certainly inexact (the x87 then
// raises inexact, as the evaluation did) or where every one is certainly
// exact (the x87 raises nothing: inexact is put back as the caller left
// it). Anything else goes on with the flag read again: what the
// evaluation raised, the exact format leaves raised where the x87 raises
// it too, and clears where the caller had not raised it and the x87 does
// not. (Operands out of range go to the exact format at once: nothing has
// run.)
__attribute__((noinline)) __complex__ double after_fast_path(double a, double b, double c, double d,
                                                             divdc3::fast::Exit exit)
{
    namespace f = divdc3::fast;
    namespace st = divdc3::status;
    if (exit != f::Exit::exact_ratio)
        return replayed(a, b, c, d);
    const bool before = st::inexact();
    st::depend(before, a, b, c, d);
    __complex__ double q;
    if (f::exactly(a, b, c, d, q) == f::Exit::decided)
        return q;
    return replayed_exact_ratio(a, b, c, d, before);
}

#endif

} // namespace

DIVDC3_ENTRY quotient(double a, double b, double c, double d) __asm__("__divdc3");

#if DIVDC3_FAST

// Where a fused multiply-add is the processor's own, the fast path first:
// no call, no reading of the mode, the flags raised by its own operations.
// Its entry starts a 64-byte block, as the x87 entries do.
__attribute__((aligned(64))) __complex__ double quotient(double a, double b, double c, double d)
{
    __complex__ double q;
    const divdc3::fast::Exit exit = divdc3::fast::divide(a, b, c, d, q);
    if (__builtin_expect(exit == divdc3::fast::Exit::decided, 1))
        return q;
    if (exit == divdc3::fast::Exit::out_of_range)
        return exact_format(a, b, c, d, 0, 0);
    return after_fast_path(a, b, c, d, exit);
}

#else

__attribute__((flatten)) __complex__ double quotient(double a, double b, double c, double d)
{
    return in_exact_format(a, b, c, d, 0, 0);
}

#endif

#elif defined(__i386__)

// On i386 four doubles passed by value lie on the stack exactly as one
// struct of four doubles does, so the operands are taken as that struct
// and stay where the caller wrote them.
//
// Two entries run the one quotient: the baseline one for every i686, which
// loads each double whole, and one for processors with SSE2, which joins
// each double's halves first (x87.h). In the default object __divdc3 is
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

#else

// Elsewhere they arrive in registers and are gathered into one; a NaN x is
// deferred as on i386.
namespace {

__attribute__((noipa, cold)) __complex__ double recovering(double a, double b, double c, double d)
{
    const Operands o{a, b, c, d};
    divdc3::X87 f;
    __complex__ double q;
    divdc3::quotient(f, o, q);
    return q;
}

} // namespace

DIVDC3_X87_ENTRY quotient(double a, double b, double c, double d) __asm__("__divdc3");

__complex__ double quotient(double a, double b, double c, double d)
{
    const Operands o{a, b, c, d};
    divdc3::X87 f;
    __complex__ double q;
    if (!divdc3::quotient(f, o, q, divdc3::Deferring{}))
        return recovering(a, b, c, d);
    return q;
}

#endif
