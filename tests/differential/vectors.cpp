// SPDX-License-Identifier: BSL-1.0
// The differential check where the target has no exact model (no MPFR):
// the same grid and generated families as verify, each operand set under
// every rounding mode, held against results computed elsewhere, by the
// project's x87 object in the host's cdiv --batch.
//
//   vectors operands --cases N --seed S    writes the operand lines, as cdiv --batch reads them
//   vectors check --cases N --seed S       reads cdiv --batch's answers to those lines, in order,
//                                          and holds the routine to them
//   vectors nearest-bits --cases N --seed S  the same, for a platform that keeps no rounding mode
//                                          and no flag (armel without a VFP): the routine, left
//                                          to nearest, held to the nearest answers' bits alone
//
// The two runs must be given the same N and S; check regenerates the
// operands itself, so that only the answers cross the pipe. Each mismatch
// is printed as one line that reproduces it; exit status 1 if there was any
// (or too few answers).
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "differential/generators.h"
#include "harness.h"

namespace {

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: vectors operands|check|nearest-bits --cases N --seed S\n");
    std::exit(2);
}

struct Run {
    bool check = false, nearest_bits = false;
    uint64_t cases = 0, seed = 0;
    uint64_t answers = 0, compared = 0, mismatches = 0;
};

// One operand set under every rounding mode: writes its lines, or checks
// the routine against the next answers.
void each_mode(Run &run, const generators::Operands &o, const char *origin)
{
    for (const int rounding : harness::kRoundings) {
        const char *mode = harness::rounding_name(rounding);
        if (!run.check) {
            std::printf("%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %s\n", o.a, o.b, o.c, o.d,
                        mode);
            continue;
        }
        uint64_t x, y;
        unsigned flags;
        if (std::scanf("%" SCNx64 " %" SCNx64 " %x", &x, &y, &flags) != 3) {
            std::printf("vectors: the answers ended after %" PRIu64 " lines\n", run.answers);
            std::exit(1);
        }
        run.answers++;
        harness::Result want{x, y, static_cast<int>(flags)};
        harness::Result got;
        if (run.nearest_bits) {
            if (rounding != FE_TONEAREST)
                continue;
            const harness::Pair q = harness::call(o.a, o.b, o.c, o.d);
            got = {q.x, q.y, 0};
            want.flags = 0;
        }
        else
            got = harness::divide_bits(o.a, o.b, o.c, o.d, {rounding, 64});
        run.compared++;
        if (got == want)
            continue;
        run.mismatches++;
        std::printf("MISMATCH %s: cdiv --batch <<< '%s %s %s %s %s' gives %s %s %s here, %s %s %s on the host\n",
                    origin, harness::hex(o.a).c_str(), harness::hex(o.b).c_str(), harness::hex(o.c).c_str(),
                    harness::hex(o.d).c_str(), mode, harness::hex(got.x).c_str(), harness::hex(got.y).c_str(),
                    harness::flag_names(got.flags, ",").c_str(), harness::hex(want.x).c_str(),
                    harness::hex(want.y).c_str(), harness::flag_names(want.flags, ",").c_str());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 6 ||
        (std::strcmp(argv[1], "operands") && std::strcmp(argv[1], "check") && std::strcmp(argv[1], "nearest-bits")) ||
        std::strcmp(argv[2], "--cases") || std::strcmp(argv[4], "--seed"))
        usage();
    Run run;
    run.nearest_bits = !std::strcmp(argv[1], "nearest-bits");
    run.check = run.nearest_bits || !std::strcmp(argv[1], "check");
    run.cases = std::strtoull(argv[3], nullptr, 0);
    run.seed = std::strtoull(argv[5], nullptr, 0);
    const uint64_t modes = std::size(harness::kRoundings);
    const uint64_t generated = (run.cases + modes - 1) / modes;
    for (uint64_t i = 0; i < generators::kGridSets; i++)
        each_mode(run, generators::grid(i), "grid");
    for (uint64_t i = 0; i < generated; i++)
        each_mode(run, generators::generated(run.seed, i), generators::family_name(run.seed, i));
    if (!run.check)
        return 0;
    char extra[2];
    if (std::scanf("%1s", extra) == 1) {
        std::printf("vectors: more answers than the %" PRIu64 " operand lines\n", run.answers);
        return 1;
    }
    std::printf("vectors: seed %" PRIu64 ", %" PRIu64 " cases checked against the host's, %" PRIu64
                " mismatches\n",
                run.seed, run.compared, run.mismatches);
    return run.mismatches == 0 ? 0 : 1;
}
