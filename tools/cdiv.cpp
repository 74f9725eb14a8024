// SPDX-License-Identifier: BSL-1.0
// cdiv: what __divdc3 makes of a quotient, or of a stream of them; with
// --explain, step by step where the result and its flags came from; with
// --exact, how far it lies from the exact quotient.
#include <cerrno>
#include <cfenv>
#include <charconv>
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

#include <getopt.h>

#include "exact.h"
#include "harness.h"
#include "trace.h"

namespace {

// The raw string goes out verbatim with --help, so its line breaks and spacing are the user's. The
// option letters, the fields of a batch line and the words for a missing error repeat what the
// parsers and run_batch do, and a change to either needs the same change here.
const char kHelp[] = R"(usage: cdiv [OPTIONS] A B C D
       cdiv [OPTIONS] --batch
       cdiv --help | --version

Divides (A + Bi) by (C + Di) with __divdc3 and prints each part of the
quotient in shortest round-trip decimal, as a hex float and as its bit
pattern, and the status flags that the division raised.

Operands: decimal (1.5, -2e-300), hex floats (0x1p-1074), inf, nan, signed
zeros (-0), or an exact bit pattern written bits:HHHHHHHHHHHHHHHH (16 hex
digits), which passes NaN payloads and signalling NaNs unchanged. A
negative number is an operand wherever it stands; -- ends the options.

  -r, --rounding=nearest|down|up|zero  rounding mode of the division (nearest)
  -p, --precision=24|53|64             x87 precision control in bits (64)
  -e, --explain    the division step by step: the branch, each operation's
                   exact extended result and flags, the NaN test, the
                   recovery, the stores; checked against a direct call
  -x, --exact      beside the result, the exact quotient (MPFR) rounded to
                   double under the mode, and each part's error in ulps
  -b, --batch      read operand sets from standard input (below)
  -h, --help       this text
  -V, --version    the version

--batch reads lines of four operands, each the 16 hex digits of a bit
pattern, optionally followed by a rounding mode and then a precision (the
options above give the default):
    3ff0000000000000 4000000000000000 4008000000000000 4010000000000000 down 53
and writes for each the two result patterns and the flags raised, as a hex
mask (01 invalid, 04 divide-by-zero, 08 overflow, 10 underflow, 20 inexact):
    3fdc28f5c28f5c28 3fb47ae147ae147a 20
With --exact, each line has two more fields, the error in ulps of the real
and of the imaginary part (an ulp is the gap between doubles at the exact
part's magnitude; for a subnormal part, and for one below the smallest
subnormal, it is that subnormal, 2^-1074), or a word where there is no number:
exact-zero, exact-infinite, beyond-range (the exact part is 2^1024 or more,
past every double), undefined (no exact quotient), or got-inf, got-zero,
got-nan (the routine's part is that, the exact one finite and nonzero; a
zero only where no rounding of the exact part gives zero).
Blank lines and lines starting with # are skipped and produce no output.

Bad input gets a one-line message on standard error that names what and
where, and exit status 2; lines already written stay valid. --explain exits
with status 1 if its trace ever disagreed with the routine.
)";

// Being noreturn, it lets callers use an optional's value straight after the check, with no else
// branch.
[[noreturn]] void bad_input(const std::string &what)
{
    // exit would flush cout too, but after the message; flushing first puts the finished batch
    // lines out ahead of the complaint about the next one.
    std::cout.flush();
    std::fprintf(stderr, "cdiv: %s\n", what.c_str());
    std::exit(2);
}

// Gives the fenv constant that harness::Mode carries. The match is exact and case-sensitive, so
// "Down" or "downward" comes back empty and the caller words the message.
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
    // Comparing text rather than converting the argument refuses spellings such as "064" or
    // "53bits" without further checks.
    for (const int p : harness::kPrecisions)
        if (s == std::to_string(p))
            return p;
    return std::nullopt;
}

#if DIVDC3_SOFT
// Text for the end of the unknown-precision messages in main and run_batch. The widths accepted
// come from harness::kPrecisions, a different name in another namespace, and the two must agree.
const char kPrecisions[] = "(64: this build rounds every operation to 64 bits)";
#else
const char kPrecisions[] = "(24, 53, 64)";
#endif

