/* SPDX-License-Identifier: BSL-1.0 */
/* Complex double division: (a + ib) / (c + id), real part first.
 *
 * Compilers call __divdc3 themselves for `/` on double _Complex (and for
 * std::complex<double>); this header is for code that names it directly.
 * The object that defines it is linked into the same executable or shared
 * object as its callers, and its symbol is hidden there. */
#ifndef DIVDC3_H
#define DIVDC3_H

#include "divdc3_version.h"

/* g++ predeclares __divdc3 and ignores, with a warning, a visibility given
 * to it again; its calls still bind to the hidden definition at link time.
 * On i386 the default object's definition is an indirect function (it
 * picks an entry for the processor when the program is loaded), which
 * position-independent code reaches only through a PLT slot: a call the
 * compiler makes, as for its own calls of __divdc3, only to a symbol it is
 * not told is hidden. The plain objects' definitions take the same call. */
#if (defined(__cplusplus) && !defined(__clang__)) || (defined(__i386__) && defined(__PIC__))
#define DIVDC3_HIDDEN
#else
#define DIVDC3_HIDDEN __attribute__((visibility("hidden")))
#endif

#ifdef __cplusplus
#include <complex>

extern "C" DIVDC3_HIDDEN __complex__ double __divdc3(double a, double b, double c, double d);

namespace divdc3 {

/* The same quotient without spelling _Complex. A signalling NaN may arrive
 * quiet: the compiler is free to move a double through the x87 on the way. */
inline std::complex<double> divide(std::complex<double> n, std::complex<double> m)
{
    const __complex__ double q = __divdc3(n.real(), n.imag(), m.real(), m.imag());
    return {__real__ q, __imag__ q};
}

} // namespace divdc3

#else

DIVDC3_HIDDEN double _Complex __divdc3(double a, double b, double c, double d);

#endif

#undef DIVDC3_HIDDEN

#endif /* DIVDC3_H */
