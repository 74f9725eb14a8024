// SPDX-License-Identifier: BSL-1.0
// verify's reference: the exact model, under every rounding mode and every
// precision control that this build's routine honours; built with
// CHECK_WIDE_PRECISIONS, at 53 and 64 bits alone, for a run under
// qemu-i386, whose x87 rounds as the hardware's at those two only.
#include <iterator>

#include "differential/check.h"
#include "harness.h"
#include "model/against.h"

namespace check {

#if defined(CHECK_WIDE_PRECISIONS)
constexpr int kPrecisions[] = {53, 64};
const char *const kModeNames = "4 rounding modes, precision controls 53 and 64";
#else
constexpr auto &kPrecisions = harness::kPrecisions;
const char *const kModeNames = harness::kModesHonoured;
#endif

const char kReference[] = "the exact model";
const unsigned kModes = std::size(harness::kRoundings) * std::size(kPrecisions);

uint64_t all_modes(const generators::Operands &o, const char *origin)
{
    uint64_t bad = 0;
    for (const int rounding : harness::kRoundings)
        for (const int precision : kPrecisions)
            bad += !model::agrees(o.a, o.b, o.c, o.d, {rounding, precision}, origin);
    return bad;
}

} // namespace check