// Takes exactly 16 hex digits, with neither sign nor prefix.
std::optional<uint64_t> parse_hex16(const std::string &s)
{
    // strtoull by itself would also take leading blanks, a sign, a 0x prefix or a shorter number,
    // so length and alphabet are settled first. Sixteen hex digits fill 64 bits exactly, and the
    // conversion cannot overflow.
    if (s.size() != 16 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    return std::strtoull(s.c_str(), nullptr, 16);
}

// An operand as typed; the empty optional says why not in `why`.
std::optional<uint64_t> parse_operand(const std::string &s, std::string &why)
{
    // With position 0 given, rfind tests for a prefix. The digits after it go straight to an
    // integer, without passing through a floating-point value, which is what keeps a signalling
    // NaN or a payload as typed.
    if (s.rfind("bits:", 0) == 0) {
        const auto bits = parse_hex16(s.substr(5));
        if (!bits)
            why = "a bit pattern needs 16 hex digits after bits:";
        return bits;
    }
    // strtod skips leading blanks, and on an empty string it leaves end at the terminator, which
    // the check for trailing characters below would accept. Both are refused here.
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) {
        why = "not a number";
        return std::nullopt;
    }
    char *end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this operand's.
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    // The whole text must be used up: "1.5x" stops at the x. Text with no number at all leaves end
    // at its first character and fails here too.
    if (*end != '\0') {
        why = "not a number";
        return std::nullopt;
    }
    // ERANGE may also accompany a subnormal result, which is a usable operand, so it is refused
    // just for infinity or zero. 1e400 gives infinity with ERANGE and is turned down; a typed
    // "inf" gives infinity without it and passes.
    if (errno == ERANGE && (std::isinf(v) || v == 0)) {
        why = std::isinf(v) ? "beyond double's range" : "too small: it rounds to zero";
        return std::nullopt;
    }
    return harness::to_bits(v);
}

// A negative number, which stands as an operand even among the options.
bool negative_number(const char *arg)
{
    // An argument starting with two dashes, and a lone dash, are left to getopt. An empty argument
    // fails the first test, before arg[1] is read.
    if (arg[0] != '-' || arg[1] == '-' || arg[1] == '\0')
        return false;
    std::string why;
    // The same parser that later reads the operand decides, so -inf and -0x1p-3 count as numbers
    // while -e and -x remain options.
    return parse_operand(arg, why).has_value();
}

// The shortest decimal that reads back as the same double.
std::string shortest(uint64_t bits)
{
    const double v = harness::to_double(bits);
    // The sign comes from the top bit because comparisons cannot show it for a NaN or for -0.
    const bool negative = bits >> 63;
    if (std::isnan(v))
        return negative ? "-nan" : "nan";
    if (std::isinf(v))
        return negative ? "-inf" : "inf";
    if (v == 0)
        return negative ? "-0" : "0";
    char s[40];
    // to_chars writes no terminating null, so the string is built from the start of the buffer and
    // the returned end. The longest results, such as -2.2250738585072014e-308, take 24 characters.
    return std::string(s, std::to_chars(s, s + sizeof s, v).ptr);
}

std::string hex_float(uint64_t bits)
{
    const double v = harness::to_double(bits);
    // Infinities, NaNs and zeros take their words from shortest, so both text columns agree on
    // them and keep the sign.
    if (std::isnan(v) || std::isinf(v) || v == 0)
        return shortest(bits);
    char s[40];
    std::snprintf(s, sizeof s, "%a", v);
    return s;
}

// "a + bi" with the sign of b's bit.
std::string complex_text(uint64_t re, uint64_t im)
{
    // The sign is printed as the operator, and the bit is cleared before formatting so that it
    // does not appear twice. An imaginary part of -2 gives "1 - 2i", and -0 gives "1 - 0i", which
    // tells it from +0.
    const bool negative = im >> 63;
    return shortest(re) + (negative ? " - " : " + ") + shortest(im & ~(uint64_t{1} << 63)) + "i";
}

