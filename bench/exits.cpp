// SPDX-License-Identifier: BSL-1.0
// The shares of a class's operand sets that the portable routine's fast
// path (src/fast/fast.h) and its second decider (src/fast/replay.h) hand to the
// exact format, and that have an exact r,
// under the mode in force: the routine itself reads its flag and mode
// inline, so no call of the C library counts them. Built as the routine is.
#include <stddef.h>

#include "fast/fast.h"
#include "loops.h"
#include "fast/replay.h"

void bench_exits(const Operands *in, size_t n, size_t &exact_format, size_t &exact_ratio)
{
    namespace f = divdc3::fast;
    exact_format = exact_ratio = 0;
    for (size_t i = 0; i < n; i++) {
        const Operands &o = in[i];
        __complex__ double q;
        f::Exit exit = f::divide(o.a, o.b, o.c, o.d, q);
        const bool exact_r = exit == f::Exit::exact_ratio;
        exact_ratio += exact_r;
        if (exact_r)
            exit = f::exactly(o.a, o.b, o.c, o.d, q);
        if (exit == f::Exit::decided || exit == f::Exit::out_of_range) {
            exact_format += exit == f::Exit::out_of_range;
            continue;
        }
        namespace r = divdc3::replay;
        const f::Divisor v = f::ordered(o.c, o.d);
        if (exact_r)
            exact_format += r::divide<true>(o.a, o.b, v.large[0], v.small[0], v.by_d, q) != r::Outcome::inexact;
        else
            exact_format += r::divide(o.a, o.b, v.large[0], v.small[0], v.by_d, q) != r::Outcome::decided;
    }
}
