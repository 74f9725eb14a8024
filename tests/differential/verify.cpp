// SPDX-License-Identifier: BSL-1.0
// Differential check of the routine against a reference (check.h: the exact
// model, or the x87 routine for the portable one): every operand set under
// every rounding mode and precision control that the check covers, both
// parts bit for bit and all five flags in both directions.
//
//   verify [--cases N] [--seed S] [--workers W] [--progress] [--no-grid] [--grid-every K]
//
// Checks the exhaustive grid of special values (unless --no-grid; with
// --grid-every K, every K-th operand set of it, for a run under an
// emulator; a K prime to the 24 values reaches each of them in every
// place), then N
// generated cases (N / modes operand sets). Each mismatch is printed as one
// line that reproduces it; exit status 1 if there was any.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "differential/check.h"
#include "differential/generators.h"

namespace {

const uint64_t kModes = check::kModes;

struct Options {
    uint64_t cases = 2'000'000;
    uint64_t seed = 0;
    bool seed_given = false;
    unsigned workers = 0;
    bool progress = false;
    bool grid = true;
    uint64_t grid_every = 1;
};

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr, "verify: %s\nusage: verify [--cases N] [--seed S] [--workers W] [--progress] [--no-grid] [--grid-every K]\n",
                 why);
    std::exit(2);
}

uint64_t number(const char *flag, const char *text)
{
    if (!text)
        usage((std::string(flag) + " needs a value").c_str());
    char *end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 0);
    if (errno || end == text || *end || text[0] == '-')
        usage((std::string(flag) + ": not a number: " + text).c_str());
    return v;
}

Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--cases")
            o.cases = number("--cases", argv[++i]);
        else if (arg == "--seed")
            o.seed = number("--seed", argv[++i]), o.seed_given = true;
        else if (arg == "--workers")
            o.workers = static_cast<unsigned>(number("--workers", argv[++i]));
        else if (arg == "--progress")
            o.progress = true;
        else if (arg == "--no-grid")
            o.grid = false;
        else if (arg == "--grid-every") {
            o.grid_every = number("--grid-every", argv[++i]);
            if (o.grid_every == 0)
                usage("--grid-every: not a positive number");
        }
        else if (arg == "--help" || arg == "-h") {
            std::printf("usage: verify [--cases N] [--seed S] [--workers W] [--progress] [--no-grid] [--grid-every K]\n"
                        "Checks the routine against %s: the grid of every 4-tuple of %d special\n"
                        "values (--grid-every K: every K-th of them), then N generated cases (default\n"
                        "2000000), each operand set under %u modes (%s). --seed repeats\n"
                        "a run; --workers defaults to the number of cores; --progress shows a running\n"
                        "count on standard error.\n",
                        check::kReference, generators::kGridSize, check::kModes, check::kModeNames);
            std::exit(0);
        }
        else
            usage(("unknown argument: " + arg).c_str());
    }
    if (!o.seed_given)
        o.seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    if (o.workers == 0)
        o.workers = std::max(1u, std::thread::hardware_concurrency());
    return o;
}

// Each worker's counts, in memory shared across fork, in a slot that the
// worker alone writes: its final counts before it exits, read once it has,
// and a running count of cases for the progress line. No 64-bit atomic:
// 32-bit Arm and MIPS have none, and the library's locks that stand in for
// one would not hold across processes.
struct Slot {
    std::atomic<uint32_t> running_sets, running_mismatches;  // for the progress line (modulo 2^32)
    uint64_t done, mismatches;
};

void work(const Options &o, unsigned worker, uint64_t grid_sets, uint64_t generated_sets, Slot *slot)
{
    uint64_t bad = 0, sets = 0;
    const uint64_t total = grid_sets + generated_sets;
    for (uint64_t i = worker; i < total; i += o.workers) {
        if (i < grid_sets)
            bad += check::all_modes(generators::grid(i * o.grid_every), "grid");
        else
            bad += check::all_modes(generators::generated(o.seed, i - grid_sets),
                                   generators::family_name(o.seed, i - grid_sets));
        if (++sets % 256 == 0) {
            slot->running_sets.store(static_cast<uint32_t>(sets), std::memory_order_relaxed);
            slot->running_mismatches.store(static_cast<uint32_t>(bad), std::memory_order_relaxed);
        }
    }
    slot->done = sets * kModes;
    slot->mismatches = bad;
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    const uint64_t grid_sets = o.grid ? (generators::kGridSets + o.grid_every - 1) / o.grid_every : 0;
    const uint64_t generated_sets = (o.cases + kModes - 1) / kModes;
    const uint64_t total = (grid_sets + generated_sets) * kModes;
    std::printf("verify: seed %" PRIu64 ", %" PRIu64 " grid and %" PRIu64
                " generated operand sets, each under %u modes: %" PRIu64 " cases on %u workers\n",
                o.seed, grid_sets, generated_sets, check::kModes, total, o.workers);
    std::fflush(stdout);

    void *memory = mmap(nullptr, sizeof(Slot) * o.workers, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        std::perror("verify: mmap");
        return 2;
    }
    Slot *slots = new (memory) Slot[o.workers]{};
    std::vector<pid_t> children;
    for (unsigned w = 0; w < o.workers; w++) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("verify: fork");
            return 2;
        }
        if (pid == 0) {
            work(o, w, grid_sets, generated_sets, &slots[w]);
            std::fflush(stdout);
            _exit(0);
        }
        children.push_back(pid);
    }

    const auto start = std::chrono::steady_clock::now();
    bool failed_worker = false;
    size_t running = children.size();
    while (running > 0) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, o.progress ? WNOHANG : 0);
        if (pid > 0) {
            running--;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                failed_worker = true;
            continue;
        }
        if (pid < 0 && errno != EINTR)
            break;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        uint64_t done = 0, bad = 0;
        for (unsigned w = 0; w < o.workers; w++) {
            done += slots[w].running_sets.load(std::memory_order_relaxed) * kModes;
            bad += slots[w].running_mismatches.load(std::memory_order_relaxed);
        }
        std::fprintf(stderr, "\r%" PRIu64 " of %" PRIu64 " cases (%.1f%%), %" PRIu64 " mismatches, %.0f s   ", done,
                     total, 100.0 * static_cast<double>(done) / static_cast<double>(total), bad, seconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (o.progress)
        std::fprintf(stderr, "\n");

    uint64_t done = 0, bad = 0;
    for (unsigned w = 0; w < o.workers; w++) {
        done += slots[w].done;
        bad += slots[w].mismatches;
    }
    std::printf("verify: %" PRIu64 " cases checked, %" PRIu64 " mismatches (seed %" PRIu64 ")\n", done, bad,
                o.seed);
    if (failed_worker) {
        std::printf("verify: a worker died\n");
        return 1;
    }
    return bad == 0 && done == total ? 0 : 1;
}