// One part in its three forms; with --exact the labels are wider.
void print_part(int width, const char *label, uint64_t bits, const std::string &after = "")
{
    // Columns of 24 hold the longest decimal and hex-float forms of a double, so the bit patterns
    // line up. The text in `after` comes last and is not padded.
    std::printf("%-*s %-24s %-24s %s%s\n", width, label, shortest(bits).c_str(), hex_float(bits).c_str(),
                harness::hex(bits).c_str(), after.c_str());
}

// --exact: the exact quotient, when there is one, and the routine's error.
struct Exactly {
    // Meaningful when `defined` is true. Otherwise they stay zero and the words in error_x and
    // error_y are the whole answer.
    uint64_t x = 0, y = 0;       // the exact parts rounded to double under the mode
    std::string error_x, error_y; // in ulps, or the word for why there is no number
    bool defined = false;
};

// MPFR takes its rounding as an argument, not from the floating-point environment, so the mode has
// to be translated. The default branch serves FE_TONEAREST.
mpfr_rnd_t mpfr_rounding(int fe)
{
    switch (fe) {
    case FE_DOWNWARD: return MPFR_RNDD;
    case FE_UPWARD: return MPFR_RNDU;
    case FE_TOWARDZERO: return MPFR_RNDZ;
    default: return MPFR_RNDN;
    }
}

// Weighs the routine's result, got_x and got_y, against the exact quotient of the same operands.
// Operands without a finite quotient are sorted out first, so the MPFR work below sees finite
// values and a nonzero divisor.
Exactly exactly(const uint64_t op[4], harness::Mode mode, uint64_t got_x, uint64_t got_y)
{
    Exactly r;
    const double a = harness::to_double(op[0]), b = harness::to_double(op[1]), c = harness::to_double(op[2]),
                 d = harness::to_double(op[3]);
    // One infinite or NaN operand makes both parts undefined, even where the routine itself
    // delivers an infinity or a zero.
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) {
        r.error_x = r.error_y = "undefined";
        return r;
    }
    // -0 compares equal to 0, so zeros of either sign land here. Each part is judged by its own
    // dividend: (1 + 0i) over zero gives exact-infinite for the real part and undefined for the
    // imaginary one.
    if (c == 0 && d == 0) {
        // Nonzero over zero is infinite; zero over zero has no value.
        r.error_x = a != 0 ? "exact-infinite" : "undefined";
        r.error_y = b != 0 ? "exact-infinite" : "undefined";
        return r;
    }
    r.defined = true;
    const mpfr_rnd_t rounding = mpfr_rounding(mode.rounding);
    // The boolean picks the part: false for the real, true for the imaginary.
    r.x = harness::to_bits(exact::to_double(a, b, c, d, false, rounding));
    r.y = harness::to_bits(exact::to_double(a, b, c, d, true, rounding));
    exact::Parts e;
    // The errors are measured against these parts and not against r.x and r.y, which are already
    // rounded to double. A result with the same bits as r.x can therefore still show a fraction of
    // an ulp.
    exact::quotient(a, b, c, d, e);
    r.error_x = exact::describe(exact::ulp_error(harness::to_double(got_x), e.x), e.x);
    r.error_y = exact::describe(exact::ulp_error(harness::to_double(got_y), e.y), e.y);
    return r;
}

// Whether the platform keeps the status flags: each one raised is seen.
// Where it keeps none (armel without a VFP, qemu-mips64el's default CPU
// model), a call's flags read as none whatever it raised, and are not
// reported as that.
bool flags_kept()
{
    // The probe runs once, at the first call, and later calls reuse its answer. It saves the flags
    // and puts them back, so asking does not disturb what the caller has raised.
    static const bool kept = [] {
        fexcept_t saved;
        fegetexceptflag(&saved, FE_ALL_EXCEPT);
        feraiseexcept(harness::kFlags);
        // Read before the restore below, which would wipe out what was just raised. A platform
        // that keeps some of the flags but not all counts as keeping none.
        const bool all = fetestexcept(harness::kFlags) == harness::kFlags;
        fesetexceptflag(&saved, FE_ALL_EXCEPT);
        return all;
    }();
    return kept;
}

