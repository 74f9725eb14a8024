// SPDX-License-Identifier: BSL-1.0
// The routine runs under the caller's floating-point environment and leaves
// it as it found it: control word, raised flags and x87 stack depth.
#include <cfenv>
#include <cstring>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The control word, the x87 stack's depth and tags, and the raised flags
// of every unit (on x86_64 some are SSE's). Without an x87 the
// floating-point control register stands for the control word (with the
// flags, where the same register holds them), and the stack is not there.
struct X87State {
    unsigned control, top, tags, flags;
};

X87State x87_state()
{
    fenv_t env;
    fegetenv(&env);
    const unsigned flags = static_cast<unsigned>(fetestexcept(FE_ALL_EXCEPT));
#if HARNESS_X87
    return {env.__control_word & 0xffffu, (env.__status_word >> 11) & 7u, env.__tags & 0xffffu, flags};
#elif defined(__aarch64__)
    return {env.__fpcr, 0, 0, flags};
#elif defined(__s390x__)
    // The whole FPC: trap masks, flags, data-exception code and rounding mode.
    return {env.__fpc, 0, 0, flags};
#elif defined(__powerpc64__)
    // The FPSCR, which glibc keeps in the low word of a double's bits.
    uint64_t fpscr;
    static_assert(sizeof env == sizeof fpscr);
    std::memcpy(&fpscr, &env, sizeof fpscr);
    return {static_cast<unsigned>(fpscr), 0, 0, flags};
#elif defined(__mips__)
    return {env.__fp_control_register, 0, 0, flags};
#elif defined(__arm__)
    // The VFP's FPSCR (glibc's armel reads it where there is one).
    return {env.__cw, 0, 0, flags};
#elif defined(__riscv)
    return {env, 0, 0, flags};
#else
    return {static_cast<unsigned>(fegetround()), 0, 0, flags};
#endif
}

struct Operands {
    const char *path;
    uint64_t a, b, c, d;
};

const Operands paths[] = {
    {"divide by d", 0x3ff0000000000000, 0x4000000000000000, 0x4008000000000000, 0x4010000000000000},
    {"divide by c", 0x4010000000000000, 0x4008000000000000, 0x4000000000000000, 0x3ff0000000000000},
    {"overflow at the store", 0x7fefffffffffffff, 0, 0x3fe0000000000000, 0},
    {"NaN beside a number", 0x7ff0000000000000, 0, 0x3ff0000000000000, 0},
    {"nonzero over zero", 0x3ff0000000000000, 0x3ff0000000000000, 0, 0},
    {"infinite over finite", 0x7ff0000000000000, 0x7ff8000000000000, 0x3ff0000000000000, 0x3ff0000000000000},
    {"finite over infinite", 0x3ff0000000000000, 0x3ff0000000000000, 0x7ff0000000000000, 0xfff0000000000000},
    {"no special pairing", 0x7ff8000000000000, 0x7ff8000000000000, 0, 0},
    {"signalling NaN", 0x7ff0000000000001, 0x3ff0000000000000, 0x3ff0000000000000, 0},
};

// What the routine and every test rely on of the platform: the rounding
// mode that fesetround sets is the one fegetround reads, and the flags that
// feraiseexcept raises are the ones fetestexcept sees. An emulator or a
// processor that keeps neither (qemu-mips64el's default CPU model, armel
// hardware without a VFP) makes every result under another mode, and every
// flag, meaningless: say so here, whatever the other tests say.
TEST(Environment, PlatformKeepsTheRoundingModeAndTheFlags)
{
    const int saved = fegetround();
    for (const int rounding : harness::kRoundings) {
        const int set = fesetround(rounding);
        const int now = fegetround();
        EXPECT_TRUE(set == 0 && now == rounding)
            << "fesetround(" << harness::rounding_name(rounding) << ") returned " << set << " and fegetround() then "
            << "reads " << harness::rounding_name(now) << ": this platform or emulator keeps no rounding mode, so no "
            << "result under another mode can be checked here";
    }
    fesetround(saved);
    for (const int flag : {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW, FE_UNDERFLOW, FE_INEXACT}) {
        feclearexcept(FE_ALL_EXCEPT);
        const int raised = feraiseexcept(flag);
        const int seen = fetestexcept(FE_ALL_EXCEPT);
        feclearexcept(FE_ALL_EXCEPT);
        const int left = fetestexcept(FE_ALL_EXCEPT);
        // C lets overflow and underflow bring inexact along (glibc's do on
        // Arm, by arithmetic that raises them); the routine's never come
        // without it anyway, as on the x87.
        const int also = flag == FE_OVERFLOW || flag == FE_UNDERFLOW ? FE_INEXACT : 0;
        EXPECT_TRUE(raised == 0 && (seen & flag) && !(seen & ~(flag | also)) && left == 0)
            << "feraiseexcept(" << harness::flag_names(harness::canonical_flags(flag)) << ") returned " << raised
            << " and fetestexcept() then sees " << harness::flag_names(harness::canonical_flags(seen))
            << ", after feclearexcept " << harness::flag_names(harness::canonical_flags(left))
            << ": this platform or emulator does not keep the status flags as raised, so no flag the routine raises "
            << "can be checked here";
    }
}

TEST(Environment, ControlWordFlagsAndStackAreTheCallers)
{
    for (const int rounding : harness::kRoundings)
        for (const int precision : {24, 53, 64})
            for (const Operands &o : paths) {
                SCOPED_TRACE(testing::Message() << o.path << ", " << harness::rounding_name(rounding) << "/"
                                                << precision);
                X87State before{}, after{};
                {
                    const harness::ScopedMode scope({rounding, precision});
                    feraiseexcept(harness::kFlags);
                    before = x87_state();
                    harness::call(o.a, o.b, o.c, o.d);
                    after = x87_state();
                }
                EXPECT_EQ(after.control, before.control);
                EXPECT_EQ(after.flags, static_cast<unsigned>(harness::kFlags)) << "a raised flag was cleared";
                EXPECT_EQ(after.top, before.top) << "x87 stack depth changed";
                EXPECT_EQ(after.tags, before.tags) << "x87 registers left in use";
            }
}

// A quotient is the same whether or not the flags were already raised, and
// repeated calls agree: nothing carries over from one call to the next.
TEST(Environment, NoStateBetweenCalls)
{
    for (const Operands &o : paths) {
        SCOPED_TRACE(o.path);
        const harness::Result first = harness::divide_bits(o.a, o.b, o.c, o.d);
        feraiseexcept(harness::kFlags);
        const harness::Pair again = harness::call(o.a, o.b, o.c, o.d);
        EXPECT_EQ(again.x, first.x);
        EXPECT_EQ(again.y, first.y);
        EXPECT_EQ(harness::divide_bits(o.a, o.b, o.c, o.d), first);
    }
}

} // namespace
