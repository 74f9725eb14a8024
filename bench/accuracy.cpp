// SPDX-License-Identifier: BSL-1.0
// Error of the routine's quotient against the exact one (MPFR), in units in
// the last place of each part, beside the naive formula and Smith's method
// evaluated in plain double precision.
//
//   accuracy [--sets N] [--seed S] [--plot DIR]
//
// With --plot, it also writes each class's distribution of errors per
// method into DIR, with a gnuplot script (DIR/accuracy.gp) that draws them.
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

// The distribution is built anew on each call, so the generator g holds all the state that lasts
// between draws.
double uniform(std::mt19937_64 &g, double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(g); }
double sign(std::mt19937_64 &g) { return g() & 1 ? -1.0 : 1.0; }
// Picks the exponent evenly from lo to hi inclusive, then a mantissa from 1 to 2 and a sign, so
// magnitudes spread over a log scale. With lo = -800 and hi = 800 there are 1601 exponents. A hi
// of 1023 is the highest that keeps the value under 2^1024.
double scaled(std::mt19937_64 &g, int lo, int hi)
{
    return std::ldexp(uniform(g, 1, 2), lo + static_cast<int>(g() % static_cast<unsigned>(hi - lo + 1))) * sign(g);
}

// make is a plain function pointer, so the lambdas in the table below can't capture anything; each
// takes its randomness from the generator passed in.
struct Class {
    const char *name;
    Operands (*make)(std::mt19937_64 &);
};

// A class's position here becomes the number in its data file's name and its panel in the plot.
// The eight entries fill the script's 4 by 2 layout, so another class needs a larger one.
const Class kClasses[] = {
    {"ordinary, c the larger part", [](std::mt19937_64 &g) {
         // 0.78 is just under pi/4 (about 0.7854), so |c| stays above |d|: at the limit the cosine
         // is about 0.711 and the sine about 0.703.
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
         // One draw serves both parts, so |c| == |d| exactly, the tie in any comparison of the
         // two.
         const double m = scaled(g, -20, 20);
         return Operands{scaled(g, -20, 20), scaled(g, -20, 20), m, m * sign(g)};
     }},
    {"near the top of the range", [](std::mt19937_64 &g) {
         // The squares of c and d are at least 2^2000 and overflow a double, though the quotient
         // itself is of moderate size.
         return Operands{scaled(g, 1000, 1023), scaled(g, 1000, 1023), scaled(g, 1000, 1023), scaled(g, 1000, 1023)};
     }},
    {"near the bottom of the range", [](std::mt19937_64 &g) {
         // -1074 is the exponent of the smallest subnormal. ldexp rounds the mantissa to the bits
         // left there: 1.7 at -1074 becomes two units, and nothing falls to zero.
         return Operands{scaled(g, -1074, -1000), scaled(g, -1074, -1000), scaled(g, -1074, -1000),
                         scaled(g, -1074, -1000)};
     }},
    {"huge over tiny, tiny over huge", [](std::mt19937_64 &g) {
         const bool up = g() & 1;
         // Negating and swapping the bounds gives the divisor the opposite scale. Going up, 2^500
         // to 2^541 over 2^-540 to 2^-499 puts quotients on both sides of 2^1024; going down, they
         // land around the smallest subnormal.
         const int lo = up ? 500 : -540, hi = up ? 540 : -500;
         return Operands{scaled(g, lo, hi), scaled(g, lo, hi), scaled(g, -hi, -lo), scaled(g, -hi, -lo)};
     }},
    {"divisor parts far apart", [](std::mt19937_64 &g) {
         const bool swap = g() & 1;
         // The parts differ by a factor of more than 2^799, and by up to about 2^2070, where the
         // smaller over the larger underflows to zero in double.
         const double big = scaled(g, 400, 1000), tiny = scaled(g, -1070, -400);
         return Operands{scaled(g, -500, 500), scaled(g, -500, 500), swap ? tiny : big, swap ? big : tiny};
     }},
};

struct Method {
    const char *name;
    Parts (*divide)(double, double, double, double);
};

// Repacks the complex result as Parts, so that the routine fits the same function pointer as the
// other methods.
Parts routine(double a, double b, double c, double d)
{
    const __complex__ double q = __divdc3(a, b, c, d);
    return {__real__ q, __imag__ q};
}

// The position matters beyond the table's order: write_script picks line width, dash and colour by
// it, and it numbers the data files.
const Method kMethods[] = {
    {"__divdc3", routine},
    {"Smith, double", smith_double},
    {"naive, double", naive_double},
};