const char *const kFlagsNotKept = "not kept on this platform";

// --explain ------------------------------------------------------------

std::string flag_text(int flags) { return harness::flag_names(flags, ", "); }

std::string pattern_text(const trace::Pattern &p)
{
    char s[32];
    // Four digits, a space and sixteen digits make 21 characters, the width of the pattern column
    // in explain. The value 1 reads 3fff 8000000000000000.
    std::snprintf(s, sizeof s, "%04x %016" PRIx64, p.sign_exponent, p.significand);
    return s;
}

// With the sign cleared, the patterns above infinity's are the NaNs. An integer test raises no
// flag, even on a signalling NaN.
bool is_nan_bits(uint64_t v) { return (v & 0x7fffffffffffffff) > 0x7ff0000000000000; }

// Why the routine divided as it did, from the operands: the routine itself
// compares the divisor's bit patterns with their signs cleared.
std::string branch_reason(const uint64_t op[4], bool by_d)
{
    // Cleared of their signs, the patterns order as integers just as the magnitudes do, with the
    // NaNs above infinity.
    const uint64_t c = op[2] & 0x7fffffffffffffff, d = op[3] & 0x7fffffffffffffff;
    const char *same = "; either branch gives each part the same NaN";
    if (is_nan_bits(op[2]) && is_nan_bits(op[3]))
        return std::string("c and d are NaN, the larger pattern decides") + same;
    // A lone NaN has the larger pattern whatever its payload, since the other operand's is at most
    // 7ff0000000000000.
    if (is_nan_bits(op[2]) || is_nan_bits(op[3]))
        return std::string(by_d ? "d is NaN, and its bit pattern lies above c's" : "c is NaN, and its bit pattern lies above d's") + same;
    // Equal patterns cover divisors such as 3 and -3, which differ in sign alone.
    if (c == d)
        return "|c| = |d|, and a tie divides by c";
    return by_d ? "|d| > |c|" : "|c| > |d|";
}

// Tells the recovery case from the names of the steps in the trace: the first step called s, a' or
// c' decides, and a null pointer means that none of them ran. The names must stay as the trace
// spells them.
const char *recovery_case(const std::vector<trace::Step> &steps)
{
    for (const trace::Step &s : steps) {
        if (s.name == "s") return "case 1, nonzero over zero: s = copysign(inf, c), x = a * s, y = s * b";
        if (s.name == "a'") return "case 2, infinite over finite: x = inf * (a'c + b'd), y = inf * (b'c - a'd)";
        if (s.name == "c'") return "case 3, finite over infinite: x = 0 * (ac' + bd'), y = 0 * (bc' - ad')";
    }
    return nullptr;
}

