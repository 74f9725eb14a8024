// SPDX-License-Identifier: BSL-1.0
// verify's reference for cdiv --explain: the trace of a division, which runs
// the routine's own algorithm over the recording arithmetic, must end in
// the routine's bits and flags, under every mode the build honours.
#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "differential/check.h"
#include "harness.h"
#include "trace.h"

namespace check {

const char kReference[] = "the trace of cdiv --explain";
const unsigned kModes = std::size(harness::kRoundings) * std::size(harness::kPrecisions);
const char *const kModeNames = harness::kModesHonoured;

uint64_t all_modes(const generators::Operands &o, const char *origin)
{
    uint64_t bad = 0;
    for (const int rounding : harness::kRoundings)
        for (const int precision : harness::kPrecisions) {
            const harness::Mode m{rounding, precision};
            const trace::Trace t = trace::divide(o.a, o.b, o.c, o.d, m);
            const harness::Result direct = harness::divide_bits(o.a, o.b, o.c, o.d, m);
            if (t.x == direct.x && t.y == direct.y && t.flags == direct.flags)
                continue;
            bad++;
            std::printf("mismatch: %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %s/%d trace %016" PRIx64
                        " %016" PRIx64 " [%s] routine %016" PRIx64 " %016" PRIx64 " [%s] (%s)\n",
                        o.a, o.b, o.c, o.d, harness::rounding_name(rounding), precision, t.x, t.y,
                        harness::flag_names(t.flags).c_str(), direct.x, direct.y,
                        harness::flag_names(direct.flags).c_str(), origin);
        }
    return bad;
}

} // namespace check
