/* SPDX-License-Identifier: BSL-1.0 */
/* Each compiler-lowered division returns the bits and raises the flags of a
 * direct call of the routine, under every rounding mode. */
#include <fenv.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "divdc3.h"

/* The three lowered divisions share one signature so that a table can drive them. For each
   rounding mode and operand set, main takes the reference bits and flags from one direct call,
   then runs every client on the same operands under the same mode and counts the mismatches. */
void lowered_gcc(const double in[4], double out[2]);
void lowered_clang(const double in[4], double out[2]);
void lowered_cxx(const double in[4], double out[2]);

static const struct {
    const char *name;
    void (*divide)(const double in[4], double out[2]);
} clients[] = {{"gcc", lowered_gcc}, {"clang", lowered_clang}, {"g++ std::complex", lowered_cxx}};

/* Each row holds the dividend's real and imaginary parts, then the divisor's: the first is
   (1+2i)/(3+4i). */
static const double cases[][4] = {
    {1, 2, 3, 4},
    {0, 0, 1, -1},
    {-0.0, -0.0, 1, 0},
    {1.5e308, 1.5e308, 2, 2},
    {0x1p-74, 0x1p1000, 0x1p-1074, 0x1p10},
    {0x1.fffffffffffffp1023, 0, 0.5, 0},
    {0x1p-1074, 0, 2, 0},
    {1, 1, 1, 1},
    {__builtin_inf(), 0, 1, 0},
    {1, 1, __builtin_nan(""), 0},
    {1, 0, -0.0, 0},
    {__builtin_nan(""), 1, 0, 0},
    {__builtin_inf(), __builtin_nan(""), 1, 1},
    {1, 1, -__builtin_inf(), __builtin_inf()},
    {0, 0, 0, 0},
};

static const int roundings[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};

int main(void)
{
    int failures = 0, checks = 0;
    for (size_t r = 0; r < sizeof roundings / sizeof roundings[0]; r++)
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
            const double *in = cases[i];
            fesetround(roundings[r]);
            feclearexcept(FE_ALL_EXCEPT);
            const double _Complex direct = __divdc3(in[0], in[1], in[2], in[3]);
            const int direct_flags = fetestexcept(FE_ALL_EXCEPT);
            uint64_t want[2];
            /* Compared as bit patterns because == on doubles would take -0 for 0 and would never
               match a NaN with itself. */
            memcpy(want, &direct, sizeof want);
            for (size_t k = 0; k < sizeof clients / sizeof clients[0]; k++) {
                double out[2];
                uint64_t got[2];
                /* Exception flags are sticky: without this, those raised by the direct call or the
                   previous client would be counted as this one's. */
                feclearexcept(FE_ALL_EXCEPT);
                clients[k].divide(in, out);
                const int flags = fetestexcept(FE_ALL_EXCEPT);
                memcpy(got, out, sizeof got);
                checks++;
                if (got[0] != want[0] || got[1] != want[1] || flags != direct_flags) {
                    failures++;
                    printf("%s, case %zu, rounding %zu: got %016" PRIx64 " %016" PRIx64 " flags %#x,"
                           " direct call %016" PRIx64 " %016" PRIx64 " flags %#x\n",
                           clients[k].name, i, r, got[0], got[1], flags, want[0], want[1], direct_flags);
                }
            }
            /* Puts the default rounding back once the set is done; the next set selects its own
               mode again. */
            fesetround(FE_TONEAREST);
        }
    /* A full run makes 4 roundings * 15 operand sets * 3 clients = 180 checks. */
    printf("%d of %d lowered divisions agree with the direct call\n", checks - failures, checks);
    return failures != 0;
}
