// SPDX-License-Identifier: BSL-1.0
// The x87's own extended format: long double, its arithmetic the
// hardware's, under the caller's rounding mode and precision control.
#pragma once

namespace divdc3 {

// Loads double operands as the evaluation's values: exact, and a
// signalling NaN raises invalid on the way in, as FLD does.
struct X87 {
    long double load(double v) const { return v; }
};

// Self-comparison is quiet: a quiet NaN raises no invalid flag.
inline bool is_nan(long double v) { return v != v; }
inline long double widen(long double, double v) { return v; }

} // namespace divdc3
