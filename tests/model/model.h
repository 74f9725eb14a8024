// SPDX-License-Identifier: BSL-1.0
// An exact model of the quotient: the same sequence of IEEE operations,
// each computed exactly (MPFR) and rounded explicitly to the precision
// control's width with the extended exponent range, under the rounding mode;
// the final stores to double done by hand, subnormals and overflow included.
// NaNs and the five status flags are modelled bit for bit as the x87 makes
// them with exceptions masked. Nothing here runs on the x87.
#pragma once

#include <cstdint>

namespace model {

enum Rounding { nearest, down, up, toward_zero };

// Flag bits, the same as the x87 status word's and <fenv.h>'s on x86.
constexpr int invalid = 0x01, divide_by_zero = 0x04, overflow = 0x08, underflow = 0x10,
              inexact = 0x20;

struct Mode {
    Rounding rounding = nearest;
    int precision = 64;  // 24, 53 or 64 significand bits
};

struct Result {
    uint64_t x, y;  // the result parts as double bit patterns
    int flags;
    bool operator==(const Result &) const = default;
};

// (a + ib) / (c + id) from the operands' bit patterns.
Result divide(uint64_t a, uint64_t b, uint64_t c, uint64_t d, Mode mode);

// An extended-format value: a zero, a finite nonzero number sig * 2^exp
// (sig < 2^64), an infinity, or a NaN whose 64-bit significand (explicit
// integer bit, quiet bit below it) is sig.
struct Ext {
    enum Kind { zero, finite, infinite, nan } kind;
    bool negative;
    uint64_t sig;
    int exp;
};

// The operations the quotient is made of, exposed for the model's own tests.
class Fpu {
public:
    explicit Fpu(Mode m) : mode_(m) {}
    Ext load(uint64_t bits);      // FLD of a double
    uint64_t store(const Ext &v); // FST to a double
    Ext add(const Ext &x, const Ext &y);
    Ext sub(const Ext &x, const Ext &y);
    Ext mul(const Ext &x, const Ext &y);
    Ext div(const Ext &x, const Ext &y);
    int flags() const { return flags_; }

private:
    Ext nan_operand(const Ext &x, const Ext &y) const;
    Ext invalid_operation();
    Ext round(const void *exact, bool negative);
    Mode mode_;
    int flags_ = 0;
};

} // namespace model