// Prints the traced division and then compares it with a direct call under the same mode. Returns
// 0 when they agree and 1 when they do not.
int explain(const uint64_t op[4], harness::Mode mode)
{
    const trace::Trace t = trace::divide(op[0], op[1], op[2], op[3], mode);
    const harness::Result direct = harness::divide_bits(op[0], op[1], op[2], op[3], mode);

    std::printf("(%s) / (%s), rounding %s, precision %d, step by step\n", complex_text(op[0], op[1]).c_str(),
                complex_text(op[2], op[3]).c_str(), harness::rounding_name(mode.rounding), mode.precision);
    // Which branch ran shows in the trace: its first operation divides by d or by c.
    bool by_d = false;
    // Loads may come first, so the search goes on to the first operation and stops there. It
    // compares the step's text, which ties it to the trace's spelling "c / d".
    for (const trace::Step &s : t.steps)
        if (s.kind == trace::Step::operation) {
            by_d = s.text == "c / d";
            break;
        }
    std::printf("branch  divide by %s, r = %s: %s\n", by_d ? "d" : "c", by_d ? "c / d" : "d / c",
                branch_reason(op, by_d).c_str());
    std::printf("\n%-6s %-26s %-26s %-21s %s\n", "", "operation", "extended value", "80-bit pattern", "flags");
    // `recovering` is set once y, too, has tested as NaN. `announced` keeps the recovery heading
    // to one printing, ahead of whichever row comes next.
    bool recovering = false, announced = false;
    for (const trace::Step &s : t.steps) {
        switch (s.kind) {
        case trace::Step::load:
        case trace::Step::operation:
        case trace::Step::sign: {
            // The heading waits for the first value row after the NaN tests, so it stands above
            // the steps it introduces.
            if (recovering && !announced) {
                const char *which = recovery_case(t.steps);
                std::printf("recovery  %s\n", which ? which : "no case holds: x and y stay NaN");
                announced = true;
            }
            const std::string what = s.kind == trace::Step::load ? "load " + s.text : s.text;
            std::printf("%-6s %-26s %-26s %-21s %s\n", s.name.c_str(), what.c_str(), s.decimal.c_str(),
                        pattern_text(s.value).c_str(), flag_text(s.flags).c_str());
            break;
        }
        case trace::Step::test:
            if (s.text == "x is NaN" || s.text == "y is NaN") {
                std::printf("test   %-26s %s\n", s.text.c_str(), s.truth ? "yes" : "no");
                // Recovery needs both parts to be NaN, so a number in x settles the matter. The
                // messages for y take it that x has already tested as NaN.
                if (s.text == "x is NaN" && !s.truth)
                    std::printf("        x is a number: no recovery\n");
                else if (s.text == "y is NaN" && !s.truth)
                    std::printf("        y is a number: no recovery, though x is NaN\n");
                else if (s.text == "y is NaN")
                    recovering = true;
            } else {
                std::printf("test   %-26s %s\n", s.text.c_str(), s.truth ? "yes" : "no");
            }
            break;
        case trace::Step::store:
            // Reaching a store with the heading still due means that no step followed the NaN
            // tests, hence no case applied.
            if (recovering && !announced) {
                std::printf("recovery  no case holds: x and y stay NaN\n");
                announced = true;
            }
            // A store yields a double, so its row shows the 16-digit pattern where the rows above
            // show the extended one.
            std::printf("store  %-26s %-26s %-21s %s\n", s.text.c_str(), shortest(s.bits).c_str(),
                        harness::hex(s.bits).c_str(), flag_text(s.flags).c_str());
            break;
        }
    }
    std::printf("\nresult  %s, flags %s\n", complex_text(t.x, t.y).c_str(), flag_text(t.flags).c_str());
    // Without status flags to compare, matching bits are all the check can ask for. Bits that
    // differ still fall through to the mismatch below.
    if (!flags_kept() && t.x == direct.x && t.y == direct.y) {
        std::printf("check   the same bits as a direct call of __divdc3; its flags are %s\n", kFlagsNotKept);
        return 0;
    }
    if (t.x == direct.x && t.y == direct.y && t.flags == direct.flags) {
        std::printf("check   the same bits and flags as a direct call of __divdc3\n");
        return 0;
    }
    std::printf("check   MISMATCH: a direct call of __divdc3 gives %s (%s %s), flags %s\n",
                complex_text(direct.x, direct.y).c_str(), harness::hex(direct.x).c_str(), harness::hex(direct.y).c_str(),
                flag_text(direct.flags).c_str());
    // Said again on standard error, so that it is seen when the report is redirected to a file.
    std::fprintf(stderr, "cdiv: the trace disagrees with __divdc3\n");
    return 1;
}

// A mode the platform does not keep (it refuses it, or accepts it and
// keeps another) would be reported as the division's while another one
// divided: refused like bad input.
void require_kept(const harness::Mode &mode, const std::string &where)
{
    const std::string why = harness::refusal(mode);
    if (!why.empty())
        bad_input(where + why);
}

// --batch --------------------------------------------------------------

