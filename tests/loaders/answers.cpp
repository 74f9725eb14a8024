// SPDX-License-Identifier: BSL-1.0
// The exact model's answers for a sample of the grid of special values and
// generated families, under every rounding mode and precision control, one
// line each: the operands, the mode, and the result's bits and flags, as
// check.c reads them. check.c runs the routine in programs that this
// project's C++ cannot be built into (a musl toolchain has no C++ library).
//
//   answers --cases N --grid-every K --seed S
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "differential/generators.h"
#include "model/model.h"

namespace {

void answer(const generators::Operands &o)
{
    static const char *const names[] = {"nearest", "down", "up", "zero"};
    for (const model::Rounding r : {model::nearest, model::down, model::up, model::toward_zero})
        for (const int precision : {24, 53, 64}) {
            const model::Result q = model::divide(o.a, o.b, o.c, o.d, {r, precision});
            std::printf("%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %s %d %016" PRIx64
                        " %016" PRIx64 " %02x\n",
                        o.a, o.b, o.c, o.d, names[r], precision, q.x, q.y, q.flags);
        }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 7 || std::strcmp(argv[1], "--cases") || std::strcmp(argv[3], "--grid-every") ||
        std::strcmp(argv[5], "--seed")) {
        std::fprintf(stderr, "usage: answers --cases N --grid-every K --seed S\n");
        return 2;
    }
    const uint64_t cases = std::strtoull(argv[2], nullptr, 0), every = std::strtoull(argv[4], nullptr, 0),
                   seed = std::strtoull(argv[6], nullptr, 0);
    for (uint64_t i = 0; every && i < generators::kGridSets; i += every)
        answer(generators::grid(i));
    for (uint64_t i = 0; i < cases; i++)
        answer(generators::generated(seed, i));
    return 0;
}
