/* SPDX-License-Identifier: BSL-1.0 */
/* Divides with `/` (which the compiler lowers to __divdc3) and with a direct
 * call, and checks both against the known bits of (1 + 2i) / (3 + 4i). */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <divdc3.h>

int main(void)
{
    volatile double a = 1, b = 2, c = 3, d = 4;
    double _Complex n, m, lowered, direct;
    const double parts[2][2] = {{a, b}, {c, d}};
    memcpy(&n, parts[0], sizeof n);
    memcpy(&m, parts[1], sizeof m);
    lowered = n / m;
    direct = __divdc3(a, b, c, d);
    const uint64_t want[2] = {0x3fdc28f5c28f5c29, 0x3fb47ae147ae147b};
    uint64_t got[2][2];
    memcpy(got[0], &lowered, sizeof got[0]);
    memcpy(got[1], &direct, sizeof got[1]);
    for (int i = 0; i < 2; i++)
        if (got[i][0] != want[0] || got[i][1] != want[1]) {
            printf("wrong quotient from %s\n", i ? "the direct call" : "/");
            return 1;
        }
    /* The header is of the version that the package manager found. */
    if (strcmp(DIVDC3_VERSION, WANT_VERSION) != 0 ||
        DIVDC3_VERSION_NUMBER != 10000 * DIVDC3_VERSION_MAJOR + 100 * DIVDC3_VERSION_MINOR + DIVDC3_VERSION_PATCH) {
        printf("the header says version %s, the package %s\n", DIVDC3_VERSION, WANT_VERSION);
        return 1;
    }
    printf("consumer: (1 + 2i) / (3 + 4i) = 0.44 + 0.08i, divdc3 %s\n", DIVDC3_VERSION);
    return 0;
}
