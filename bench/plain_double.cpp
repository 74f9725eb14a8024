// SPDX-License-Identifier: BSL-1.0
// What users write when they divide in plain double precision: built for
// SSE2 so that every operation rounds to double, range included.
#include "plain_double.h"

#include <cmath>

Parts naive_double(double a, double b, double c, double d)
{
    const double den = c * c + d * d;
    return {(a * c + b * d) / den, (b * c - a * d) / den};
}

Parts smith_double(double a, double b, double c, double d)
{
    if (std::fabs(d) > std::fabs(c)) {
        const double r = c / d, den = c * r + d;
        return {(a * r + b) / den, (b * r - a) / den};
    }
    const double r = d / c, den = d * r + c;
    return {(b * r + a) / den, (b - a * r) / den};
}
