// SPDX-License-Identifier: BSL-1.0
// An arithmetic that records what it does: the routine's own algorithm text
// (quotient.h), evaluated over it, leaves the list of its operations with
// each one's exact extended result and the flags that it alone raised. The
// values are those of the routine's own arithmetic: the x87's long double
// where there is one, the software Extended of the portable build elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

namespace trace {

// An extended value as the x87 holds it: sign and exponent, significand.
struct Pattern {
    uint16_t sign_exponent = 0;
    uint64_t significand = 0;
};

struct Step {
    enum Kind { load, operation, test, sign, store } kind;
    std::string text;     // what was computed, written with the operands' names
    std::string name;     // the name the algorithm gives the result, if any
    Pattern value;        // the extended result of a load, an operation or a sign
    std::string decimal;  // the same in decimal, 21 digits: enough to tell any two apart
    bool truth = false;   // the outcome of a test
    uint64_t bits = 0;    // the double a store wrote
    int flags = 0;        // what this step alone raised (harness::kInvalid, ...)
};

// One traced division: its steps, its result and all the flags it raised.
struct Trace {
    std::vector<Step> steps;
    uint64_t x = 0, y = 0;
    int flags = 0;
};

// The quotient of the operands' bit patterns under the mode, traced.
Trace divide(uint64_t a, uint64_t b, uint64_t c, uint64_t d, harness::Mode mode);

} // namespace trace
