/* SPDX-License-Identifier: BSL-1.0 */
/* A shared object that divides with its own copy of the routine, linked
 * in, and does not export it: check.c dlopens it and divides through the
 * __divdc3 that the loader resolved for it. */
#include "divdc3.h"

void *divdc3_of(void) { return (void *)&__divdc3; }
