// SPDX-License-Identifier: BSL-1.0
// verify's reference for the portable routine: the x87 routine, linked into
// the same program. Under each rounding mode:
// - the portable object gives the x87's 64-bit results and flags under every
//   x87 precision control, which it must ignore, and so it does for the same
//   operands moved into its fast path's range;
// - its arithmetic, set to 53 and 24 bits, gives what the x87 gives under
//   that precision control.
#include <cinttypes>
#include <cstdio>

#include "differential/check.h"
#include "soft/extended.h"
#include "harness.h"
#include "quotient.h"

// The delivered portable object, its symbol renamed so that it can stand
// beside the x87 one, which keeps the name __divdc3.
extern "C" __complex__ double divdc3_portable(double, double, double, double);

namespace check {

const char kReference[] = "the x87 routine";
const unsigned kModes = 12;
const char *const kModeNames = "4 rounding modes, 3 precision controls";

namespace {

// The quotient in the software arithmetic at the given width.
harness::Result at_width(const generators::Operands &o, harness::Mode m)
{
    const divdc3::Operands in{harness::to_double(o.a), harness::to_double(o.b), harness::to_double(o.c),
                              harness::to_double(o.d)};
    divdc3::soft::Env env{divdc3::soft::rounding_from(m.rounding), m.precision};
    __complex__ double q;
    divdc3::quotient(env, in, q);
    return {harness::to_bits(__real__ q), harness::to_bits(__imag__ q), static_cast<int>(env.flags)};
}

bool same(const generators::Operands &o, harness::Mode m, const char *what, const harness::Result &got,
          const harness::Result &want, const char *origin)
{
    if (got == want)
        return true;
    std::printf("mismatch: %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %s/%d %s %016" PRIx64
                " %016" PRIx64 " [%s] x87 %016" PRIx64 " %016" PRIx64 " [%s] (%s)\n",
                o.a, o.b, o.c, o.d, harness::rounding_name(m.rounding), m.precision, what, got.x, got.y,
                harness::flag_names(got.flags).c_str(), want.x, want.y, harness::flag_names(want.flags).c_str(),
                origin);
    std::fflush(stdout);
    return false;
}

} // namespace

// The same set with each operand's exponent moved into the fast path's
// range, 2^-64 to 2^64 (src/fast/fast.h), sign and significand kept: nearly
// every generated set has an operand outside it. Equal parts stay equal,
// so the families' divisors of equal magnitudes and z/z keep their shape.
generators::Operands in_fast_range(const generators::Operands &o)
{
    constexpr uint64_t exponent = uint64_t{0x7ff} << 52, lowest = 1023 - 64;
    const auto moved = [](uint64_t v) { return (v & ~exponent) | (lowest + ((v >> 52 & 0x7ff) % 128)) << 52; };
    return {moved(o.a), moved(o.b), moved(o.c), moved(o.d)};
}

uint64_t all_modes(const generators::Operands &o, const char *origin)
{
    uint64_t bad = 0;
    const generators::Operands r = in_fast_range(o);
    for (const int rounding : harness::kRoundings) {
        const harness::Mode m{rounding, 64};
        const harness::Result x87 = harness::divide_bits(r.a, r.b, r.c, r.d, m);
        harness::Result object;
        {
            const harness::ScopedMode scope(m);
            object = harness::divide_bits(&divdc3_portable, r.a, r.b, r.c, r.d);
        }
        bad += !same(r, m, "object, moved into the fast path's range", object, x87, origin);
    }
    for (const int rounding : harness::kRoundings) {
        const harness::Result x87_64 = harness::divide_bits(o.a, o.b, o.c, o.d, {rounding, 64});
        for (const int precision : {24, 53, 64}) {
            const harness::Mode m{rounding, precision};
            harness::Result object;
            {
                const harness::ScopedMode scope(m);
                object = harness::divide_bits(&divdc3_portable, o.a, o.b, o.c, o.d);
            }
            bad += !same(o, m, "object", object, x87_64, origin);
            if (precision != 64) {
                const harness::Result x87 = harness::divide_bits(o.a, o.b, o.c, o.d, m);
                bad += !same(o, m, "arithmetic", at_width(o, m), x87, origin);
            }
        }
    }
    return bad;
}

} // namespace check
