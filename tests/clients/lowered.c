/* SPDX-License-Identifier: BSL-1.0 */
/* Complex division as C programs write it: the compiler itself lowers `/`
 * on double _Complex to a call of __divdc3. Built once by gcc and once by
 * clang, each under its own name. */
#include <string.h>

#ifndef LOWERED
#error "define LOWERED to the function's name"
#endif

void LOWERED(const double in[4], double out[2])
{
    double _Complex n, m, q;
    memcpy(&n, in, sizeof n);
    memcpy(&m, in + 2, sizeof m);
    q = n / m;
    memcpy(out, &q, sizeof q);
}
