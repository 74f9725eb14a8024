// SPDX-License-Identifier: BSL-1.0
// The Eigen workload's report. This program is the workload linked with
// -Wl,--wrap=__divdc3: it runs it once, recording every call's operands
// (the x87 object computing them), decides the stream by the fast path's
// exits (bench_exits), replays it through both objects with the
// benchmark's throughput loop, and runs the workload's two programs
// (divdc3_eigen_portable, divdc3_eigen_x87) in turn for the whole
// program's time with each object.
// usage: divdc3_eigen_report [--runs N] [PORTABLE_PROGRAM X87_PROGRAM]
//   (by default the two programs beside this one, 5 runs of each)
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eigen_workload.h"
#include "exits.h"
#include "loops.h"

extern "C" {
// The x87 object's __divdc3, under --wrap's name for it.
__complex__ double __real___divdc3(double, double, double, double);
// The portable object, its symbol renamed to stand beside the x87 one.
__complex__ double divdc3_portable(double, double, double, double);
}

namespace {

// Every call's operands while the workload runs, and the step it came from.
bool recording = false;
std::vector<Operands> stream;
std::vector<unsigned char> stream_step;

} // namespace

// Every __divdc3 call of the workload's object comes here.
extern "C" __complex__ double __wrap___divdc3(double a, double b, double c, double d)
{
    if (recording) {
        stream.push_back({a, b, c, d});
        stream_step.push_back(static_cast<unsigned char>(eigen_current_step));
    }
    return __real___divdc3(a, b, c, d);
}

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One run of a workload program: each step's time, the total and the digest.
struct Run {
    double step[kEigenSteps] = {}, total = 0;
    uint64_t digest = 0;
    bool ok = false;
};

Run run_program(const std::string &program)
{
    Run r;
    FILE *p = popen(("'" + program + "'").c_str(), "r");
    if (!p)
        return r;
    char line[256], name[128];
    double t;
    size_t steps = 0;
    bool total = false, digest = false;
    while (std::fgets(line, sizeof line, p)) {
        if (std::sscanf(line, "step %127s %lf", name, &t) == 2) {
            for (size_t i = 0; i < kEigenSteps; i++)
                if (std::strcmp(name, eigen_step_names[i]) == 0) {
                    r.step[i] = t;
                    steps++;
                }
        } else if (std::sscanf(line, "total %lf", &r.total) == 1) {
            total = true;
        } else if (std::sscanf(line, "digest %" SCNx64, &r.digest) == 1) {
            digest = true;
        }
    }
    r.ok = pclose(p) == 0 && steps == kEigenSteps && total && digest;
    return r;
}

// What the operands are, beside how they are decided: a zero imaginary
// part of the dividend (a real dividend) or of the divisor, a zero real
// part of the divisor, both the dividend and the divisor real, a nonzero
// finite part outside the fast path's range [2^-64, 2^64), or a part that
// is infinite or NaN.
struct Kinds {
    size_t real_dividend = 0, real_divisor = 0, imaginary_divisor = 0, both_real = 0, beyond = 0, special = 0;
};

Kinds kinds(const Operands *in, size_t n)
{
    const auto beyond = [](double x) { return x != 0 && std::isfinite(x) && (std::fabs(x) < 0x1p-64 || std::fabs(x) >= 0x1p64); };
    Kinds k;
    for (size_t i = 0; i < n; i++) {
        const Operands &o = in[i];
        k.real_dividend += o.b == 0;
        k.real_divisor += o.d == 0 && o.c != 0;
        k.imaginary_divisor += o.c == 0 && o.d != 0;
        k.both_real += o.b == 0 && o.d == 0;
        k.beyond += beyond(o.a) || beyond(o.b) || beyond(o.c) || beyond(o.d);
        k.special += !std::isfinite(o.a) || !std::isfinite(o.b) || !std::isfinite(o.c) || !std::isfinite(o.d);
    }
    return k;
}

// The stream replayed through each object by gcc's throughput loop, in
// chunks that stay in the cache as the benchmark's 16384 operand sets do:
// each chunk once untimed, then timed kRounds times for each object in
// turn; the medians of each chunk summed. Returns ns per call.
constexpr size_t kChunk = 16384, kRounds = 7;

void replay(const std::vector<Operands> &in, double &portable_ns, double &x87_ns)
{
    const Quotient f[2] = {divdc3_portable, __real___divdc3};
    std::vector<__complex__ double> out(kChunk);
    double total[2] = {0, 0};
    for (size_t start = 0; start < in.size(); start += kChunk) {
        const size_t n = std::min(kChunk, in.size() - start);
        std::vector<double> t[2];
        for (const Quotient g : f)
            throughput_gcc(g, in.data() + start, n, out.data());
        for (size_t round = 0; round < kRounds; round++)
            for (size_t j = 0; j < 2; j++) {
                const size_t which = (round + j) % 2;
                const auto begin = std::chrono::steady_clock::now();
                throughput_gcc(f[which], in.data() + start, n, out.data());
                t[which].push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
            }
        for (size_t which = 0; which < 2; which++)
            total[which] += median(t[which]);
    }
    portable_ns = total[0] / in.size() * 1e9;
    x87_ns = total[1] / in.size() * 1e9;
}

