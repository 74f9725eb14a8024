// SPDX-License-Identifier: BSL-1.0
// The routine against the model on one operand set and mode: the shared
// step of the differential check and the fuzz target.
#pragma once

#include <cfenv>
#include <cinttypes>
#include <cstdio>

#include "harness.h"
#include "model/model.h"

namespace model {

inline Mode from_harness(harness::Mode m)
{
    const Rounding r = m.rounding == FE_DOWNWARD     ? down
                       : m.rounding == FE_UPWARD     ? up
                       : m.rounding == FE_TOWARDZERO ? toward_zero
                                                     : nearest;
    return {r, m.precision};
}

// Compares bits and flags; a mismatch is printed as one line that
// reproduces it, `origin` saying where the operands came from.
inline bool agrees(uint64_t a, uint64_t b, uint64_t c, uint64_t d, harness::Mode mode, const char *origin)
{
    const harness::Result got = harness::divide_bits(a, b, c, d, mode);
    const Result want = divide(a, b, c, d, from_harness(mode));
    if (got.x == want.x && got.y == want.y && got.flags == want.flags)
        return true;
    std::printf("mismatch: %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %s/%d got %016" PRIx64
                " %016" PRIx64 " [%s] expected %016" PRIx64 " %016" PRIx64 " [%s] (%s)\n",
                a, b, c, d, harness::rounding_name(mode.rounding), mode.precision, got.x, got.y,
                harness::flag_names(got.flags).c_str(), want.x, want.y, harness::flag_names(want.flags).c_str(),
                origin);
    std::fflush(stdout);
    return false;
}

} // namespace model
