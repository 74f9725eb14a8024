// SPDX-License-Identifier: BSL-1.0
// Many threads calling at once, each under its own rounding mode and
// precision control (the floating-point environment is per thread), get
// exactly what one thread gets alone.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "differential/generators.h"
#include "harness.h"

namespace {

constexpr uint64_t kSeed = 20261222;
constexpr uint64_t kSets = 20000;

std::vector<harness::Result> run(harness::Mode mode)
{
    const harness::ScopedMode scope(mode);
    std::vector<harness::Result> out;
    out.reserve(kSets);
    for (uint64_t i = 0; i < kSets; i++) {
        const generators::Operands o = generators::generated(kSeed, i);
        out.push_back(harness::divide_bits(o.a, o.b, o.c, o.d));
    }
    return out;
}

TEST(Concurrency, ThreadsAgreeWithOneThread)
{
    std::vector<harness::Mode> modes;
    for (const int rounding : harness::kRoundings)
        for (const int precision : harness::kPrecisions)
            modes.push_back({rounding, precision});

    std::vector<std::vector<harness::Result>> alone;
    for (const harness::Mode &m : modes)
        alone.push_back(run(m));

    // Two threads per mode, all started together.
    std::vector<std::vector<harness::Result>> together(2 * modes.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < together.size(); t++)
        threads.emplace_back([&, t] { together[t] = run(modes[t % modes.size()]); });
    for (std::thread &t : threads)
        t.join();

    for (size_t t = 0; t < together.size(); t++) {
        const size_t m = t % modes.size();
        SCOPED_TRACE(testing::Message() << harness::rounding_name(modes[m].rounding) << "/" << modes[m].precision);
        for (uint64_t i = 0; i < kSets; i++)
            ASSERT_EQ(together[t][i], alone[m][i]) << "operand set " << i;
    }
}

} // namespace
