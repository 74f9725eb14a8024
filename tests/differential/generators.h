// SPDX-License-Identifier: BSL-1.0
// Operand sets for the differential check, each a pure function of its
// index and the seed, so that any case can be reproduced alone and any
// split of the indices among workers checks the same cases.
#pragma once

#include <cstdint>

namespace generators {

struct Operands {
    uint64_t a, b, c, d;
};

// Every 4-tuple of the special values: kGridSize^4 sets.
constexpr int kGridSize = 24;
constexpr uint64_t kGridSets = uint64_t{kGridSize} * kGridSize * kGridSize * kGridSize;
Operands grid(uint64_t index);

// The generated families, picked by index: random bits, exponent and
// significand patterns across the whole range, and families aimed at the
// arithmetic's hard spots.
Operands generated(uint64_t seed, uint64_t index);
const char *family_name(uint64_t seed, uint64_t index);

} // namespace generators
