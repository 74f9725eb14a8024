/* SPDX-License-Identifier: BSL-1.0 */
/* Holds the __divdc3 this program was linked with (or, given a shared
 * object's path, the one that object carries) to the exact model's answers
 * that answers.cpp wrote, read from standard input: bits and flags, under
 * the mode of each line. Plain C, so that it builds with any C library's
 * toolchain (musl's among them); exit status 1 on any difference. */
#include <dlfcn.h>
#include <fenv.h>
#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "divdc3.h"

/* The operands reach the routine as bit patterns: a double passed through
 * an x87 register would lose a signalling NaN's bit. Four uint64_t lie on
 * the stack as four doubles do, and a pair of them comes back through the
 * same hidden pointer. */
typedef struct {
    uint64_t x, y;
} pair;
typedef pair raw(uint64_t, uint64_t, uint64_t, uint64_t);

/* The x87 precision control: 24, 53 or 64 significand bits. */
static void set_precision(int bits)
{
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = (unsigned short)((cw & ~0x300u) | (bits == 24 ? 0x000u : bits == 53 ? 0x200u : 0x300u));
    __asm__ volatile("fldcw %0" : : "m"(cw));
}

/* The five IEEE flags (musl's FE_ALL_EXCEPT on i386 also holds the x87's
 * denormal-operand flag, which the model leaves out); on x86 their values
 * are the model's. */
static const int ieee_flags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;

static int rounding_of(const char *name)
{
    return !strcmp(name, "down") ? FE_DOWNWARD
         : !strcmp(name, "up")   ? FE_UPWARD
         : !strcmp(name, "zero") ? FE_TOWARDZERO
                                 : FE_TONEAREST;
}

int main(int argc, char **argv)
{
    raw *routine = (raw *)(void *)&__divdc3;
    if (argc == 2) {
        void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            printf("check: %s\n", dlerror());
            return 1;
        }
        if (dlsym(library, "__divdc3")) {
            printf("check: %s exports __divdc3\n", argv[1]);
            return 1;
        }
        void *(*divdc3_of)(void) = (void *(*)(void))dlsym(library, "divdc3_of");
        if (!divdc3_of) {
            printf("check: %s has no divdc3_of\n", argv[1]);
            return 1;
        }
        routine = (raw *)divdc3_of();
    }
    uint64_t a, b, c, d, x, y;
    char mode[8];
    int precision;
    unsigned flags;
    unsigned long checked = 0, wrong = 0;
    while (scanf("%" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64 " %7s %d %" SCNx64 " %" SCNx64 " %x", &a, &b, &c,
                 &d, mode, &precision, &x, &y, &flags) == 9) {
        fesetround(rounding_of(mode));
        set_precision(precision);
        feclearexcept(FE_ALL_EXCEPT);
        const pair q = routine(a, b, c, d);
        const unsigned raised = (unsigned)fetestexcept(ieee_flags);
        set_precision(64);
        fesetround(FE_TONEAREST);
        checked++;
        if (q.x == x && q.y == y && raised == flags)
            continue;
        if (++wrong <= 10)
            printf("MISMATCH %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %s %d: %016" PRIx64
                   " %016" PRIx64 " %02x here, %016" PRIx64 " %016" PRIx64 " %02x in the model\n",
                   a, b, c, d, mode, precision, q.x, q.y, raised, x, y, flags);
    }
    printf("check: %lu quotients against the model, %lu wrong\n", checked, wrong);
    return checked > 0 && wrong == 0 ? 0 : 1;
}
