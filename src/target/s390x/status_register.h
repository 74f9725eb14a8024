// SPDX-License-Identifier: BSL-1.0
// The inexact flag and the rounding mode (soft/status.h) on IBM Z: the FPC.
#pragma once

#include <fenv.h>
#include <stdint.h>

namespace divdc3::status {
namespace {

// The FPC: the flags byte at bit 16 of the word; the data-exception code
// at bit 8 also counts as flags where its low two bits are zero (glibc
// reads and clears both so).
inline uint32_t fpc()
{
    uint32_t v;
    __asm__ volatile("efpc %0" : "=d"(v));
    return v;
}
constexpr uint32_t kInexact = 0x08;
inline bool inexact()
{
    const uint32_t v = fpc();
    return ((v >> 16) | ((v & 0x300) == 0 ? v >> 8 : 0)) & kInexact;
}
inline void clear_inexact()
{
    const uint32_t v = fpc();
    const uint32_t cleared = v & ~(kInexact << 16) & ~((v & 0x300) == 0 ? kInexact << 8 : 0);
    __asm__ volatile("sfpc %0" : : "d"(cleared));
}
inline int rounding() { return static_cast<int>(fpc() & 3); }
#define DIVDC3_STATUS_DOUBLE "f"

} // namespace
} // namespace divdc3::status
