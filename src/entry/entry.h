// SPDX-License-Identifier: BSL-1.0
// How every entry file (src/entry/, one per target family, chosen by
// CMakeLists.txt) declares __divdc3.
#pragma once

// g++ predeclares __divdc3 and will not let a declaration of that name
// change its visibility; the asm label names the symbol without the clash.
// The declaration callers see is include/divdc3.h.
#define DIVDC3_ENTRY extern "C" __attribute__((visibility("hidden"))) __complex__ double

// The x87 entries start a 64-byte block: the common path then meets the
// processor's fetch blocks at the same points in every program that links
// it, the points the benchmark measures (bench/place.sh), wherever the
// link puts the object. At 16 bytes, the offset a link chose moved the
// cost of the same instructions by up to a third on one core.
#define DIVDC3_X87_ENTRY DIVDC3_ENTRY __attribute__((aligned(64)))
