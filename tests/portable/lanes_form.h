// SPDX-License-Identifier: BSL-1.0
// The fast path (src/fast/fast.h) and its second decider
// (src/fast/replay.h) built twice, for lanes_test.cpp: as the routine is,
// with the target's vector forms of the lanes (vector_form), and with the
// scalar forms, one fused multiply-add a lane (scalar_form: lanes_form.cpp
// built with src/fast/scalar/lanes_forms.h). Each call is opaque, so that
// the caller's mode and flags around it hold for all of it.
#pragma once

#include <cstdint>

struct Evaluated {
    uint64_t hi[2], lo[2], bound[2];  // each lane's bit patterns
};

#define DIVDC3_LANES_FORM_DECLARATIONS                                                   \
    int divide(double a, double b, double c, double d, uint64_t q[2]);  /* the exit */  \
    int exactly(double a, double b, double c, double d, uint64_t q[2]); /* in range */  \
    Evaluated evaluate(double a, double b, double c, double d);         /* in range */ \
    int replay(double a, double b, double c, double d, bool exact_r, uint64_t q[2]); /* in range */

namespace vector_form {
DIVDC3_LANES_FORM_DECLARATIONS
}
namespace scalar_form {
DIVDC3_LANES_FORM_DECLARATIONS
}
