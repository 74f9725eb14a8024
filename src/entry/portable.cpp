// SPDX-License-Identifier: BSL-1.0
// The portable entry where the processor has a fused multiply-add of its
// own: __divdc3 gives the x87's bits and flags in the processor's doubles.
// Three deciders, in this order: the fast path (fast/fast.h), which
// decides almost every quotient; the second decider (fast/replay.h), which
// replays the x87's roundings for what the fast path leaves; and the exact
// format (soft/exact.h), the x87's format in software, for what is left.
// Read from the end: __divdc3 comes last, each function below those it
// calls, the order the compiler was given when the code was measured
// (another order gives the exact format other code: fast/beyond.h comes
// after soft/exact.h for that reason).

#include "quotient.h"
#include "soft/extended.h"
#include "soft/status.h"
#include "fast/fast.h"
#include "fast/replay.h"
#include "soft/exact.h"
#include "fast/beyond.h"
#include "entry/entry.h"

using divdc3::Operands;

namespace {

// The exact format out of line, flattened as the entry is without a fast
// path: inlined into the fast path's own out-of-line part, the common
// path's operations were left as calls, a fifth more instructions.
__attribute__((noinline, flatten)) __complex__ double exact_format(double a, double b, double c, double d,
                                                                   unsigned raised, unsigned kept)
{
    return divdc3::exact::divide(a, b, c, d, raised, kept);
}

// The second decider, then the exact format, for an inexact r (the flags
// as the fast path left them) and for an exact one (before: the inexact
// flag as the caller left it). Out of line, so that the exact-r path's
// common exit keeps a frame with nothing to save.
__attribute__((noinline)) __complex__ double second_decider(double a, double b, double c, double d)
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

__attribute__((noinline)) __complex__ double second_decider_exact_ratio(double a, double b, double c, double d,
                                                                        bool before)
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

// What the fast path (fast/fast.h) did not decide. An undecided quotient with
// an inexact r has raised inexact (r itself), and in range that is all the
// x87 raises: the second decider (fast/replay.h) replays its roundings, and
// where a value is in doubt the exact format decides, with feraiseexcept,
// which costs more than the whole fast path, left out. An exact r is taken
// on by its own path, which needs the inexact flag as the caller left it:
// read here, inline (soft/status.h), before any inexact operation; the empty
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
        return second_decider(a, b, c, d);
    const bool before = st::inexact();
    st::depend(before, a, b, c, d);
    __complex__ double q;
    if (f::exactly(a, b, c, d, q) == f::Exit::decided)
        return q;
    return second_decider_exact_ratio(a, b, c, d, before);
}

// What beyond_range leaves undecided: the second decider on the scaled
// operands, else the exact format on the operands as they came. Whatever
// ran before the exact format raised inexact only where the x87 raises it
// too, so that the exact format, which raises what the x87 raises, is
// given nothing as raised.
__attribute__((noinline)) __complex__ double after_beyond(double a, double b, double c, double d, double sa,
                                                          double sb, double sc, double sd, int shift)
{
    __complex__ double q;
    if (divdc3::fast::replayed({sa, sb, sc, sd, shift}, q))
        return q;
    return exact_format(a, b, c, d, 0, 0);
}

// What the range test left (fast/beyond.h): zero parts and operands of any
// magnitude, decided there, else after_beyond or the exact format (given
// nothing as raised, as above), by tail calls, so that this keeps no frame
// (the scaled operands passed in registers, one by one).
__attribute__((noinline)) __complex__ double beyond_range(double a, double b, double c, double d)
{
    namespace f = divdc3::fast;
    f::Scaled s;
    __complex__ double q;
    const f::Exit exit = f::beyond(a, b, c, d, s, q);
    if (__builtin_expect(exit == f::Exit::decided, 1))
        return q;
    if (exit == f::Exit::undecided)
        return after_beyond(a, b, c, d, s.a, s.b, s.c, s.d, s.shift);
    return exact_format(a, b, c, d, 0, 0);
}

} // namespace

DIVDC3_ENTRY quotient(double a, double b, double c, double d) __asm__("__divdc3");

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
        return beyond_range(a, b, c, d);
    return after_fast_path(a, b, c, d, exit);
}
