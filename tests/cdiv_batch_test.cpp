// SPDX-License-Identifier: BSL-1.0
// cdiv --batch, driven as a script would, gives per line exactly what a
// direct call gives: the same result patterns and the same flags.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <iterator>

#include <gtest/gtest.h>

#include "differential/generators.h"
#include "harness.h"

namespace {

// Keeps the operand sets in a vector, writes them one per line to a file, runs the program once
// over that file, and walks its output in step with the vector. The pairing is by position alone:
// output line n is held against input line n.
TEST(CdivBatch, RoundTripsAgainstDirectCalls)
{
    struct Line {
        generators::Operands o;
        harness::Mode mode;
        bool mode_written;
    };
    const auto &roundings = harness::kRoundings;
    const auto &precisions = harness::kPrecisions;
    const int n_precisions = static_cast<int>(std::size(precisions));

    std::vector<Line> lines;
    for (uint64_t i = 0; i < 3000; i++) {
        const int r = static_cast<int>(i % 4), p = static_cast<int>(i / 4 % n_precisions);
        // The stride of 331 spreads the first 1000 lines over the grid without wrapping: the last
        // index is 999 * 331 = 330669, below 24^4 = 331776.
        const generators::Operands o = i < 1000 ? generators::grid(i * 331) : generators::generated(7, i);
        // Every fifth line goes out without a mode. As 5 and 4 share no factor, these lines fall
        // on all four roundings in turn.
        lines.push_back({o, {roundings[r], precisions[p]}, i % 5 != 0});
    }

    const std::string input = testing::TempDir() + "cdiv_batch_input.txt";
    FILE *f = std::fopen(input.c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (const Line &l : lines) {
        std::fprintf(f, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64, l.o.a, l.o.b, l.o.c, l.o.d);
        if (l.mode_written)
            std::fprintf(f, " %s %d", harness::rounding_name(l.mode.rounding), l.mode.precision);
        std::fprintf(f, "\n");
    }
    // Closing flushes the buffered lines, which must be in the file before the shell opens it as
    // input.
    std::fclose(f);

    const std::string command = std::string(CDIV_PATH) + " --batch < " + input;
    FILE *out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    size_t n = 0;
    char buffer[128];
    while (std::fgets(buffer, sizeof buffer, out)) {
        ASSERT_LT(n, lines.size()) << "more output lines than input lines";
        const Line &l = lines[n];
        // A line without a mode runs under the defaults.
        const harness::Mode mode = l.mode_written ? l.mode : harness::Mode{};
        const harness::Result want = harness::divide_bits(l.o.a, l.o.b, l.o.c, l.o.d, mode);
        char expected[64];
        std::snprintf(expected, sizeof expected, "%016" PRIx64 " %016" PRIx64 " %02x\n", want.x, want.y, want.flags);
        ASSERT_EQ(std::string(buffer), expected) << "line " << n + 1;
        n++;
    }
    EXPECT_EQ(pclose(out), 0);
    // Catches output that stops early, which the loop alone would accept.
    EXPECT_EQ(n, lines.size());
}

} // namespace