double percent(size_t part, size_t n) { return n ? 100.0 * part / n : 0; }

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    std::vector<std::string> programs;
    for (int i = 1; i < argc; i++) {
        if (std::string(argv[i]) == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            programs.push_back(argv[i]);
    }
    if (programs.empty()) {
        std::string self = argv[0];
        const size_t slash = self.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
        programs = {dir + "/divdc3_eigen_portable", dir + "/divdc3_eigen_x87"};
    }
    if (programs.size() != 2 || runs < 1) {
        std::fprintf(stderr, "usage: divdc3_eigen_report [--runs N] [PORTABLE_PROGRAM X87_PROGRAM]\n");
        return 2;
    }

    // The recording run.
    stream.reserve(1 << 20);
    stream_step.reserve(1 << 20);
    double recorded_seconds[kEigenSteps];
    recording = true;
    const uint64_t digest = eigen_workload(recorded_seconds);
    recording = false;

    // The whole program with each object, in turn.
    std::vector<double> step_times[2][kEigenSteps], totals[2];
    bool same_bits = true;
    for (int r = 0; r < runs; r++)
        for (size_t which = 0; which < 2; which++) {
            const Run got = run_program(programs[which]);
            if (!got.ok) {
                std::fprintf(stderr, "divdc3_eigen_report: %s did not run\n", programs[which].c_str());
                return 1;
            }
            same_bits = same_bits && got.digest == digest;
            totals[which].push_back(got.total);
            for (size_t i = 0; i < kEigenSteps; i++)
                step_times[which][i].push_back(got.step[i]);
        }

    double portable_ns, x87_ns;
    replay(stream, portable_ns, x87_ns);

    std::printf("\nThe Eigen workload: Eigen %s's decompositions of std::complex<double> matrices, %d x %d\n"
                "(JacobiSVD %d x %d), built with g++ %s and linked against each object\n"
                "(divdc3_eigen_portable, divdc3_eigen_x87). Seconds per step, medians of %d runs of each program\n"
                "in turn; the calls of __divdc3 as a third build recorded them (-Wl,--wrap=__divdc3), by kind\n"
                "(b=0: a real dividend; d=0, c=0: a real or imaginary divisor; real: both; wide: a part outside\n"
                "[2^-64, 2^64)) and by the decider that takes them (bench_exits).\n",
                eigen_version, eigen_size, eigen_size, eigen_jacobi_size, eigen_jacobi_size, EIGEN_WORKLOAD_OPTIONS,
                runs);
    std::printf("%-20s %9s %9s %7s %8s %6s %6s %6s %6s %6s %7s %7s %7s\n", "step", "portable", "x87", "ratio", "calls",
                "b=0%", "d=0%", "c=0%", "real%", "wide%", "fast%", "second%", "exact%");
    const auto row = [](const char *name, double portable, double x87, const Operands *in, size_t n) {
        const Kinds k = kinds(in, n);
        const ExitCounts e = bench_exits(in, n);
        std::printf("%-20s %9.4f %9.4f %7.3f %8zu %6.2f %6.2f %6.2f %6.2f %6.2f %7.2f %7.2f %7.2f\n", name, portable, x87,
                    portable / x87, n, percent(k.real_dividend, n), percent(k.real_divisor, n),
                    percent(k.imaginary_divisor, n), percent(k.both_real, n), percent(k.beyond, n), percent(e.fast, n),
                    percent(e.second, n), percent(e.exact_format, n));
        return e;
    };
    size_t begin = 0;
    for (size_t i = 0; i < kEigenSteps; i++) {
        // The steps run in order, so each one's calls are a run of the stream.
        size_t end = begin;
        while (end < stream.size() && stream_step[end] == i)
            end++;
        row(eigen_step_names[i], median(step_times[0][i]), median(step_times[1][i]), stream.data() + begin,
            end - begin);
        begin = end;
    }
    const ExitCounts all = row("whole program", median(totals[0]), median(totals[1]), stream.data(), stream.size());
    const Kinds k = kinds(stream.data(), stream.size());
    if (k.special)
        std::printf("(%zu calls with an infinite or NaN part)\n", k.special);
    std::printf("The results' bits %s in every run of both programs and in the recording run (digest %016" PRIx64 ").\n",
                same_bits ? "the same" : "DIFFER", digest);

    const double decided = percent(all.fast + all.second, stream.size()), ratio = portable_ns / x87_ns;
    std::printf("\nThe %zu recorded calls replayed through each object, gcc's throughput loop, in chunks of %zu\n"
                "calls each timed %zu times in turn (medians summed): portable %.2f ns per call, x87 %.2f, ratio %.3f.\n",
                stream.size(), kChunk, kRounds, portable_ns, x87_ns, ratio);
    std::printf("The goals: at least 99%% of calls decided without the exact format: %.2f%% %s; time per call at\n"
                "most 1.5 times the x87 object's: %.3f %s.\n",
                decided, decided >= 99 ? "met" : "MISSED", ratio, ratio <= 1.5 ? "met" : "MISSED");
    return same_bits ? 0 : 1;
}
