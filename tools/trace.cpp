// SPDX-License-Identifier: BSL-1.0
// The recording arithmetic (trace.h). Built with the routine's own exact
// options: on the x87 every step is a real x87 operation under the caller's
// rounding mode and precision control, its flags read around it alone.
#include "trace.h"

#include <cfenv>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include <mpfr.h>

#include "quotient.h"
#if DIVDC3_SOFT
#include "soft/extended.h"
#endif

namespace trace {
namespace {

#if DIVDC3_SOFT
using Inner = divdc3::soft::Extended;
#else
using Inner = long double;
#endif

class Recorder;

// A value of the traced arithmetic: the inner value, the step that made it,
// and how to write it as an operand.
struct Value {
    Inner v{};
    Recorder *rec = nullptr;
    size_t step = 0;
    std::string text;
    int precedence = 3;  // 3 a name or a number, 2 a product or quotient, 1 a sum or difference

    explicit operator double() const;  // the store to double
};

Pattern pattern(const Inner &v);
std::string decimal(const Inner &v);

class Recorder {
public:
    Recorder(const divdc3::Operands &o, harness::Mode mode);
    // The arithmetic's load of a double: one of the operands by its name, or
    // a constant by its value.
    Value load(const double &v);
    Value record(std::string text, int precedence, Inner (*op)(const Inner &, const Inner &), const Inner &x,
                 const Inner &y);
    Value from_double(Step::Kind kind, std::string text, const double &v);
    bool test(std::string text, bool truth);
    double store(const Value &v);
    void name(size_t step, const char *name) { trace.steps[step].name = name; }
    std::string name_of(const double &v) const;

