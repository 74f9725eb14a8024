// libFuzzer target: the routine against the exact model on arbitrary
// operand bits and modes. Coverage comes from the model, whose branches
// follow the special cases of the arithmetic; the routine is the delivered
// object itself, uninstrumented.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "harness.h"
#include "model/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 33)
        return 0;
    uint64_t op[4];
    std::memcpy(op, data, sizeof op);
    const int rounding_index = data[32] & 3;
    const int precision = (int[]){24, 53, 64}[(data[32] >> 2) % 3];
    const int roundings[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
    const model::Rounding model_roundings[] = {model::nearest, model::down, model::up, model::toward_zero};

    const harness::Result got = harness::divide_bits(op[0], op[1], op[2], op[3], {roundings[rounding_index], precision});
    const model::Result want = model::divide(op[0], op[1], op[2], op[3], {model_roundings[rounding_index], precision});
    if (got.x != want.x || got.y != want.y || got.flags != want.flags) {
        std::printf("mismatch: %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %s/%d got %016" PRIx64
                    " %016" PRIx64 " [%s] expected %016" PRIx64 " %016" PRIx64 " [%s]\n",
                    op[0], op[1], op[2], op[3], harness::rounding_name(roundings[rounding_index]), precision, got.x,
                    got.y, harness::flag_names(got.flags).c_str(), want.x, want.y,
                    harness::flag_names(want.flags).c_str());
        std::fflush(stdout);
        std::abort();
    }
    return 0;
}
