// SPDX-License-Identifier: BSL-1.0
// The fast path's two lanes (src/fast/lanes.h): the target's vector forms
// against the same evaluation with one scalar fused multiply-add a lane
// (lanes_form.h). Under each rounding mode, over operands that take every
// exit, the two must give the same bits of each lane's value, low part and
// bound, the same exits and quotients, and the same flags.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <random>

#include "harness.h"
#include "lanes_form.h"

namespace {

// A call's exit and quotient, and the flags it alone raised.
struct Outcome {
    int exit;
    uint64_t q[2];
    int flags;
    bool operator==(const Outcome &o) const { return exit == o.exit && q[0] == o.q[0] && q[1] == o.q[1] && flags == o.flags; }
};

template <typename Call> Outcome flagged(Call call)
{
    Outcome o{};
    feclearexcept(FE_ALL_EXCEPT);
    o.exit = call(o.q);
    o.flags = harness::canonical_flags(fetestexcept(FE_ALL_EXCEPT));
    return o;
}

double in_range(std::mt19937_64 &g, int low = -64, int high = 63)
{
    const int e = static_cast<int>(g() % (high - low + 1)) + low;
    return std::ldexp(1 + static_cast<double>(g() >> 12) * 0x1p-52, e) * (g() & 1 ? -1 : 1);
}

// Operands of one of five kinds by i: random over the range (and, one in
// twenty, a little beyond it), a numerator cancelling, an exact r (equal
// magnitudes or a power of two apart), and exact quotients of small
// integers.
void operands(std::mt19937_64 &g, int i, double &a, double &b, double &c, double &d)
{
    a = in_range(g), b = in_range(g), c = in_range(g), d = in_range(g);
    switch (i % 5) {
    case 0:
        if (i % 20 == 0)
            d = in_range(g, -80, 79);
        break;
    case 1:
        c = std::copysign(std::fabs(d) * (1 + static_cast<double>(g() >> 12) * 0x1p-52), c);
        b = -a * c / d + std::ldexp(static_cast<double>(static_cast<int>(g() % 9) - 4), std::ilogb(b) - 52);
        break;
    case 2: d = std::copysign(std::fabs(c), d); break;
    case 3: d = std::ldexp(c, static_cast<int>(g() % 9) - 4); break;
    case 4: {  // (x + iy)(c + id) / (c + id), small integers over 8
        const auto small = [&g] { return static_cast<double>(static_cast<int>(g() % 129) - 64); };
        c = small(), d = small();
        const double x = small() / 8, y = small() / 8;
        a = x * c - y * d, b = x * d + y * c;
        break;
    }
    }
}

bool in_fast_range(double v) { return std::isfinite(v) && v != 0 && std::ilogb(v) >= -64 && std::ilogb(v) <= 63; }

TEST(Lanes, VectorFormsAgreeWithScalarFormsBitForBit)
{
    std::mt19937_64 g(2912);
    int exits[5] = {}, exact_exits[5] = {}, replayed[2][4] = {}, mismatches = 0;
    for (int i = 0; i < 40000 && mismatches < 10; i++) {
        double a, b, c, d;
        operands(g, i, a, b, c, d);
        const bool in_range = in_fast_range(a) && in_fast_range(b) && in_fast_range(c) && in_fast_range(d);
        for (const int rounding : harness::kRoundings) {
            const harness::ScopedMode scope({rounding, 64});
            const auto report = [&](const char *what) {
                mismatches++;
                ADD_FAILURE() << what << " differ, " << harness::rounding_name(rounding) << std::hexfloat << ": (" << a
                              << ", " << b << ") / (" << c << ", " << d << ")";
            };
            const Outcome vd = flagged([&](uint64_t *q) { return vector_form::divide(a, b, c, d, q); });
            const Outcome sd = flagged([&](uint64_t *q) { return scalar_form::divide(a, b, c, d, q); });
            if (!(vd == sd))
                report("divide's exits, quotients or flags");
            exits[vd.exit]++;
            if (!in_range)
                continue;
            const Outcome ve = flagged([&](uint64_t *q) { return vector_form::exactly(a, b, c, d, q); });
            const Outcome se = flagged([&](uint64_t *q) { return scalar_form::exactly(a, b, c, d, q); });
            if (!(ve == se))
                report("exactly's exits, quotients or flags");
            exact_exits[ve.exit]++;
            const Evaluated v = vector_form::evaluate(a, b, c, d), s = scalar_form::evaluate(a, b, c, d);
            for (int lane = 0; lane < 2; lane++)
                if (v.hi[lane] != s.hi[lane] || v.lo[lane] != s.lo[lane] || v.bound[lane] != s.bound[lane])
                    report(lane ? "y's lane values" : "x's lane values");
            // the second decider, where the routine calls it
            if (vd.exit == 2 || vd.exit == 3) {
                const bool exact_r = vd.exit == 2;
                const Outcome vr = flagged([&](uint64_t *q) { return vector_form::replay(a, b, c, d, exact_r, q); });
                const Outcome sr = flagged([&](uint64_t *q) { return scalar_form::replay(a, b, c, d, exact_r, q); });
                if (!(vr == sr))
                    report("the second decider's outcomes, quotients or flags");
                replayed[exact_r][vr.exit]++;
            }
        }
    }
    // Every exit taken, many times (fast/fast.h's Exit: decided, out_of_range,
    // exact_ratio, undecided; exactly's decided, undecided, maybe_exact).
    std::printf("divide: %d decided, %d out of range, %d exact r, %d undecided; exactly: %d decided, %d undecided, "
                "%d maybe exact\n",
                exits[0], exits[1], exits[2], exits[3], exact_exits[0], exact_exits[3], exact_exits[4]);
    for (const int e : {0, 1, 2, 3})
        EXPECT_GT(exits[e], 1000) << "divide's exit " << e;
    for (const int e : {0, 3, 4})
        EXPECT_GT(exact_exits[e], 1000) << "exactly's exit " << e;
    // The second decider's (fast/replay.h's Outcome: in doubt, decided; with an
    // exact r in doubt, decided, inexact, exact).
    std::printf("second decider: r inexact %d in doubt, %d decided; exact r %d in doubt, %d unsure, %d inexact, "
                "%d exact\n",
                replayed[0][0], replayed[0][1], replayed[1][0], replayed[1][1], replayed[1][2], replayed[1][3]);
    EXPECT_GT(replayed[0][1], 1000);
    for (const int o : {2, 3})
        EXPECT_GT(replayed[1][o], 1000) << "the second decider's outcome " << o << " with an exact r";
}

} // namespace