int run_batch(harness::Mode defaults, bool with_exact)
{
    std::string line;
    // The count takes in blank and comment lines, because continue still runs the increment. The
    // numbers in messages are thus the input's own line numbers.
    for (long number = 1; std::getline(std::cin, line); number++) {
        const std::string where = "line " + std::to_string(number) + ": ";
        // Splitting at whitespace lets tabs, repeated blanks and a trailing carriage return pass.
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;)
            words.push_back(w);
        // The test for no words must come first, as words[0] does not exist on a blank line.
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
        // Each line starts again from the command line's mode, so a mode given on one line does
        // not carry over to the next.
        harness::Mode mode = defaults;
        if (words.size() >= 5) {
            const auto r = parse_rounding(words[4]);
            if (!r)
                bad_input(where + "unknown rounding mode '" + words[4] + "' (nearest, down, up, zero)");
            mode.rounding = *r;
        }
        // The precision is read as the sixth field, so it needs a rounding mode before it: four
        // operands followed by 53 alone fail above as an unknown rounding mode.
        if (words.size() == 6) {
            const auto p = parse_precision(words[5]);
            if (!p)
                bad_input(where + "unknown precision '" + words[5] + "' " + kPrecisions);
            mode.precision = *p;
        }
        // Checked for each line, after both optional fields are in and before anything is divided
        // or written for it.
        require_kept(mode, where);
        const harness::Result q = harness::divide_bits(op[0], op[1], op[2], op[3], mode);
        std::cout << harness::hex(q.x) << ' ' << harness::hex(q.y) << ' ';
        char mask[8];
        // The mask is the sum of the flag values in the help text: overflow with inexact, 08 and
        // 20, prints as 28.
        std::snprintf(mask, sizeof mask, "%02x", q.flags);
        if (!flags_kept())
            std::snprintf(mask, sizeof mask, "--");
        std::cout << mask;
        if (with_exact) {
            const Exactly e = exactly(op, mode, q.x, q.y);
            std::cout << ' ' << e.error_x << ' ' << e.error_y;
        }
        std::cout << '\n';
    }
    // getline stops in the same way at the end of input and on a read error; bad() tells the
    // second apart.
    if (std::cin.bad())
        bad_input("error reading standard input");
    return 0;
}

} // namespace

