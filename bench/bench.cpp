// SPDX-License-Identifier: BSL-1.0
// The routine per call beside its floors, on operand classes that exercise
// its branch, its range and its recovery path, for both kinds of caller.
// Every result is printed at the end as a ratio to the floor kernels.
//
// Built with BENCH_PORTABLE (the portable preset, x86_64), it times the
// portable routine beside the x87 one instead, in the same run, and prints
// the portable one's cost as a ratio to the x87 one's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "divdc3.h"
#include "loops.h"

#include <fenv.h>

#if BENCH_PORTABLE
#include "exits.h"
#endif

extern "C" {
#if BENCH_PORTABLE
// The delivered portable object, its symbol renamed to stand beside the x87 one.
__complex__ double divdc3_portable(double, double, double, double);
// The same object with its calls of the C library's fenv functions bound
// to the stand-ins below: its arithmetic alone. It reads the mode and the
// inexact flag inline (src/soft/status.h); only feraiseexcept is a call.
__complex__ double divdc3_arithmetic(double, double, double, double);
int bench_feraiseexcept(int) { return 0; }
#else
// The routine and its floors, each copied to every 16-byte offset of a
// 64-byte fetch block (place.sh).
#define PLACED(name)                                                                                 \
    __complex__ double name##_at_0(double, double, double, double);                                 \
    __complex__ double name##_at_16(double, double, double, double);                                \
    __complex__ double name##_at_32(double, double, double, double);                                \
    __complex__ double name##_at_48(double, double, double, double);
PLACED(bench_divdc3)
PLACED(bench_floor)
PLACED(bench_branch_floor)
#if BENCH_ENTRIES
// The i386 object's SSE2 entry (bench_divdc3 is its baseline entry), and
// the floors that read the operands as it does.
PLACED(bench_divdc3_sse2)
PLACED(bench_floor_sse2)
PLACED(bench_branch_floor_sse2)
#endif
#if BENCH_REFERENCE
// Another build's object (bench/CMakeLists.txt: DIVDC3_BENCH_REFERENCE).
__complex__ double bench_reference(double, double, double, double);
#endif
#if BENCH_PLAIN
// The plain i386 objects' __divdc3 (bench/CMakeLists.txt: DIVDC3_PLAIN):
// divdc3-plain.o's, the baseline entry's code, and divdc3-plain-sse2.o's.
__complex__ double bench_plain(double, double, double, double);
__complex__ double bench_plain_sse2(double, double, double, double);
#endif
__complex__ double bench_call_only(double, double, double, double);
__complex__ double bench_three_divisions(double, double, double, double);
#endif
}

