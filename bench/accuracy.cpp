// Error of the routine's quotient against the exact one (MPFR), in units in
// the last place of each part, beside the naive formula and Smith's method
// evaluated in plain double precision.
//
//   accuracy [--sets N] [--seed S]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <mpfr.h>

#include "divdc3.h"
#include "exact.h"
#include "plain_double.h"

namespace {

struct Operands {
    double a, b, c, d;
};

double uniform(std::mt19937_64 &g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
double sign(std::mt19937_64 &g) { return g() & 1 ? -1.0 : 1.0; }
double scaled(std::mt19937_64 &g, int lo, int hi)
{
    return std::ldexp(uniform(g, 1, 2), lo + static_cast<int>(g() % static_cast<unsigned>(hi - lo + 1))) * sign(g);
}

struct Class {
    const char *name;
    Operands (*make)(std::mt19937_64 &);
};

const Class kClasses[] = {
    {"ordinary, c the larger part", [](std::mt19937_64 &g) {
         const double t = uniform(g, -0.78, 0.78);
         return Operands{uniform(g, -2, 2), uniform(g, -2, 2), std::cos(t), std::sin(t)};
     }},
    {"ordinary, either part larger", [](std::mt19937_64 &g) {
         return Operands{uniform(g, -2, 2), uniform(g, -2, 2), uniform(g, -2, 2), uniform(g, -2, 2)};
     }},
    {"huge and tiny mixed", [](std::mt19937_64 &g) {
         return Operands{scaled(g, -800, 800), scaled(g, -800, 800), scaled(g, -800, 800), scaled(g, -800, 800)};
     }},
    {"equal divisor magnitudes", [](std::mt19937_64 &g) {
         const double m = scaled(g, -20, 20);
         return Operands{scaled(g, -20, 20), scaled(g, -20, 20), m, m * sign(g)};
     }},
    {"near the top of the range", [](std::mt19937_64 &g) {
         return Operands{scaled(g, 1000, 1023), scaled(g, 1000, 1023), scaled(g, 1000, 1023), scaled(g, 1000, 1023)};
     }},
    {"near the bottom of the range", [](std::mt19937_64 &g) {
         return Operands{scaled(g, -1074, -1000), scaled(g, -1074, -1000), scaled(g, -1074, -1000),
                         scaled(g, -1074, -1000)};
     }},
    {"huge over tiny, tiny over huge", [](std::mt19937_64 &g) {
         const bool up = g() & 1;
         const int lo = up ? 500 : -540, hi = up ? 540 : -500;
         return Operands{scaled(g, lo, hi), scaled(g, lo, hi), scaled(g, -hi, -lo), scaled(g, -hi, -lo)};
     }},
    {"divisor parts far apart", [](std::mt19937_64 &g) {
         const bool swap = g() & 1;
         const double big = scaled(g, 400, 1000), tiny = scaled(g, -1070, -400);
         return Operands{scaled(g, -500, 500), scaled(g, -500, 500), swap ? tiny : big, swap ? big : tiny};
     }},
};

struct Method {
    const char *name;
    Parts (*divide)(double, double, double, double);
};

Parts routine(double a, double b, double c, double d)
{
    const __complex__ double q = __divdc3(a, b, c, d);
    return {__real__ q, __imag__ q};
}

const Method kMethods[] = {
    {"__divdc3", routine},
    {"Smith, double", smith_double},
    {"naive, double", naive_double},
};

struct Tally {
    std::vector<double> errors;
    long infinite = 0, zero = 0, nan = 0, scored = 0;
    void add(double err)
    {
        scored++;
        if (err == -1) infinite++;
        else if (err == -2) zero++;
        else if (err == -3) nan++;
        else errors.push_back(err);
    }
};

std::string count(long n, long of)
{
    if (n == 0)
        return "0";
    char s[32];
    const double percent = 100.0 * static_cast<double>(n) / static_cast<double>(of);
    std::snprintf(s, sizeof s, percent >= 10 ? "%.0f%%" : "%.2g%%", percent);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    long sets = 100000;
    unsigned long long seed = 2026;
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--sets") && i + 1 < argc)
            sets = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 0);
        else {
            std::fprintf(stderr, "usage: accuracy [--sets N] [--seed S]\n");
            return 2;
        }
    }
    std::printf("Error in ulps of each part against the exact quotient, %ld operand sets per class, seed %llu.\n"
                "Parts whose exact value is zero or outside double's range are not scored; inf, zero and NaN\n"
                "count the scored parts that came out infinite, zero or NaN instead.\n\n",
                sets, seed);
    std::printf("| class | method | max ulps | median ulps | 99.9%% ulps | inf | zero | NaN |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Class &k : kClasses) {
        std::mt19937_64 g(seed);
        std::vector<Operands> ops(static_cast<size_t>(sets));
        for (Operands &o : ops)
            o = k.make(g);
        std::vector<Tally> tallies(std::size(kMethods));
        exact::Parts e;
        for (const Operands &o : ops) {
            exact::quotient(o.a, o.b, o.c, o.d, e);
            for (size_t m = 0; m < std::size(kMethods); m++) {
                const Parts p = kMethods[m].divide(o.a, o.b, o.c, o.d);
                for (const auto &[got, exact] : {std::pair{p.x, e.x}, std::pair{p.y, e.y}}) {
                    const double err = exact::ulp_error(got, exact);
                    if (err != -4)
                        tallies[m].add(err);
                }
            }
        }
        for (size_t m = 0; m < std::size(kMethods); m++) {
            Tally &t = tallies[m];
            std::sort(t.errors.begin(), t.errors.end());
            const auto at = [&t](double q) {
                return t.errors.empty() ? 0.0 : t.errors[static_cast<size_t>(q * static_cast<double>(t.errors.size() - 1))];
            };
            const auto ulps = [&t](double v) {
                char s[32] = "-";  // no part came out finite
                if (!t.errors.empty())
                    std::snprintf(s, sizeof s, "%.3g", v);
                return std::string(s);
            };
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", k.name, kMethods[m].name,
                        ulps(t.errors.empty() ? 0.0 : t.errors.back()).c_str(), ulps(at(0.5)).c_str(),
                        ulps(at(0.999)).c_str(),
                        count(t.infinite, t.scored).c_str(), count(t.zero, t.scored).c_str(),
                        count(t.nan, t.scored).c_str());
        }
    }
    return 0;
}