// Hides negative numbers from getopt, reads the options, then either hands over to run_batch or
// parses four operands for a single division with its optional trace and exact comparison.
int main(int argc, char **argv)
{
    harness::Mode mode;
    bool batch = false, with_explain = false, with_exact = false;

    // Negative numbers are operands wherever they stand: getopt sees each
    // as a placeholder that is not an option and gives it back in order.
    std::vector<std::string> storage;
    for (int i = 1; i < argc; i++) {
        // The placeholder is a DEL character followed by the argument's index. In "cdiv 1 -2 3 4"
        // the -2 travels as DEL and "2", and restore turns it back into argv[2].
        std::string placeholder(1, '\x7f');
        placeholder += std::to_string(i);
        storage.push_back(negative_number(argv[i]) ? placeholder : std::string(argv[i]));
    }
    // These pointers lead into the strings of storage, so they are taken once it is complete:
    // another push_back there could move the strings and leave them dangling.
    std::vector<char *> args{argv[0]};
    for (std::string &s : storage)
        args.push_back(s.data());
    // Counted before the closing null pointer is added, since argc does not include it.
    const int nargs = static_cast<int>(args.size());
    args.push_back(nullptr);
    const auto restore = [argv](const char *s) { return std::string(s[0] == '\x7f' ? argv[std::stoi(s + 1)] : s); };

    // Each long option returns the letter of its short form, so one switch serves both. The row of
    // zeros ends the table.
    static const option long_options[] = {
        {"rounding", required_argument, nullptr, 'r'}, {"precision", required_argument, nullptr, 'p'},
        {"explain", no_argument, nullptr, 'e'},        {"exact", no_argument, nullptr, 'x'},
        {"batch", no_argument, nullptr, 'b'},          {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},        {nullptr, 0, nullptr, 0},
    };
    std::vector<std::string> operands;
    // Silences getopt's own messages; the ':' and default cases below word them in the tool's
    // style.
    opterr = 0;
    // "-": operands come back as code 1, in order; ":": a missing value is told apart.
    for (int c; (c = getopt_long(nargs, args.data(), "-:r:p:exbhV", long_options, nullptr)) != -1;) {
        switch (c) {
        case 1: operands.push_back(restore(optarg)); break;
        case 'r': {
            // Restored before parsing, so that after "-r -5" the message quotes -5 and not the
            // placeholder.
            const std::string value = restore(optarg);
            const auto r = parse_rounding(value);
            if (!r)
                bad_input("--rounding: unknown mode '" + value + "' (nearest, down, up, zero)");
            mode.rounding = *r;
            break;
        }
        case 'p': {
            const std::string value = restore(optarg);
            const auto p = parse_precision(value);
            if (!p)
                bad_input("--precision: unknown precision '" + value + "' " + kPrecisions);
            mode.precision = *p;
            break;
        }
        case 'e': with_explain = true; break;
        case 'x': with_exact = true; break;
        case 'b': batch = true; break;
        // Help and version act as soon as they are reached: a bad option value before them is
        // still reported, while anything after them goes unread.
        case 'h':
            std::fputs(kHelp, stdout);
#if DIVDC3_SOFT
            std::fputs("\nThis is the portable build: it rounds every operation to 64 bits, whatever\n"
                       "the precision control, so --precision takes 64 alone.\n",
                       stdout);
#endif
            return 0;
        case 'V': std::printf("cdiv (divdc3) %s\n", DIVDC3_VERSION); return 0;
        case ':': {
            // A value is missing when the arguments run out, so the last element read is the
            // option itself. In a cluster such as -xp, optopt supplies the letter p.
            const std::string arg = args[optind - 1];
            bad_input((arg.rfind("--", 0) == 0 ? arg.substr(0, arg.find('=')) : std::string("-") + char(optopt)) +
                      " needs a value");
        }
        default: {
            const std::string arg = args[optind - 1];
            bad_input("unknown option '" + (arg.rfind("--", 0) == 0 ? arg.substr(0, arg.find('=')) : std::string("-") + char(optopt)) +
                      "' (see cdiv --help)");
        }
        }
    }
    // After --, everything is an operand.
    for (int i = optind; i < nargs; i++)
        operands.push_back(restore(args[i]));

    // Conflicts are judged after all options are read, so their order on the command line does not
    // matter.
    if (batch) {
        if (with_explain)
            bad_input("--explain shows one division; it does not take --batch");
        if (!operands.empty())
            bad_input("--batch reads its operands from standard input, not the command line");
        return run_batch(mode, with_exact);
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
    // Must come before explain and the division, as both run under this mode.
    require_kept(mode, "");

    if (with_explain) {
        const int status = explain(op, mode);
        if (!with_exact)
            return status;
        std::printf("\n");
    }

    // The mode holds for the division alone; printing runs under the defaults.
    const harness::Result q = harness::divide_bits(op[0], op[1], op[2], op[3], mode);
    std::printf("(%s) / (%s), rounding %s, precision %d\n", complex_text(op[0], op[1]).c_str(),
                complex_text(op[2], op[3]).c_str(), harness::rounding_name(mode.rounding), mode.precision);
    // Ten columns fit the label "exact real"; without it, six are enough for the rest.
    const int width = with_exact ? 10 : 6;
    print_part(width, "real", q.x);
    print_part(width, "imag", q.y);
    std::printf("%-*s %s\n", width, "flags", flags_kept() ? flag_text(q.flags).c_str() : kFlagsNotKept);
    if (with_exact) {
        const Exactly e = exactly(op, mode, q.x, q.y);
        const auto error = [](const std::string &err) {
            // An error starting with a digit is a number and gets its unit, as in "error 0.5 ulp";
            // a word such as exact-zero stands alone.
            return "   error " + err + (err[0] >= '0' && err[0] <= '9' ? " ulp" : "");
        };
        if (e.defined) {
            print_part(width, "exact real", e.x, error(e.error_x));
            print_part(width, "exact imag", e.y, error(e.error_y));
        } else {
            // With no exact quotient there is no value to print in three forms, so the words take
            // its place.
            std::printf("%-*s %s\n%-*s %s\n", width, "exact real", e.error_x.c_str(), width, "exact imag",
                        e.error_y.c_str());
        }
    }
    return 0;
}