    Trace trace;

private:
    Value push(Step::Kind kind, std::string text, int precedence, const Inner &r, int flags);
    const divdc3::Operands &operands_;
#if DIVDC3_SOFT
    divdc3::soft::Env env_;
#endif
};

// One operation of the inner arithmetic. On the x87, volatile operands and
// result keep it between the reads of the flags around it, where the
// compiler may not move it.
template <class Op> Inner apply(const Inner &x, const Inner &y)
{
#if DIVDC3_SOFT
    return Op{}(x, y);
#else
    const volatile long double vx = x, vy = y;
    const volatile long double r = Op{}(static_cast<long double>(vx), static_cast<long double>(vy));
    return r;
#endif
}

// A double as written in an expression: the shortest decimal.
std::string number(double v)
{
    if (std::isinf(v))
        return std::signbit(v) ? "-inf" : "inf";
    char s[32];
    const auto end = std::to_chars(s, s + sizeof s, v).ptr;
    return std::string(s, end);
}

Value binary(const Value &x, const char *symbol, const Value &y, int precedence,
             Inner (*op)(const Inner &, const Inner &))
{
    // The right operand of - and / keeps its parentheses at equal precedence.
    const bool right_binds = *symbol == '-' || *symbol == '/';
    const std::string left = x.precedence < precedence ? "(" + x.text + ")" : x.text;
    const std::string right =
        y.precedence < precedence || (right_binds && y.precedence == precedence) ? "(" + y.text + ")" : y.text;
    return x.rec->record(left + " " + symbol + " " + right, precedence, op, x.v, y.v);
}

Recorder::Recorder(const divdc3::Operands &o, harness::Mode mode)
    : operands_(o)
#if DIVDC3_SOFT
      ,
      env_{divdc3::soft::rounding_from(mode.rounding), mode.precision}
#endif
{
    (void)mode;  // on the x87 the mode is the caller's, set around the evaluation
}

std::string Recorder::name_of(const double &v) const
{
    if (&v == &operands_.a) return "a";
    if (&v == &operands_.b) return "b";
    if (&v == &operands_.c) return "c";
    if (&v == &operands_.d) return "d";
    return number(v);
}

Value Recorder::push(Step::Kind kind, std::string text, int precedence, const Inner &r, int flags)
{
    trace.steps.push_back({kind, text, "", pattern(r), decimal(r), false, 0, flags});
    trace.flags |= flags;
    return {r, this, trace.steps.size() - 1, std::move(text), precedence};
}

Value Recorder::record(std::string text, int precedence, Inner (*op)(const Inner &, const Inner &), const Inner &x,
                       const Inner &y)
{
#if DIVDC3_SOFT
    env_.flags = 0;
    const Inner r = op(x, y);
    const int flags = static_cast<int>(env_.flags);
#else
    feclearexcept(FE_ALL_EXCEPT);
    const Inner r = op(x, y);
    const int flags = harness::canonical_flags(fetestexcept(FE_ALL_EXCEPT));
#endif
    return push(Step::operation, std::move(text), precedence, r, flags);
}

Value Recorder::from_double(Step::Kind kind, std::string text, const double &v)
{
#if DIVDC3_SOFT
    env_.flags = 0;
    const Inner r = env_.load(v);
    const int flags = static_cast<int>(env_.flags);
#else
    // The bits reach memory by integer moves, and the one FLD reads them
    // there: a double passed through an x87 register on the way would have
    // been quieted, and raised invalid, before the flags were cleared.
    union Slot {
        uint64_t bits;
        double value;
    };
    volatile Slot slot;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    slot.bits = bits;
    feclearexcept(FE_ALL_EXCEPT);
    const volatile long double vr = slot.value;  // FLD: a signalling NaN raises invalid
    const int flags = harness::canonical_flags(fetestexcept(FE_ALL_EXCEPT));
    const Inner r = vr;
#endif
    return push(kind, std::move(text), 3, r, flags);
}

Value Recorder::load(const double &v)
{
    // The operands are loaded from where the caller passed them, the
    // constants from the routine's own code; either way the value is exact.
    return from_double(Step::load, name_of(v), v);
}

bool Recorder::test(std::string text, bool truth)
{
    trace.steps.push_back({Step::test, std::move(text), "", {}, "", truth, 0, 0});
    return truth;
}

double Recorder::store(const Value &v)
{
#if DIVDC3_SOFT
    env_.flags = 0;
    const double d = static_cast<double>(v.v);
    const int flags = static_cast<int>(env_.flags);
#else
    const volatile long double vx = v.v;
    feclearexcept(FE_ALL_EXCEPT);
    const volatile double vd = vx;  // FST: the one rounding to double
    const int flags = harness::canonical_flags(fetestexcept(FE_ALL_EXCEPT));
    const double d = vd;
#endif
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    trace.steps.push_back({Step::store, v.text, "", pattern(v.v), decimal(v.v), false, bits, flags});
    trace.flags |= flags;
    return d;
}

Value::operator double() const { return rec->store(*this); }

Value operator+(const Value &x, const Value &y) { return binary(x, "+", y, 1, apply<std::plus<>>); }
Value operator-(const Value &x, const Value &y) { return binary(x, "-", y, 1, apply<std::minus<>>); }
Value operator*(const Value &x, const Value &y) { return binary(x, "*", y, 2, apply<std::multiplies<>>); }
Value operator/(const Value &x, const Value &y) { return binary(x, "/", y, 2, apply<std::divides<>>); }

// The comparisons are quiet, as the routine's are.
bool operator==(const Value &x, const Value &y) { return x.rec->test(x.text + " == " + y.text, x.v == y.v); }
bool is_nan(const Value &v)
{
#if DIVDC3_SOFT
    const bool nan = divdc3::soft::is_nan(v.v);
#else
    const bool nan = divdc3::is_nan(v.v);
#endif
    return v.rec->test(v.text + " is NaN", nan);
}

Value widen(const Value &kin, const double &v) { return kin.rec->load(v); }

void note(const Value &v, const char *name)
{
    v.rec->name(v.step, name);
    // Later steps write it by its name.
    const_cast<Value &>(v).text = name;
    const_cast<Value &>(v).precedence = 3;
}

Value signed_as(const Value &kin, const char *name, double magnitude, const double &source)
{
    Recorder &r = *kin.rec;
    const double signed_magnitude = std::copysign(magnitude, source);
    Value v = r.from_double(Step::sign, "copysign(" + number(magnitude) + ", " + r.name_of(source) + ")",
                            signed_magnitude);
    note(v, name);
    return v;
}

} // namespace

Trace divide(uint64_t a, uint64_t b, uint64_t c, uint64_t d, harness::Mode mode)
{
    // The operands' bits go straight into memory: a signalling NaN must not
    // pass through an x87 register on the way.
    divdc3::Operands o;
    std::memcpy(&o.a, &a, sizeof a);
    std::memcpy(&o.b, &b, sizeof b);
    std::memcpy(&o.c, &c, sizeof c);
    std::memcpy(&o.d, &d, sizeof d);
    const harness::ScopedMode scope(mode);
    Recorder rec(o, mode);
    __complex__ double q;
    divdc3::quotient(rec, o, q);
    uint64_t parts[2];
    std::memcpy(parts, &q, sizeof parts);
    rec.trace.x = parts[0];
    rec.trace.y = parts[1];
    return std::move(rec.trace);
}

namespace {

Pattern pattern(const Inner &v)
{
#if DIVDC3_SOFT
    using divdc3::soft::Extended;
    const uint16_t sign = v.negative ? 0x8000 : 0;
    switch (v.kind) {
    case Extended::zero: return {sign, 0};
    case Extended::infinite: return {static_cast<uint16_t>(sign | 0x7fff), uint64_t{1} << 63};
    case Extended::nan: return {static_cast<uint16_t>(sign | 0x7fff), v.sig};
    case Extended::finite: break;
    }
    return {static_cast<uint16_t>(sign | (v.exp + 16383)), v.sig};
#else
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof bytes);
    Pattern p;
    std::memcpy(&p.significand, bytes, 8);
    std::memcpy(&p.sign_exponent, bytes + 8, 2);
    return p;
#endif
}

std::string decimal(const Inner &v)
{
    const Pattern p = pattern(v);
    const bool negative = p.sign_exponent >> 15;
    if ((p.sign_exponent & 0x7fff) == 0x7fff)
        return std::string(negative ? "-" : "") + (p.significand << 1 ? "nan" : "inf");
    const int exponent = (p.sign_exponent & 0x7fff) - 16383 - 63;
    char s[48];
#if LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP >= 16384
    // Exact in long double: the x87 format itself, or on the portable
    // build's processors a wider one (the 113-bit quad).
    const long double value = std::ldexp(static_cast<long double>(p.significand), exponent);
    std::snprintf(s, sizeof s, "%.21Lg", negative ? -value : value);
#else
    // long double is narrower here (double on 32-bit Arm and MIPS, a pair
    // of doubles with double's range on ppc64el): MPFR holds the value
    // exactly, and rounds its decimal under the current mode, as printf
    // does.
    mpfr_t value;
    mpfr_init2(value, 64);
    mpfr_set_uj_2exp(value, p.significand, exponent, MPFR_RNDN);
    if (negative)
        mpfr_neg(value, value, MPFR_RNDN);
    const int mode = fegetround();
    const mpfr_rnd_t rnd = mode == FE_DOWNWARD ? MPFR_RNDD
                           : mode == FE_UPWARD ? MPFR_RNDU
                           : mode == FE_TOWARDZERO ? MPFR_RNDZ
                                                   : MPFR_RNDN;
    mpfr_snprintf(s, sizeof s, "%.21R*g", rnd, value);
    mpfr_clear(value);
#endif
    return s;
}

} // namespace
} // namespace trace
