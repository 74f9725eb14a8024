// SPDX-License-Identifier: BSL-1.0
// Calls the routine with operands given as exact bit patterns, under a chosen
// rounding mode and x87 precision control, and reports the result's bits and
// the status flags that the call raised.
#pragma once

#include <cfenv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#define HARNESS_X87 1
#include <fpu_control.h>
#endif

#include "divdc3.h"

namespace harness {

constexpr int kFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;

// The flags in one order on every processor, the x87 status word's: what
// the tests, the model and cdiv's batch mask speak in.
constexpr int kInvalid = 0x01, kDivideByZero = 0x04, kOverflow = 0x08, kUnderflow = 0x10, kInexact = 0x20;

inline int canonical_flags(int fe)
{
    return (fe & FE_INVALID ? kInvalid : 0) | (fe & FE_DIVBYZERO ? kDivideByZero : 0) |
           (fe & FE_OVERFLOW ? kOverflow : 0) | (fe & FE_UNDERFLOW ? kUnderflow : 0) |
           (fe & FE_INEXACT ? kInexact : 0);
}

constexpr int kRoundings[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

// The precision controls under which results differ: the x87 routine
// rounds each operation to the caller's; the portable routine always
// rounds to 64 bits, whatever an x87 beside it is set to.
#if DIVDC3_SOFT
constexpr int kPrecisions[] = {64};
constexpr const char *kModesHonoured = "4 rounding modes";
#else
constexpr int kPrecisions[] = {24, 53, 64};
constexpr const char *kModesHonoured = "4 rounding modes, 3 precision controls";
#endif

struct Result {
    uint64_t x, y;
    int flags;
    bool operator==(const Result &) const = default;
};

struct Mode {
    int rounding = FE_TONEAREST;
    int precision = 64;  // significand bits of the x87 precision control
};

// Whether this build's routine gives the mode's own results (see kPrecisions).
inline bool honours(Mode m)
{
    for (const int p : kPrecisions)
        if (p == m.precision)
            return true;
    return false;
}

inline const char *rounding_name(int rounding)
{
    switch (rounding) {
    case FE_TONEAREST: return "nearest";
    case FE_DOWNWARD: return "down";
    case FE_UPWARD: return "up";
    case FE_TOWARDZERO: return "zero";
    }
    return "?";
}

#if HARNESS_X87
inline int precision_of(fpu_control_t cw)
{
    switch (cw & _FPU_EXTENDED) {
    case _FPU_SINGLE: return 24;
    case _FPU_DOUBLE: return 53;
    case _FPU_EXTENDED: return 64;
    }
    return 0;  // the reserved setting
}
#endif

// Sets the rounding mode and, where there is an x87, its precision control
// for its lifetime, then puts back the whole control word (and the SSE
// rounding that fesetround sets). Some platforms refuse a mode, or accept
// it and keep another (armel without a VFP, qemu-mips64el's default CPU
// model: nearest alone): refusal() says so, from fesetround's answer and
// the mode read back after setting it.
class ModeSetting {
public:
    explicit ModeSetting(Mode m) : saved_round_(fegetround())
    {
#if HARNESS_X87
        _FPU_GETCW(saved_cw_);
        fpu_control_t cw = saved_cw_ & ~_FPU_EXTENDED;
        cw |= m.precision == 24 ? _FPU_SINGLE : m.precision == 53 ? _FPU_DOUBLE : _FPU_EXTENDED;
        _FPU_SETCW(cw);
        fpu_control_t now;
        _FPU_GETCW(now);
        if (precision_of(now) != m.precision)
            refusal_ = "precision " + std::to_string(m.precision) +
                       " is not kept here: the x87 control word reads back precision " +
                       std::to_string(precision_of(now));
#endif
        const int set = fesetround(m.rounding);
        const int now_round = fegetround();
        if (refusal_.empty() && (set != 0 || now_round != m.rounding))
            refusal_ = std::string("rounding ") + rounding_name(m.rounding) + " is not kept here: fesetround " +
                       (set != 0 ? "refused it" : "accepted it") + " and the mode reads back as " +
                       rounding_name(now_round) + kept_roundings();
    }
    ~ModeSetting()
    {
        fesetround(saved_round_);
#if HARNESS_X87
        _FPU_SETCW(saved_cw_);
#endif
    }
    ModeSetting(const ModeSetting &) = delete;
    ModeSetting &operator=(const ModeSetting &) = delete;

    // Empty where the mode is in force.
    const std::string &refusal() const { return refusal_; }

private:
    // ", this platform keeps nearest alone" and the like: each mode tried
    // and read back. Runs only once a mode has been refused.
    std::string kept_roundings() const
    {
        std::string kept;
        int count = 0;
        for (const int r : kRoundings) {
            if (fesetround(r) != 0 || fegetround() != r)
                continue;
            kept += std::string(count++ ? ", " : "") + rounding_name(r);
        }
        fesetround(saved_round_);
        if (count == 0)
            return "";
        return "; this platform keeps " + kept + (count == 1 ? " alone" : "");
    }

    int saved_round_;
    std::string refusal_;
#if HARNESS_X87
    fpu_control_t saved_cw_;
#endif
};

// The mode guard of the tests and tools: a mode that the platform does not
// keep makes every result under it another mode's, so the program stops,
// loudly, instead of going on as if it held.
class ScopedMode : public ModeSetting {
public:
    explicit ScopedMode(Mode m) : ModeSetting(m)
    {
        if (!refusal().empty()) {
            std::fprintf(stderr, "harness: %s: no result under this mode can be checked here\n", refusal().c_str());
            std::abort();
        }
    }
};

// Why the platform cannot divide under m, or an empty string where it can;
// the mode is put back as it was.
inline std::string refusal(Mode m) { return ModeSetting(m).refusal(); }

inline double to_double(uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline uint64_t to_bits(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

struct Pair {
    uint64_t x, y;
};

// The operands must reach the routine untouched: on i386 a double passed
// through an x87 register loses its signalling bit (and raises invalid)
// before the call. Four uint64_t occupy the same 32 bytes of stack, and a
// pair of them comes back through the same hidden pointer, so the call goes
// through a pointer of that type. Elsewhere doubles travel in SSE or other
// floating-point registers, which move bits unchanged. Flags are left as
// the call leaves them.
using Routine = __complex__ double (*)(double, double, double, double);

inline Pair call(Routine routine, uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
#if defined(__i386__)
    using Raw = Pair (*)(uint64_t, uint64_t, uint64_t, uint64_t);
    const Raw raw = reinterpret_cast<Raw>(reinterpret_cast<void *>(routine));
    return raw(a, b, c, d);
#else
    const __complex__ double q = routine(to_double(a), to_double(b), to_double(c), to_double(d));
    return {to_bits(__real__ q), to_bits(__imag__ q)};
#endif
}

inline Pair call(uint64_t a, uint64_t b, uint64_t c, uint64_t d) { return call(&__divdc3, a, b, c, d); }

// The result and the flags that this one call raised.
inline Result divide_bits(Routine routine, uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    feclearexcept(FE_ALL_EXCEPT);
    const Pair q = call(routine, a, b, c, d);
    const int flags = canonical_flags(fetestexcept(FE_ALL_EXCEPT));
    return {q.x, q.y, flags};
}

inline Result divide_bits(uint64_t a, uint64_t b, uint64_t c, uint64_t d)
{
    return divide_bits(&__divdc3, a, b, c, d);
}

inline Result divide_bits(uint64_t a, uint64_t b, uint64_t c, uint64_t d, Mode m)
{
    const ScopedMode scope(m);
    return divide_bits(a, b, c, d);
}

inline std::string hex(uint64_t v)
{
    char s[20];
    std::snprintf(s, sizeof s, "%016" PRIx64, v);
    return s;
}

inline std::string flag_names(int flags, const char *separator = " ")
{
    std::string s;
    const struct {
        int bit;
        const char *name;
    } names[] = {{kInvalid, "invalid"},     {kDivideByZero, "divide-by-zero"},
                 {kOverflow, "overflow"},   {kUnderflow, "underflow"},
                 {kInexact, "inexact"}};
    for (const auto &n : names) {
        if (!(flags & n.bit))
            continue;
        if (!s.empty())
            s += separator;
        s += n.name;
    }
    return s.empty() ? "none" : s;
}

} // namespace harness
