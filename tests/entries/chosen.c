/* SPDX-License-Identifier: BSL-1.0 */
/* Prints the i386 entry that __divdc3's resolver picks on this processor,
 * then one quotient through __divdc3 itself. Linked with a copy of the
 * delivered object whose resolver and entries are made global for it. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "divdc3.h"

typedef double _Complex entry(double, double, double, double);
extern entry *divdc3_resolve(void);
extern entry divdc3_x87, divdc3_sse2;

int main(void)
{
    entry *const chosen = divdc3_resolve();
    const char *name = chosen == divdc3_x87 ? "divdc3_x87" : chosen == divdc3_sse2 ? "divdc3_sse2" : "neither";
    volatile double a = 1, b = 2, c = 3, d = 4;
    const double _Complex q = __divdc3(a, b, c, d);
    const double parts[2] = {__real__ q, __imag__ q};
    uint64_t bits[2];
    memcpy(bits, parts, sizeof bits);
    printf("%s %016llx %016llx\n", name, (unsigned long long)bits[0], (unsigned long long)bits[1]);
    return 0;
}