namespace {

constexpr size_t kSets = 16384;  // long enough that no predictor learns the branch pattern

struct Class {
    const char *name;
    bool recovery;
    bool random_branch;  // false: the branch is predictable
    std::vector<Operands> (*make)(std::mt19937_64 &);
    // Served by a fast path of its own beside the ordinary one (a zero
    // part, or operands outside [2^-64, 2^64)): the portable routine's goals
    // are the x87's throughput time within 1.5 and at most 0.05% of calls
    // to the exact format.
    bool beyond = false;
    // Whether a latency chain stays in the class: one that cannot is timed
    // as throughput only, as the recovery classes are.
    bool chains = true;
    // The imaginary part of a chain's first dividend.
    double chain_imag = 0.5;
};

double uniform(std::mt19937_64 &g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
double sign(std::mt19937_64 &g) { return g() & 1 ? -1.0 : 1.0; }

// Divisors of modulus about 1 keep a latency chain's dividend in range; the
// angle decides which part is larger.
std::vector<Operands> unit_divisors(std::mt19937_64 &g, double max_angle)
{
    std::vector<Operands> v(kSets);
    for (Operands &o : v) {
        const double t = uniform(g, -max_angle, max_angle) + (g() & 1 ? M_PI : 0);
        o = {uniform(g, -2, 2), uniform(g, -2, 2), std::cos(t), std::sin(t)};
    }
    return v;
}

std::vector<Operands> predictable(std::mt19937_64 &g) { return unit_divisors(g, M_PI / 4 * 0.99); }

std::vector<Operands> random_branch(std::mt19937_64 &g)
{
    std::vector<Operands> v = unit_divisors(g, M_PI / 4 * 0.99);
    for (Operands &o : v)
        if (g() & 1)
            std::swap(o.c, o.d);
    return v;
}

// Huge and tiny parts side by side; successive divisors scale by 2^600 and
// 2^-600 in turn, so that a chain's dividend comes back.
std::vector<Operands> huge_and_tiny(std::mt19937_64 &g)
{
    std::vector<Operands> v(kSets);
    for (size_t i = 0; i < kSets; i++) {
        const double scale = std::ldexp(1.0, i % 2 ? -600 : 600);
        double big = scale * uniform(g, 1, 2) * sign(g);
        double tiny = scale * std::ldexp(uniform(g, 1, 2), -static_cast<int>(g() % 400)) * sign(g);
        if (g() & 1)
            std::swap(big, tiny);
        v[i] = {std::ldexp(uniform(g, 1, 2), static_cast<int>(g() % 1600) - 800) * sign(g),
                std::ldexp(uniform(g, 1, 2), static_cast<int>(g() % 1600) - 800) * sign(g), big, tiny};
    }
    return v;
}

std::vector<Operands> equal_magnitudes(std::mt19937_64 &g)
{
    std::vector<Operands> v(kSets);
    for (Operands &o : v) {
        const double m = std::sqrt(0.5) * uniform(g, 0.999, 1.001);
        o = {uniform(g, -2, 2), uniform(g, -2, 2), m * sign(g), m * sign(g)};
    }
    return v;
}

std::vector<Operands> zero_divisors(std::mt19937_64 &g)
{
    std::vector<Operands> v(kSets);
    for (Operands &o : v)
        o = {uniform(g, -2, 2), uniform(g, -2, 2), 0.0 * sign(g), 0.0 * sign(g)};
    return v;
}

std::vector<Operands> infinite_divisors(std::mt19937_64 &g)
{
    std::vector<Operands> v(kSets);
    for (Operands &o : v)
        o = {uniform(g, -2, 2), uniform(g, -2, 2), HUGE_VAL * sign(g), HUGE_VAL * sign(g)};
    return v;
}

std::vector<Operands> infinite_dividends(std::mt19937_64 &g)
{
    std::vector<Operands> v(kSets);
    for (Operands &o : v) {
        const double inf = HUGE_VAL * sign(g), nan = std::nan("");
        o = g() & 1 ? Operands{inf, nan, uniform(g, 0.5, 2), uniform(g, -2, 2)}
                    : Operands{nan, inf, uniform(g, -2, 2), uniform(g, 0.5, 2)};
    }
    return v;
}

// A divisor modulus in [1/2, 2) that takes a chain's dividend back toward
// modulus 1: below 1 while the chain's modulus (2^level) is above, and the
// other way round, so that no chain drifts out of the class's range.
double homing_modulus(std::mt19937_64 &g, double &level)
{
    const double m = uniform(g, 1, 2), v = level > 0 ? m : 1 / m;
    level -= std::log2(v);
    return v;
}

// A real divisor, ±0 its imaginary part; a chain's quotients keep both parts.
std::vector<Operands> real_divisors(std::mt19937_64 &g)
{
    std::vector<Operands> v(kSets);
    double level = std::log2(std::hypot(1.0, 0.5));
    for (Operands &o : v)
        o = {uniform(g, -2, 2), uniform(g, -2, 2), homing_modulus(g, level) * sign(g), 0.0 * sign(g)};
    return v;
}

std::vector<Operands> imaginary_divisors(std::mt19937_64 &g)
{
    std::vector<Operands> v(kSets);
    double level = std::log2(std::hypot(1.0, 0.5));
    for (Operands &o : v)
        o = {uniform(g, -2, 2), uniform(g, -2, 2), 0.0 * sign(g), homing_modulus(g, level) * sign(g)};
    return v;
}

// A real dividend, ±0 its imaginary part, over the predictable class's
// divisors. Their quotient has an imaginary part, so a chain leaves the
// class at its first step: throughput only.
std::vector<Operands> real_dividends(std::mt19937_64 &g)
{
    std::vector<Operands> v = predictable(g);
    for (Operands &o : v)
        o.b = 0.0 * sign(g);
    return v;
}

// Both real. A chain that starts real (kClasses gives it 1 + 0i) stays
// real, its imaginary part a zero of either sign.
std::vector<Operands> both_real(std::mt19937_64 &g)
{
    std::vector<Operands> v(kSets);
    double level = 0;
    for (Operands &o : v)
        o = {uniform(g, -2, 2), 0.0 * sign(g), homing_modulus(g, level) * sign(g), 0.0 * sign(g)};
    return v;
}

// The predictable class with the dividend scaled by 2^j and the divisor by
// 2^k, j and k independent and uniform in [-200, 200]. The size of k is
// uniform, and its sign takes a chain's modulus, which each divisor scales
// by 2^-k, back toward 1: a chain's dividend stays within 2^±200 or so.
std::vector<Operands> wide(std::mt19937_64 &g)
{
    std::vector<Operands> v = predictable(g);
    int level = 0;
    for (Operands &o : v) {
        const int j = static_cast<int>(g() % 401) - 200, size = std::abs(static_cast<int>(g() % 401) - 200);
        const int k = level >= 0 ? size : -size;
        level -= k;
        o = {std::ldexp(o.a, j), std::ldexp(o.b, j), std::ldexp(o.c, k), std::ldexp(o.d, k)};
    }
    return v;
}

// All four parts of the predictable class times 1e-30 (tiny) or 1e30
// (huge), beyond the ordinary range at either end. A chain's quotient is
// of modulus about 1, in range: throughput only.
std::vector<Operands> scaled(std::mt19937_64 &g, double scale)
{
    std::vector<Operands> v = predictable(g);
    for (Operands &o : v)
        o = {o.a * scale, o.b * scale, o.c * scale, o.d * scale};
    return v;
}
std::vector<Operands> tiny(std::mt19937_64 &g) { return scaled(g, 1e-30); }
std::vector<Operands> huge(std::mt19937_64 &g) { return scaled(g, 1e30); }

const Class kClasses[] = {
    {"predictable", false, false, predictable},
    {"random_branch", false, true, random_branch},
    {"huge_and_tiny", false, true, huge_and_tiny},
    {"equal_magnitudes", false, false, equal_magnitudes},
    {"zero_divisor", true, false, zero_divisors},
    {"infinite_divisor", true, false, infinite_divisors},
    {"infinite_dividend", true, false, infinite_dividends},
    {"real_divisor", false, false, real_divisors, true},
    {"imaginary_divisor", false, false, imaginary_divisors, true},
    {"real_dividend", false, false, real_dividends, true, false},
    {"both_real", false, false, both_real, true, true, 0.0},
    {"wide", false, false, wide, true},
    {"tiny", false, false, tiny, true, false},
    {"huge", false, false, huge, true, false},
};

struct Function {
    const char *name;
    Quotient f;  // null: the naive formula, inline
};

#if BENCH_PORTABLE
// The operands as a latency chain passes them: each dividend the quotient
// before it, from the chain's first dividend as run() sets it (the x87
// routine's quotients, which are the portable routine's bits too).
std::vector<Operands> chained(const Class &k, std::vector<Operands> in)
{
    __complex__ double q;
    __real__ q = 1.0;
    __imag__ q = k.chain_imag;
    for (Operands &o : in) {
        o.a = __real__ q;
        o.b = __imag__ q;
        q = __divdc3(o.a, o.b, o.c, o.d);
    }
    return in;
}

// The shares of a class's calls that each decider takes (the fast path,
// the second decider, the exact format) and that read the inexact flag (an
// exact r), from the fast path's exits (exits.cpp), over the operands as
// the throughput loop or the latency chain passes them.
struct Shares {
    double fast, second, exact_format, exact_ratio;
};
Shares shares(const Class &k, bool latency)
{
    std::mt19937_64 g(12345);
    std::vector<Operands> in = k.make(g);
    if (latency)
        in = chained(k, std::move(in));
    const ExitCounts counts = bench_exits(in.data(), in.size());
    const double n = static_cast<double>(in.size());
    return {counts.fast / n, counts.second / n, counts.exact_format / n, counts.exact_ratio / n};
}

// The classes whose goal is the x87 routine's time within 1.5 times:
// ordinary operands, either branch, and equal divisor magnitudes. Those
// beyond them (Class::beyond) have goals of their own.
bool has_time_goal(const Class &k) { return !k.recovery && !k.beyond && std::string(k.name) != "huge_and_tiny"; }
#endif

#if BENCH_PORTABLE
// What the portable routine pays the C library on a call that raises
// inexact, as nearly every quotient does.
__complex__ double fenv_calls(double a, double b, double, double)
{
    feraiseexcept(fegetround() == FE_TONEAREST ? FE_INEXACT : 0);
    __complex__ double q;
    __real__ q = a;
    __imag__ q = b;
    return q;
}

const Function kFunctions[] = {
    {"portable", divdc3_portable},
    {"x87", __divdc3},
    {"arithmetic", divdc3_arithmetic},
    {"fenv_calls", fenv_calls},
};
#else
// (The bench_branch_floor kernel takes the operands as one struct on
// i386; its stack layout is that of four doubles.)
#define AT_EACH_OFFSET(name, f) {name "@0", f##_at_0}, {name "@16", f##_at_16}, {name "@32", f##_at_32}, {name "@48", f##_at_48}
const Function kFunctions[] = {
    AT_EACH_OFFSET("divdc3", bench_divdc3),
    AT_EACH_OFFSET("floor", bench_floor),
    AT_EACH_OFFSET("branch_floor", bench_branch_floor),
#if BENCH_ENTRIES
    AT_EACH_OFFSET("sse2:divdc3", bench_divdc3_sse2),
    AT_EACH_OFFSET("sse2:floor", bench_floor_sse2),
    AT_EACH_OFFSET("sse2:branch_floor", bench_branch_floor_sse2),
#endif
    {"call_only", bench_call_only},
    {"three_divisions", bench_three_divisions},
    {"naive_inline", nullptr},
#if BENCH_REFERENCE
    {"reference", bench_reference},
#endif
#if BENCH_PLAIN
    {"plain", bench_plain},
    {"plain_sse2", bench_plain_sse2},
    // The default object's indirect function: its address, as the loader
    // resolves it, is the entry the resolver picked for this processor.
    {"ifunc", __divdc3},
#endif
};
constexpr size_t kOffsets = 4;  // kFunctions[path.routine + i] sits at 16 i, and so on

// Each way the routine reads its operands, with its copies of the routine
// and of both floors: the baseline (the only one off i386), and on i386
// the SSE2 entry. Counters of a path carry its prefix.
struct Path {
    const char *name, *prefix;
    size_t routine, floor, branch_floor;  // positions in kFunctions
};
const Path kPaths[] = {
#if BENCH_ENTRIES
    {"baseline", "", 0, kOffsets, 2 * kOffsets},
    {"sse2", "sse2:", 3 * kOffsets, 4 * kOffsets, 5 * kOffsets},
#else
    {"x87", "", 0, kOffsets, 2 * kOffsets},
#endif
};
constexpr size_t kPathCount = sizeof kPaths / sizeof *kPaths;

// Where the delivered routine sits in its fetch block: every x87 entry
// starts a 64-byte block (tests/object_test.sh), the offset whose copies
// the table's main figures come from.
constexpr size_t delivered_offset() { return 0; }
#endif

struct Caller {
    const char *name;
    decltype(&throughput_gcc) throughput;
    decltype(&latency_gcc) latency;
    decltype(&naive_throughput_gcc) naive_throughput;
    decltype(&naive_latency_gcc) naive_latency;
};

const Caller kCallers[] = {
    {"gcc_split_pushes", throughput_gcc, latency_gcc, naive_throughput_gcc, naive_latency_gcc},
    {"clang_whole_stores", throughput_clang, latency_clang, naive_throughput_clang, naive_latency_clang},
};

constexpr size_t kFunctionCount = sizeof kFunctions / sizeof *kFunctions;
#if BENCH_PORTABLE
constexpr size_t kRoutine = 0, kFloor = 1;  // positions in kFunctions: what is timed, and the ratios' base
#else
constexpr size_t kRoutine = 0, kFloor = 4;
#endif

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs one function's loop over the class's operands.
void run_loop(const Caller &caller, const Function &fn, bool latency, const std::vector<Operands> &in,
              std::vector<__complex__ double> &out, __complex__ double &chain)
{
    if (latency) {
        if (fn.f)
            caller.latency(fn.f, in.data(), in.size(), &chain);
        else
            caller.naive_latency(in.data(), in.size(), &chain);
        benchmark::DoNotOptimize(chain);
    } else {
        if (fn.f)
            caller.throughput(fn.f, in.data(), in.size(), out.data());
        else
            caller.naive_throughput(in.data(), in.size(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
}

// Every iteration times each function's loop once, back to back and in a
// rotating order, so that the routine and its floor meet the same state of
// the machine (its clock, the other tenants of a shared core); each ratio
// is taken within one iteration, and the counters report the medians. The
// iteration's time is the routine's.
void run(benchmark::State &state, const Class &k, const Caller &caller, bool latency)
{
    std::mt19937_64 g(12345);
    const std::vector<Operands> in = k.make(g);
    std::vector<__complex__ double> out(kSets);
    __complex__ double chain;
    std::vector<double> ns[kFunctionCount], ratio[kFunctionCount], routine_to[kFunctionCount];
#if !BENCH_PORTABLE
    // At each offset, the routine to the floors placed the same way, and
    // the branch floor to the floor, for each path.
    std::vector<double> to_floor[kPathCount][kOffsets], to_branch_floor[kPathCount][kOffsets],
        branch_to_floor[kPathCount][kOffsets];
#endif
    size_t turn = 0;
    for (auto _ : state) {
        double t[kFunctionCount];
        for (size_t j = 0; j < kFunctionCount; j++) {
            const size_t f = (turn + j) % kFunctionCount;
            __real__ chain = 1.0;
            __imag__ chain = k.chain_imag;
            const auto start = std::chrono::steady_clock::now();
            run_loop(caller, kFunctions[f], latency, in, out, chain);
            t[f] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        turn++;
        state.SetIterationTime(t[kRoutine]);
        for (size_t f = 0; f < kFunctionCount; f++) {
            ns[f].push_back(t[f] / kSets * 1e9);
            ratio[f].push_back(t[f] / t[kFloor]);
            routine_to[f].push_back(t[kRoutine] / t[f]);
        }
#if !BENCH_PORTABLE
        for (size_t p = 0; p < kPathCount; p++)
            for (size_t i = 0; i < kOffsets; i++) {
                const Path &path = kPaths[p];
                to_floor[p][i].push_back(t[path.routine + i] / t[path.floor + i]);
                to_branch_floor[p][i].push_back(t[path.routine + i] / t[path.branch_floor + i]);
                branch_to_floor[p][i].push_back(t[path.branch_floor + i] / t[path.floor + i]);
            }
#endif
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSets));
    for (size_t f = 0; f < kFunctionCount; f++) {
        state.counters[std::string(kFunctions[f].name) + "_ns"] = median(ns[f]);
        // "name/floor": this function to the base; "routine:name": the routine to this function.
        state.counters[std::string(kFunctions[f].name) + "/floor"] = median(ratio[f]);
        state.counters[std::string("routine:") + kFunctions[f].name] = median(routine_to[f]);
    }
#if !BENCH_PORTABLE
    for (size_t p = 0; p < kPathCount; p++)
        for (size_t i = 0; i < kOffsets; i++) {
            const std::string at = "@" + std::to_string(16 * i), prefix = kPaths[p].prefix;
            state.counters[prefix + "routine/floor" + at] = median(to_floor[p][i]);
            state.counters[prefix + "routine/branch_floor" + at] = median(to_branch_floor[p][i]);
            state.counters[prefix + "branch_floor/floor" + at] = median(branch_to_floor[p][i]);
        }
#endif
}

// Prints every run, then one table: each function's time per call and its
// ratio to the floor kernel, the median over the repetitions, with the
// spread of the routine's ratio across them.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration) {
                std::map<std::string, std::vector<double>> &m = results_[r.run_name.function_name];
                for (const auto &[name, counter] : r.counters)
                    m[name].push_back(counter.value);
            }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
#if BENCH_PORTABLE
        std::printf("\nns per call of the portable routine, of the x87 routine, of the portable routine's arithmetic\n"
                    "alone (its feraiseexcept replaced by a trivial function) and of fegetround and\n"
                    "feraiseexcept alone, and the ratios to the x87 routine: medians over the repetitions, each\n"
                    "repetition the median of paired timings; /pred is the portable routine's time over its time\n"
                    "on the predictable class, same measure and caller. fast%%, second%% and exact%% are the shares\n"
                    "of calls that the fast path, the second decider and the exact format decide, test%% the share\n"
                    "that read the inexact flag (an exact r), from the fast path's exits over the operands as the\n"
                    "loop passes them (a latency chain's dividends are its quotients).\n"
                    "The goals: the portable routine, real fenv calls and all, within 1.5 times the x87 routine\n"
                    "for ordinary operands and equal divisor magnitudes; for the classes with a zero part or\n"
                    "beyond the range (real_divisor to huge), within 1.5 times in throughput, at most 0.05%% of\n"
                    "calls to the exact format, and wide within 1.25 times predictable's time\n");
        std::printf("%-10s %-19s %-18s %9s %8s %8s %8s %7s %13s %7s %6s %7s %7s %7s %7s  %s\n", "measure", "caller",
                    "class", "portable", "x87", "arith", "fenv", "ratio", "ratio range", "arith/", "/pred", "fast%",
                    "second%", "exact%", "test%", "goal");
#else
        const size_t p = delivered_offset();
        std::printf("\nns per call, and each as a ratio to the floor kernel (one branch's nine operations) and to\n"
                    "the branch floor (the same with the routine's branch choice): medians over the repetitions,\n"
                    "each repetition the median of paired timings. The routine and both floors are timed at\n"
                    "every 16-byte offset of a 64-byte fetch block, each ratio between copies at the same\n"
                    "offset; the figures are those at the delivered routine's offset, %zu, with the range over\n"
                    "the four offsets beside them. The goals hold at every offset.\n",
                    16 * p);
#if BENCH_REFERENCE
        std::printf("Beside them, \"reference\" is the other build's object (DIVDC3_BENCH_REFERENCE), timed in\n"
                    "the same run: /ref is the routine's time over the reference's with the same caller, /ref.cl\n"
                    "over the reference's with clang's caller. The goals: the baseline path within 1.05 of the\n"
                    "reference with each caller; the SSE2 path within 1.15 of the reference with clang's.\n");
#endif
        std::printf("%-10s %-8s %-19s %-18s %7s %7s %7s %6s %11s %6s %11s %6s %8s %8s %9s %6s %6s  %s\n", "measure",
                    "path", "caller", "class", "divdc3", "floor", "b.floor", "/floor", "range", "/b.flr", "range",
                    "bf/flr", "call/flr", "3div/flr", "naive/flr", "/ref", "/ref.cl", "goals");
#endif
        for (const char *measure : {"throughput", "latency"})
#if !BENCH_PORTABLE
          for (const Path &path : kPaths)
#endif
            for (const Caller &c : kCallers)
                for (const Class &k : kClasses) {
                    const auto it = results_.find(std::string(measure) + "/" + c.name + "/" + k.name);
                    if (it == results_.end())
                        continue;
                    std::map<std::string, std::vector<double>> &m = it->second;
                    const std::vector<double> &ratios = m[std::string(kFunctions[kRoutine].name) + "/floor"];
                    const double ratio = median(ratios);
                    char range[32];
                    std::snprintf(range, sizeof range, "%.3f-%.3f", *std::min_element(ratios.begin(), ratios.end()),
                                  *std::max_element(ratios.begin(), ratios.end()));
                    std::string verdict = "-";
                    const auto goal = [&verdict](double value, double limit, const char *what) {
                        char v[48];
                        std::snprintf(v, sizeof v, "%s%.2f%s %s", verdict == "-" ? "" : ", ", limit, what,
                                      value <= limit ? "met" : "MISSED");
                        verdict = (verdict == "-" ? "" : verdict) + v;
                    };
#if BENCH_PORTABLE
                    const double arithmetic = median(m["arithmetic/floor"]);
                    const bool latency = std::string(measure) == "latency";
                    const Shares share = shares(k, latency);
                    // The portable routine's time over its time on the
                    // predictable class, same measure and caller.
                    double to_predictable = 0;
                    const auto base = results_.find(std::string(measure) + "/" + c.name + "/predictable");
                    if (base != results_.end())
                        to_predictable = median(m["portable_ns"]) / median(base->second["portable_ns"]);
                    if (has_time_goal(k) || (k.beyond && !latency))
                        goal(ratio, 1.5, "");
                    if (k.beyond)
                        goal(100 * share.exact_format, 0.05, "%exact");
                    if (k.beyond && std::string(k.name) == "wide" && base != results_.end())
                        goal(to_predictable, 1.25, "/pred");
                    char pred[16] = "-";
                    if (base != results_.end())
                        std::snprintf(pred, sizeof pred, "%.3f", to_predictable);
                    std::printf("%-10s %-19s %-18s %9.2f %8.2f %8.2f %8.2f %7.3f %13s %7.3f %6s %7.2f %7.2f %7.2f %7.2f  %s\n",
                                measure, c.name, k.name, median(m["portable_ns"]), median(m["x87_ns"]),
                                median(m["arithmetic_ns"]), median(m["fenv_calls_ns"]), ratio, range, arithmetic, pred,
                                100 * share.fast, 100 * share.second, 100 * share.exact_format,
                                100 * share.exact_ratio, verdict.c_str());
#else
                    // Against the branch floor in every class; the predictable
                    // ones against the plain floor too, gcc's callers closer,
                    // wherever the branch floor itself is that close: where it
                    // is not, the floor measures the branch's cost, not the
                    // routine's, and the branch floor's goal is the one that
                    // can tell.
                    const auto at = [&m, &path](const char *counter, size_t i) {
                        return median(m[std::string(path.prefix) + counter + "@" + std::to_string(16 * i)]);
                    };
                    const auto spread = [&at](const char *counter) {
                        double lo = at(counter, 0), hi = lo;
                        for (size_t i = 1; i < kOffsets; i++) {
                            lo = std::min(lo, at(counter, i));
                            hi = std::max(hi, at(counter, i));
                        }
                        char text[32];
                        std::snprintf(text, sizeof text, "%.3f-%.3f", lo, hi);
                        return std::string(text);
                    };
                    const auto missed_at = [&at](const char *counter, double limit, const char *unless) {
                        std::string where;
                        for (size_t i = 0; i < kOffsets; i++)
                            if (at(counter, i) > limit && !(unless && at(unless, i) > limit))
                                where += (where.empty() ? "@" : ",") + std::to_string(16 * i);
                        return where;
                    };
                    std::string goals;
                    const auto judge = [&goals](double limit, const char *what, const std::string &missed,
                                                const std::string &note) {
                        char v[96];
                        std::snprintf(v, sizeof v, "%s%.2f%s %s%s%s", goals.empty() ? "" : ", ", limit, what,
                                      missed.empty() ? "met" : "MISSED", missed.c_str(), note.c_str());
                        goals += v;
                    };
                    if (!k.recovery) {
                        judge(1.05, "/bf", missed_at("routine/branch_floor", 1.05, nullptr), "");
                        if (!k.random_branch) {
                            const double limit = std::string(c.name).rfind("gcc", 0) == 0 ? 1.05 : 1.10;
                            double worst = 0;
                            for (size_t i = 0; i < kOffsets; i++)
                                worst = std::max(worst, at("branch_floor/floor", i));
                            char note[48] = "";
                            if (worst > limit)
                                std::snprintf(note, sizeof note, " (b.floor itself up to %.2f/f)", worst);
                            judge(limit, "/f", missed_at("routine/floor", limit, "branch_floor/floor"), note);
                        }
                    }
                    const std::string offset = "@" + std::to_string(16 * p), prefix = path.prefix;
                    const double floor_ns = median(m[prefix + "floor" + offset + "_ns"]);
                    const double routine_ns = median(m[prefix + "divdc3" + offset + "_ns"]);
                    // The reference's time with this caller and with clang's.
                    double to_reference = 0, to_clang_reference = 0;
#if BENCH_REFERENCE
                    to_reference = routine_ns / median(m["reference_ns"]);
                    const auto clang = results_.find(std::string(measure) + "/" + kCallers[1].name + "/" + k.name);
                    if (clang != results_.end())
                        to_clang_reference = routine_ns / median(clang->second["reference_ns"]);
                    if (!k.recovery) {
                        const bool sse2 = std::string(path.name) == "sse2";
                        const double value = sse2 ? to_clang_reference : to_reference, limit = sse2 ? 1.15 : 1.05;
                        judge(limit, sse2 ? "/ref.cl" : "/ref", value <= limit ? "" : "@0", "");
                    }
#endif
                    std::printf("%-10s %-8s %-19s %-18s %7.2f %7.2f %7.2f %6.3f %11s %6.3f %11s %6.3f %8.3f %8.3f %9.3f %6.3f %6.3f  %s\n",
                                measure, path.name, c.name, k.name, routine_ns, floor_ns,
                                median(m[prefix + "branch_floor" + offset + "_ns"]), at("routine/floor", p),
                                spread("routine/floor").c_str(), at("routine/branch_floor", p),
                                spread("routine/branch_floor").c_str(), at("branch_floor/floor", p),
                                median(m["call_only_ns"]) / floor_ns, median(m["three_divisions_ns"]) / floor_ns,
                                median(m["naive_inline_ns"]) / floor_ns, to_reference, to_clang_reference,
                                goals.empty() ? "-" : goals.c_str());
#endif
                }
#if BENCH_PLAIN
        print_plain();
#endif
    }

private:
#if BENCH_PLAIN
    // The plain objects beside what each stands in for, from the same runs:
    // divdc3-plain.o beside the reference, divdc3-plain-sse2.o beside the
    // default object's __divdc3, each with the same caller.
    void print_plain()
    {
        std::printf("\nThe plain objects as delivered, each placed at offset 0: \"plain\" is divdc3-plain.o (the\n"
                    "baseline entry's code), \"plain_sse2\" divdc3-plain-sse2.o (the SSE2 entry's), \"__divdc3\" the\n"
                    "default object's indirect function called through its own symbol (the entry its resolver\n"
                    "picked for this processor), ns per call in the same runs as above; /entry is the time over the\n"
                    "default object's copy of the same entry at offset 0 (the table's divdc3 column). The goals,\n"
                    "for each common-path class with each caller: plain within 1.05 of the reference with the same\n"
                    "caller (/ref), plain_sse2 within 1.05 of __divdc3 with the same caller (/ifunc).\n");
        std::printf("%-10s %-19s %-18s %9s %7s %6s %6s %8s %6s %10s %6s %6s  %s\n", "measure", "caller", "class",
                    "reference", "plain", "/ref", "/entry", "__divdc3", "/entry", "plain_sse2", "/ifunc", "/entry",
                    "goals");
        for (const char *measure : {"throughput", "latency"})
            for (const Caller &c : kCallers)
                for (const Class &k : kClasses) {
                    const auto it = results_.find(std::string(measure) + "/" + c.name + "/" + k.name);
                    if (it == results_.end())
                        continue;
                    std::map<std::string, std::vector<double>> &m = it->second;
                    const auto ns = [&m](const std::string &name) { return median(m[name + "_ns"]); };
                    const std::string at = "@" + std::to_string(16 * delivered_offset());
                    const double plain = ns("plain"), plain_sse2 = ns("plain_sse2"), ifunc = ns("ifunc");
                    std::string goals;
                    const auto judge = [&goals](double value, double limit, const char *what) {
                        char v[48];
                        std::snprintf(v, sizeof v, "%s%.2f%s %s", goals.empty() ? "" : ", ", limit, what,
                                      value <= limit ? "met" : "MISSED");
                        goals += v;
                    };
                    char reference[16] = "-", to_reference[16] = "-";
#if BENCH_REFERENCE
                    std::snprintf(reference, sizeof reference, "%.2f", ns("reference"));
                    std::snprintf(to_reference, sizeof to_reference, "%.3f", plain / ns("reference"));
                    if (!k.recovery)
                        judge(plain / ns("reference"), 1.05, "/ref");
#endif
                    if (!k.recovery)
                        judge(plain_sse2 / ifunc, 1.05, "/ifunc");
                    std::printf("%-10s %-19s %-18s %9s %7.2f %6s %6.3f %8.2f %6.3f %10.2f %6.3f %6.3f  %s\n", measure,
                                c.name, k.name, reference, plain, to_reference, plain / ns("divdc3" + at), ifunc,
                                ifunc / ns("sse2:divdc3" + at), plain_sse2, plain_sse2 / ifunc,
                                plain_sse2 / ns("sse2:divdc3" + at), goals.empty() ? "-" : goals.c_str());
                }
    }
#endif

    std::map<std::string, std::map<std::string, std::vector<double>>> results_;
};

} // namespace

int main(int argc, char **argv)
{
#if BENCH_PORTABLE
    // --count CLASS: one pass of the portable routine over the class's
    // operands and nothing else, for bench/instructions.sh to count under
    // callgrind.
    if (argc == 3 && std::string(argv[1]) == "--count") {
        for (const Class &k : kClasses)
            if (std::string(argv[2]) == k.name) {
                std::mt19937_64 g(12345);
                const std::vector<Operands> in = k.make(g);
                std::vector<__complex__ double> out(kSets);
                throughput_clang(divdc3_portable, in.data(), in.size(), out.data());
                benchmark::DoNotOptimize(out.data());
                std::printf("%zu\n", in.size());
                return 0;
            }
        std::fprintf(stderr, "no class %s\n", argv[2]);
        return 2;
    }
    // --shares: per class, the percentages of calls that reach the exact
    // format and that read the inexact flag (bench/instructions.sh reads
    // these two), then those that the fast path and the second decider
    // decide, over the throughput loop's operands.
    if (argc == 2 && std::string(argv[1]) == "--shares") {
        for (const Class &k : kClasses) {
            const Shares share = shares(k, false);
            std::printf("%s %.2f %.2f %.2f %.2f\n", k.name, 100 * share.exact_format, 100 * share.exact_ratio,
                        100 * share.fast, 100 * share.second);
        }
        return 0;
    }
#else
    // The copies must sit where their names say in the linked program, or
    // the offsets' comparison means nothing.
    for (size_t f = 0; f < 3 * kOffsets * kPathCount; f++)
        if (reinterpret_cast<uintptr_t>(kFunctions[f].f) % 64 != 16 * (f % kOffsets)) {
            std::fprintf(stderr, "%s is not where its name says\n", kFunctions[f].name);
            return 1;
        }
#if BENCH_PLAIN
    for (const Quotient plain : {bench_plain, bench_plain_sse2})
        if (reinterpret_cast<uintptr_t>(plain) % 64 != 0) {
            std::fprintf(stderr, "a plain object's __divdc3 does not start a 64-byte block\n");
            return 1;
        }
#endif
#endif
    for (const char *measure : {"throughput", "latency"})
        for (const Caller &c : kCallers)
            for (const Class &k : kClasses) {
                // A recovery chain does not stay on its path, nor some chains
                // in their class (Class::chains): measured as throughput only.
                if ((k.recovery || !k.chains) && std::string(measure) == "latency")
                    continue;
                benchmark::RegisterBenchmark((std::string(measure) + "/" + c.name + "/" + k.name).c_str(),
                                             [&k, &c, measure](benchmark::State &s) {
                                                 run(s, k, c, std::string(measure) == "latency");
                                             })
                    ->UseManualTime();
            }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
