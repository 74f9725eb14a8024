// SPDX-License-Identifier: BSL-1.0
// Where the portable routine decides each of a class's operand sets: its
// fast path (src/fast/fast.h, and beyond its range src/fast/beyond.h), its
// second decider (src/fast/replay.h) or the exact format; and how many have
// an exact r,
// under the mode in force: the routine itself reads its flag and mode
// inline, so no call of the C library counts them. Built as the routine is.
#include <stddef.h>

#include "exits.h"
#include "fast/fast.h"
#include "fast/replay.h"
#include "fast/beyond.h"

ExitCounts bench_exits(const Operands *in, size_t n)
{
    namespace f = divdc3::fast;
    ExitCounts counts;
    for (size_t i = 0; i < n; i++) {
        const Operands &o = in[i];
        __complex__ double q;
        f::Exit exit = f::divide(o.a, o.b, o.c, o.d, q);
        const bool exact_r = exit == f::Exit::exact_ratio;
        counts.exact_ratio += exact_r;
        if (exact_r)
            exit = f::exactly(o.a, o.b, o.c, o.d, q);
        if (exit == f::Exit::decided) {
            counts.fast++;
            continue;
        }
        if (exit == f::Exit::out_of_range) {
            // beyond the range, as the entry takes it
            f::Scaled s;
            switch (f::beyond(o.a, o.b, o.c, o.d, s, q)) {
            case f::Exit::decided: counts.fast++; break;
            case f::Exit::undecided: (f::replayed(s, q) ? counts.second : counts.exact_format)++; break;
            default: counts.exact_format++; break;
            }
            continue;
        }
        namespace r = divdc3::replay;
        const f::Divisor v = f::ordered(o.c, o.d);
        // An exact r's replay decides where some operation is certainly
        // inexact or every one certainly exact, as the entry takes it.
        bool second;
        if (exact_r) {
            const r::Outcome got = r::divide<true>(o.a, o.b, v.large[0], v.small[0], v.by_d, q);
            second = got == r::Outcome::inexact || got == r::Outcome::exact;
        } else {
            second = r::divide(o.a, o.b, v.large[0], v.small[0], v.by_d, q) == r::Outcome::decided;
        }
        (second ? counts.second : counts.exact_format)++;
    }
    return counts;
}