// errors holds finite results only, while scored counts the spurious ones too, so scored equals
// errors.size() + infinite + zero + nan.
struct Tally {
    std::vector<double> errors;
    long infinite = 0, zero = 0, nan = 0, scored = 0;
    // Negative values are markers from exact::ulp_error, not errors. The caller must drop -4
    // first, or it would be counted and stored as an error.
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
    // Returning here also avoids dividing by zero when a class has no scored parts.
    if (n == 0)
        return "0";
    char s[32];
    const double percent = 100.0 * static_cast<double>(n) / static_cast<double>(of);
    // From 10 percent up whole numbers do; below that two significant digits keep rare cases
    // visible: 3 of 200000 prints as 0.0015%.
    std::snprintf(s, sizeof s, percent >= 10 ? "%.0f%%" : "%.2g%%", percent);
    return s;
}

} // namespace

// The spurious results of a method in one class, for the picture's key.
std::string spurious(const Tally &t)
{
    std::string s;
    const struct {
        const char *name;
        long n;
    } kinds[] = {{"inf", t.infinite}, {"zero", t.zero}, {"NaN", t.nan}};
    for (const auto &k : kinds)
        if (k.n)
            s += (s.empty() ? "" : ", ") + std::string(k.name) + " " + count(k.n, t.scored);
    return s.empty() ? "no spurious inf, zero or NaN" : "spurious " + s;
}

// One method's cumulative distribution: at each of a few hundred errors,
// the share of all scored parts whose error is at most that. Exact parts
// stand at the left edge of the log scale.
void write_distribution(const std::string &path, const Tally &t)
{
    // fopen creates no directories, so DIR must already exist; otherwise the program stops here
    // with status 1.
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // The errors must already be sorted ascending, as main leaves them, since index i + 1 is taken
    // as the number of parts at or below that error.
    const size_t n = t.errors.size();
    // Dividing by all scored parts lets spurious results lower the curve: 900 finite of 1000
    // scored ends at 0.9.
    const double scored = static_cast<double>(t.scored);
    // 200000 errors give a step of 500 and 400 rows. The minimum step of 1 keeps the loop moving
    // when n is below 400.
    for (size_t i = 0; i < n; i += std::max<size_t>(1, n / 400))
        std::fprintf(f, "%.6g %.6g\n", std::max(t.errors[i], 1e-3), static_cast<double>(i + 1) / scored);
    // The stride can stop short of the largest error, so the last point is written separately and
    // the curve reaches its full height.
    if (n)
        std::fprintf(f, "%.6g %.6g\n", std::max(t.errors.back(), 1e-3), static_cast<double>(n) / scored);
    std::fclose(f);
}

// keys and drawn are indexed by class, then method, in the order of the two tables.
void write_script(const std::string &dir, long sets, const std::vector<std::vector<std::string>> &keys,
                  const std::vector<std::vector<bool>> &drawn)
{
    FILE *f = std::fopen((dir + "/accuracy.gp").c_str(), "w");
    if (!f) {
        std::perror(dir.c_str());
        std::exit(1);
    }
    std::fprintf(f,
                 "# Drawn by: gnuplot -e \"output='accuracy.png'\" accuracy.gp (in this directory)\n"
                 "if (!exists(\"output\")) output = 'accuracy.png'\n"
                 "set terminal pngcairo size 1500,1900 font ',12'\n"
                 "set output output\n"
                 "set multiplot layout 4,2 title \"Error of each part against the exact quotient, %ld operand sets per class:"
                 "\\nthe share of parts with at most the error on the x axis (higher and further left is better)\" font ',15'\n"
                 "set logscale x\nset xrange [1e-3:1e17]\nset yrange [0:1.02]\nset format x '10^{%%L}'\n"
                 "set xlabel 'error (ulps of the exact part)'\nset ylabel 'share of parts'\n"
                 "set grid\nset key bottom right box opaque font ',10'\n",
                 sets);
    // One colour per entry of kMethods; a new method needs one here too.
    const char *colours[] = {"#1b7837", "#2166ac", "#b2182b"};
    for (size_t k = 0; k < std::size(kClasses); k++) {
        std::fprintf(f, "set title '%s' font ',13'\nplot", kClasses[k].name);
        // A method with no finite part at all keeps its place in the key.
        for (size_t m = 0; m < std::size(kMethods); m++)
            // Smith's method dashed: where it meets the routine's curve, both show.
            std::fprintf(f, "%s %s with steps lw %d dt %d lc rgb '%s' title '%s: %s' noenhanced", m ? ", \\\n    " : " ",
                         drawn[k][m] ? ("'class" + std::to_string(k) + "_method" + std::to_string(m) + ".dat' using 1:2")
                                           .c_str()
                                     : "1/0",
                         m ? 2 : 3, m == 1 ? 2 : 1, colours[m], kMethods[m].name, keys[k][m].c_str());
        std::fprintf(f, "\n");
    }
    std::fprintf(f, "unset multiplot\n");
    std::fclose(f);
}

