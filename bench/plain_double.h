// SPDX-License-Identifier: BSL-1.0
#pragma once

// x is the quotient's real part, y its imaginary part.
struct Parts {
    double x, y;
};

Parts naive_double(double a, double b, double c, double d);
Parts smith_double(double a, double b, double c, double d);
