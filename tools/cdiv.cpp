// cdiv: what __divdc3 makes of a quotient, or of a stream of them.
#include <cerrno>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace {

const char kHelp[] = R"(usage: cdiv [--rounding MODE] [--precision BITS] A B C D
       cdiv [--rounding MODE] [--precision BITS] --batch
       cdiv --help | --version

Divides (A + Bi) by (C + Di) with __divdc3 and prints each part of the
quotient in shortest round-trip decimal, as a hex float and as its bit
pattern, and the status flags that the division raised.

Operands: decimal (1.5, -2e-300), hex floats (0x1p-1074), inf, nan, signed
zeros (-0), or an exact bit pattern written bits:HHHHHHHHHHHHHHHH (16 hex
digits), which passes NaN payloads and signalling NaNs unchanged.

  --rounding nearest|down|up|zero   rounding mode of the division (nearest)
  --precision 24|53|64              x87 precision control in bits (64)

--batch reads lines of four operands, each the 16 hex digits of a bit
pattern, optionally followed by a rounding mode and then a precision (the
options above give the default):
    3ff0000000000000 4000000000000000 4008000000000000 4010000000000000 down 53
and writes for each the two result patterns and the flags raised, as a hex
mask (01 invalid, 04 divide-by-zero, 08 overflow, 10 underflow, 20 inexact):
    3fdc28f5c28f5c28 3fb47ae147ae147a 20
Blank lines and lines starting with # are skipped and produce no output.

Bad input gets a one-line message on standard error that names what and
where, and exit status 2; lines already written stay valid.
)";

[[noreturn]] void bad_input(const std::string &what)
{
    std::cout.flush();
    std::fprintf(stderr, "cdiv: %s\n", what.c_str());
    std::exit(2);
}

std::optional<int> parse_rounding(const std::string &s)
{
    if (s == "nearest") return FE_TONEAREST;
    if (s == "down") return FE_DOWNWARD;
    if (s == "up") return FE_UPWARD;
    if (s == "zero") return FE_TOWARDZERO;
    return std::nullopt;
}

// The portable build rounds every operation to 64 bits whatever the
// precision control, so it takes no other width.
std::optional<int> parse_precision(const std::string &s)
{
    for (const int p : harness::kPrecisions)
        if (s == std::to_string(p))
            return p;
    return std::nullopt;
}

#if DIVDC3_SOFT
const char kPrecisions[] = "(64: this build rounds every operation to 64 bits)";
#else
const char kPrecisions[] = "(24, 53, 64)";
#endif

std::optional<uint64_t> parse_hex16(const std::string &s)
{
    if (s.size() != 16 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return std::strtoull(s.c_str(), nullptr, 16);
}

// An operand as typed; the empty optional says why not in `why`.
std::optional<uint64_t> parse_operand(const std::string &s, std::string &why)
{
    if (s.rfind("bits:", 0) == 0) {
        const auto bits = parse_hex16(s.substr(5));
        if (!bits)
            why = "a bit pattern needs 16 hex digits after bits:";
        return bits;
    }
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) {
        why = "not a number";
        return std::nullopt;
    }
    char *end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (*end != '\0') {
        why = "not a number";
        return std::nullopt;
    }
    if (errno == ERANGE && (std::isinf(v) || v == 0)) {
        why = std::isinf(v) ? "beyond double's range" : "too small: it rounds to zero";
        return std::nullopt;
    }
    return harness::to_bits(v);
}

// The shortest decimal that reads back as the same double.
std::string shortest(uint64_t bits)
{
    const double v = harness::to_double(bits);
    const bool negative = bits >> 63;
    if (std::isnan(v))
        return negative ? "-nan" : "nan";
    if (std::isinf(v))
        return negative ? "-inf" : "inf";
    if (v == 0)
        return negative ? "-0" : "0";
    char s[40];
    for (int digits = 1; digits <= 17; digits++) {
        std::snprintf(s, sizeof s, "%.*g", digits, v);
        if (harness::to_bits(std::strtod(s, nullptr)) == bits)
            break;
    }
    return s;
}

std::string hex_float(uint64_t bits)
{
    const double v = harness::to_double(bits);
    if (std::isnan(v) || std::isinf(v) || v == 0)
        return shortest(bits);
    char s[40];
    std::snprintf(s, sizeof s, "%a", v);
    return s;
}

// "a + bi" with the sign of b's bit.
std::string complex_text(uint64_t re, uint64_t im)
{
    const bool negative = im >> 63;
    return shortest(re) + (negative ? " - " : " + ") + shortest(im & ~(uint64_t{1} << 63)) + "i";
}