int main(int argc, char **argv)
{
    long sets = 100000;
    unsigned long long seed = 2026;
    std::string plot;
    // An option given last without its value fails the i + 1 < argc test and ends in the usage
    // message.
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--sets") && i + 1 < argc)
            sets = std::atol(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 0);
        else if (!std::strcmp(argv[i], "--plot") && i + 1 < argc)
            plot = argv[++i];
        else {
            std::fprintf(stderr, "usage: accuracy [--sets N] [--seed S] [--plot DIR]\n");
            return 2;
        }
    }
    std::vector<std::vector<std::string>> keys;
    std::vector<std::vector<bool>> drawn;
    std::printf("Error in ulps of each part against the exact quotient, %ld operand sets per class, seed %llu.\n"
                "Parts whose exact value is zero or of magnitude 2^1024 or more are not scored; below the\n"
                "smallest subnormal an ulp is that subnormal. inf, zero and NaN count the scored parts that\n"
                "came out infinite, or zero where no rounding gives zero, or NaN instead.\n\n",
                sets, seed);
    std::printf("| class | method | max ulps | median ulps | 99.9%% ulps | inf | zero | NaN |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Class &k : kClasses) {
        keys.emplace_back();
        drawn.emplace_back();
        // Reseeding for each class makes its operands depend on the seed and the set count alone,
        // not on the classes before it.
        std::mt19937_64 g(seed);
        std::vector<Operands> ops(static_cast<size_t>(sets));
        for (Operands &o : ops)
            o = k.make(g);
        std::vector<Tally> tallies(std::size(kMethods));
        exact::Parts e;
        for (const Operands &o : ops) {
            // The exact quotient is computed once per operand set and shared by all methods, which
            // are thus judged on the same inputs.
            exact::quotient(o.a, o.b, o.c, o.d, e);
            for (size_t m = 0; m < std::size(kMethods); m++) {
                const Parts p = kMethods[m].divide(o.a, o.b, o.c, o.d);
                // Real and imaginary parts are scored separately, so 100000 sets give up to 200000
                // scored parts.
                for (const auto &[got, exact] : {std::pair{p.x, e.x}, std::pair{p.y, e.y}}) {
                    const double err = exact::ulp_error(got, exact);
                    if (err != -4)
                        tallies[m].add(err);
                }
            }
        }
        for (size_t m = 0; m < std::size(kMethods); m++) {
            Tally &t = tallies[m];
            // The quantiles, the maximum taken from back() and write_distribution all rely on this
            // order.
            std::sort(t.errors.begin(), t.errors.end());
            // Truncates to the lower rank without interpolating: with 1000 errors, 0.999 gives
            // index 998, the second largest.
            const auto at = [&t](double q) {
                return t.errors.empty() ? 0.0 : t.errors[static_cast<size_t>(q * static_cast<double>(t.errors.size() - 1))];
            };
            const auto ulps = [&t](double v) {
                char s[32] = "-";  // no part came out finite
                if (!t.errors.empty())
                    std::snprintf(s, sizeof s, "%.3g", v);
                return std::string(s);
            };
            // The three ulp columns cover finite results only, so a method can show small errors
            // beside a large share of inf or NaN.
            std::printf("| %s | %s | %s | %s | %s | %s | %s | %s |\n", k.name, kMethods[m].name,
                        ulps(t.errors.empty() ? 0.0 : t.errors.back()).c_str(), ulps(at(0.5)).c_str(),
                        ulps(at(0.999)).c_str(),
                        count(t.infinite, t.scored).c_str(), count(t.zero, t.scored).c_str(),
                        count(t.nan, t.scored).c_str());
            keys.back().push_back(spurious(t));
            // False makes the script plot 1/0 instead of naming this method's data file, which
            // would be empty.
            drawn.back().push_back(!t.errors.empty());
            if (!plot.empty())
                write_distribution(plot + "/class" + std::to_string(&k - kClasses) + "_method" + std::to_string(m) +
                                       ".dat",
                                   t);
        }
    }
    // The script comes last because it needs the keys of every class.
    if (!plot.empty())
        write_script(plot, sets, keys, drawn);
    return 0;
}
