// SPDX-License-Identifier: BSL-1.0
// libFuzzer target: the routine against the exact model on arbitrary
// operand bits and modes. Coverage comes from the model, whose branches
// follow the special cases of the arithmetic; the routine is the delivered
// object itself, uninstrumented.
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "model/against.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 33)
        return 0;
    // Little end first whatever the host, so that a corpus means the same
    // operands on every machine.
    uint64_t op[4] = {};
    for (int i = 0; i < 32; i++)
        op[i / 8] |= uint64_t{data[i]} << (8 * (i % 8));
    const harness::Mode mode{harness::kRoundings[data[32] & 3],
                             harness::kPrecisions[(data[32] >> 2) % std::size(harness::kPrecisions)]};
    if (!model::agrees(op[0], op[1], op[2], op[3], mode, "fuzz"))
        std::abort();
    return 0;
}
