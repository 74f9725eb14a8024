// SPDX-License-Identifier: BSL-1.0
// What verify checks each operand set against, and under which modes: one
// implementation per reference, linked into its own verify program.
#pragma once

#include <cstdint>

#include "differential/generators.h"

namespace check {

extern const char kReference[];   // what the routine is held against
extern const unsigned kModes;     // modes per operand set
extern const char *const kModeNames;  // which, in words

// Checks one operand set under every mode; prints each mismatch as a line
// that reproduces it, and returns how many there were.
uint64_t all_modes(const generators::Operands &o, const char *origin);

} // namespace check
