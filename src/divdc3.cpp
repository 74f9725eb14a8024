// Complex division (a + ib) / (c + id) by Smith's method, with the infinite
// and zero quotients of IEC 60559 complex arithmetic put back where the
// formulas give NaN in both parts.
//
// Every intermediate is an x87 extended value (long double). Its exponent
// range holds a numerator up to twice DBL_MAX and a product below the
// smallest subnormal, so only the two stores to double meet double's range.
// The caller's rounding mode and precision control govern every operation;
// nothing here reads or changes them, nor the status flags.

#include <math.h>
#include <stdint.h>
#include <string.h>

namespace {

// The operands as the caller passed them, left in memory: the recovery
// stage reads them from there, so that the common path need not hold them
// in registers past their last use.
struct Operands {
    double a, b, c, d;
};

// The halves of a double as the integer unit reads them, little end first.
inline uint32_t low(const double &v)
{
    uint32_t w;
    memcpy(&w, &v, sizeof w);
    return w;
}
inline uint32_t high(const double &v)
{
    uint32_t w;
    memcpy(&w, reinterpret_cast<const char *>(&v) + sizeof w, sizeof w);
    return w;
}

// Self-comparison is quiet: a quiet NaN raises no invalid flag.
inline bool is_nan(long double v) { return v != v; }
// v - v is NaN for an infinity or a NaN; for an infinity it raises invalid.
inline bool is_finite(long double v) { return !is_nan(v - v); }
inline bool is_infinite(long double v) { return !is_nan(v) && is_nan(v - v); }

// Runs only when both parts are NaN. Out of line and cold, so that the
// copysign calls and the PIC register they need stay off the common path;
// noipa keeps the standard calling convention, under which the caller
// reloads its result pointer after the call instead of holding it in a
// callee-saved register that the common path would have to save.
__attribute__((noipa, cold)) __complex__ double
recover(const Operands &o, long double x, long double y)
{
    // Exact: every double is an extended value. A signalling NaN among the
    // operands raised invalid when the quotient first loaded it.
    const long double a = o.a, b = o.b, c = o.c, d = o.d;
    if (c == 0 && d == 0 && (!is_nan(a) || !is_nan(b))) {
        // Nonzero over zero. The infinity's sign is c's alone.
        const long double s = copysign(HUGE_VAL, o.c);
        x = a * s;
        y = s * b;
    } else if ((is_infinite(a) || is_infinite(b)) && is_finite(c) && is_finite(d)) {
        // Infinite over finite. ap and bp are a' and b': the unit or zero
        // that keeps each part's sign, a NaN's sign bit included.
        const long double ap = copysign(is_infinite(a) ? 1.0 : 0.0, o.a);
        const long double bp = copysign(is_infinite(b) ? 1.0 : 0.0, o.b);
        x = HUGE_VALL * (ap * c + bp * d);
        y = HUGE_VALL * (bp * c - ap * d);
    } else if ((is_infinite(c) || is_infinite(d)) && is_finite(a) && is_finite(b)) {
        // Finite over infinite: two zeros, each with the sign of its sum.
        const long double cp = copysign(is_infinite(c) ? 1.0 : 0.0, o.c);
        const long double dp = copysign(is_infinite(d) ? 1.0 : 0.0, o.d);
        x = 0.0L * (a * cp + b * dp);
        y = 0.0L * (b * cp - a * dp);
    }
    __complex__ double q;
    __real__ q = x;
    __imag__ q = y;
    return q;
}

} // namespace

// g++ predeclares __divdc3 and will not let a declaration of that name
// change its visibility; the asm label names the symbol without the clash.
// The declaration callers see is include/divdc3.h.
//
// On i386 four doubles passed by value lie on the stack exactly as one
// struct of four doubles does, so the operands are taken as that struct
// and stay where the caller wrote them. Elsewhere they arrive in registers
// and are gathered into one.
#if defined(__i386__)
extern "C" __attribute__((visibility("hidden"))) __complex__ double quotient(Operands o) __asm__("__divdc3");

__complex__ double quotient(Operands o)
{
#else
extern "C" __attribute__((visibility("hidden"))) __complex__ double
quotient(double a_in, double b_in, double c_in, double d_in) __asm__("__divdc3");

__complex__ double quotient(double a_in, double b_in, double c_in, double d_in)
{
    const Operands o{a_in, b_in, c_in, d_in};
#endif
    // |d| > |c|, decided by the integer unit on the bit patterns: with the
    // sign cleared, their order is the order of the magnitudes. It raises no
    // flag and waits for no x87 load, so a mispredicted branch is found out
    // early, even when the caller pushed each double as two halves that an
    // 8-byte load must wait for. Ties divide by c. A NaN pattern lies above
    // every number's, so a NaN d may divide by d; nobody can tell, because
    // r is then NaN, every later operation has a NaN operand, and either
    // branch gives each part the same NaN: the winner among the operands'.
    const uint32_t c_high = high(o.c) & 0x7fffffff, d_high = high(o.d) & 0x7fffffff;
    const long double a = o.a, b = o.b, c = o.c, d = o.d;
    long double r, den, x, y;
    if (d_high > c_high || (d_high == c_high && low(o.d) > low(o.c))) {
        r = c / d;
        den = c * r + d;
        x = (a * r + b) / den;
        y = (b * r - a) / den;
    } else {
        r = d / c;
        den = d * r + c;
        x = (b * r + a) / den;
        y = (b - a * r) / den;
    }
    if (is_nan(x) && is_nan(y))
        return recover(o, x, y);
    // One rounding to double per part, at the store.
    __complex__ double q;
    __real__ q = x;
    __imag__ q = y;
    return q;
}