int run_batch(harness::Mode defaults)
{
    std::string line;
    for (long number = 1; std::getline(std::cin, line); number++) {
        const std::string where = "line " + std::to_string(number) + ": ";
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        if (words.empty() || words[0][0] == '#')
            continue;
        if (words.size() < 4 || words.size() > 6)
            bad_input(where + "expected 4 operands, then optionally a rounding mode and a precision; got " +
                      std::to_string(words.size()) + (words.size() == 1 ? " field" : " fields"));
        uint64_t op[4];
        for (int i = 0; i < 4; i++) {
            const auto bits = parse_hex16(words[i]);
            if (!bits)
                bad_input(where + "operand " + std::to_string(i + 1) + " is not 16 hex digits: '" + words[i] + "'");
            op[i] = *bits;
        }
        harness::Mode mode = defaults;
        if (words.size() >= 5) {
            const auto r = parse_rounding(words[4]);
            if (!r)
                bad_input(where + "unknown rounding mode '" + words[4] + "' (nearest, down, up, zero)");
            mode.rounding = *r;
        }
        if (words.size() == 6) {
            const auto p = parse_precision(words[5]);
            if (!p)
                bad_input(where + "unknown precision '" + words[5] + "' " + kPrecisions);
            mode.precision = *p;
        }
        const harness::Result q = harness::divide_bits(op[0], op[1], op[2], op[3], mode);
        std::cout << harness::hex(q.x) << ' ' << harness::hex(q.y) << ' ';
        char mask[8];
        std::snprintf(mask, sizeof mask, "%02x", q.flags);
        std::cout << mask << '\n';
    }
    if (std::cin.bad())
        bad_input("error reading standard input");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    harness::Mode mode;
    bool batch = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
#if DIVDC3_SOFT
            std::fputs("\nThis is the portable build: it rounds every operation to 64 bits, whatever\n"
                       "the precision control, so --precision takes 64 alone.\n",
                       stdout);
#endif
            return 0;
        }
        if (arg == "--version") {
            std::printf("cdiv (divdc3) %s\n", DIVDC3_VERSION);
            return 0;
        }
        if (arg == "--batch") {
            batch = true;
        } else if (arg == "--rounding" || arg == "--precision") {
            if (i + 1 >= argc)
                bad_input(arg + " needs a value");
            const std::string value = argv[++i];
            if (arg == "--rounding") {
                const auto r = parse_rounding(value);
                if (!r)
                    bad_input("--rounding: unknown mode '" + value + "' (nearest, down, up, zero)");
                mode.rounding = *r;
            } else {
                const auto p = parse_precision(value);
                if (!p)
                    bad_input("--precision: unknown precision '" + value + "' " + kPrecisions);
                mode.precision = *p;
            }
        } else if (arg.rfind("--", 0) == 0) {
            bad_input("unknown option '" + arg + "' (see cdiv --help)");
        } else {
            operands.push_back(arg);
        }
    }
    if (batch) {
        if (!operands.empty())
            bad_input("--batch reads its operands from standard input, not the command line");
        return run_batch(mode);
    }
    if (operands.size() != 4)
        bad_input("expected 4 operands A B C D, got " + std::to_string(operands.size()) + " (see cdiv --help)");

    static const char *const names[] = {"A", "B", "C", "D"};
    uint64_t op[4];
    for (int i = 0; i < 4; i++) {
        std::string why;
        const auto bits = parse_operand(operands[i], why);
        if (!bits)
            bad_input(std::string("operand ") + names[i] + " '" + operands[i] + "': " + why);
        op[i] = *bits;
    }

    // The mode holds for the division alone; printing runs under the defaults.
    const harness::Result q = harness::divide_bits(op[0], op[1], op[2], op[3], mode);

    std::printf("(%s) / (%s), rounding %s, precision %d\n", complex_text(op[0], op[1]).c_str(),
                complex_text(op[2], op[3]).c_str(), harness::rounding_name(mode.rounding), mode.precision);
    std::printf("real   %-24s %-24s %s\n", shortest(q.x).c_str(), hex_float(q.x).c_str(), harness::hex(q.x).c_str());
    std::printf("imag   %-24s %-24s %s\n", shortest(q.y).c_str(), hex_float(q.y).c_str(), harness::hex(q.y).c_str());
    std::printf("flags  %s\n", harness::flag_names(q.flags, ", ").c_str());
    return 0;
}
