// SPDX-License-Identifier: BSL-1.0
// verify's reference: the exact model, under every rounding mode and every
// precision control that this build's routine honours.
#include <iterator>

#include "differential/check.h"
#include "harness.h"
#include "model/against.h"

namespace check {

const char kReference[] = "the exact model";
const unsigned kModes = std::size(harness::kRoundings) * std::size(harness::kPrecisions);
const char *const kModeNames = harness::kModesHonoured;

uint64_t all_modes(const generators::Operands &o, const char *origin)
{
    uint64_t bad = 0;
    for (const int rounding : harness::kRoundings)
        for (const int precision : harness::kPrecisions)
            bad += !model::agrees(o.a, o.b, o.c, o.d, {rounding, precision}, origin);
    return bad;
}

} // namespace check
