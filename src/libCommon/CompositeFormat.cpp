/*
 * Fills composite formats such as "{0,-8:F2}" from a list of std::any arguments. TryFormat walks
 * the text, copies literals and parses the items; FormatValue picks a formatter by the argument's
 * exact type, and the result is padded to the item's width. Numbers pass through Number (the raw
 * value) and Decimal (its digits as text), so rounding, grouping and exponents work on decimal
 * strings instead of binary values. Helpers report failure by returning false with a text in
 * error, which Format logs before it falls back to the unformatted text.
 */
#include "src/libCommon/CompositeFormat.h"

#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "src/libCommon/DateTime.h"

namespace libCommon {
namespace {

// Limits that keep a bad format from asking for an absurd amount of memory.
constexpr int kMaxIndex = 1000000;
// ReadInt treats its limit as exclusive, so the widest field is 99999 characters.
constexpr int kMaxWidth = 100000;
constexpr int kMaxPrecision = 99;

// ---- numbers ----

// A number as decimal digits: integer part without leading zeros ("0" for none) and fraction.
struct Decimal {
    // The sign is kept apart from the digits, so a negative value rounded to zero still has it
    // set; the formatters check for zero before they print a minus.
    bool neg = false;
    std::string ip = "0";
    std::string fp;

    bool IsZero() const {
        for (char c : ip)
            if (c != '0') return false;
        for (char c : fp)
            if (c != '0') return false;
        return true;
    }
};

void StripLeadingZeros(std::string& s) {
    size_t z = 0;
    // Stops before the last character, so "007" becomes "7" and "000" becomes "0", not an empty
    // string.
    while (z + 1 < s.size() && s[z] == '0')
        ++z;
    s.erase(0, z);
}

// A numeric argument before formatting. Integers use neg, mag and bits; floating kinds use value
// alone, and their sign is read from it later, so neg stays false for them.
struct Number {
    enum class Kind { Integer, Float, Double };
    Kind kind = Kind::Integer;
    bool neg = false;
    uint64_t mag = 0;  // integers: magnitude
    uint64_t bits = 0; // integers: two's complement bits at the type's width, for hex
    double value = 0;  // floating kinds
};

template <class I> Number FromInteger(I v) {
    Number n;
    n.kind = Number::Kind::Integer;
    if constexpr (std::is_signed_v<I>) {
        n.neg = v < 0;
        // Subtracting in unsigned arithmetic gives the magnitude even for the lowest value: for a
        // signed char of -128 it is 128, and the lowest 64-bit integer, whose negation would
        // overflow as a signed number, works the same way.
        n.mag = n.neg ? static_cast<uint64_t>(0) - static_cast<uint64_t>(static_cast<int64_t>(v))
                      : static_cast<uint64_t>(v);
    } else {
        n.mag = static_cast<uint64_t>(v);
    }
    using U = std::make_unsigned_t<I>;
    // Going through the unsigned type of the same width first prevents sign extension to 64 bits:
    // an int of -1 is kept as FFFFFFFF, not as sixteen F digits.
    n.bits = static_cast<uint64_t>(static_cast<U>(v));
    return n;
}

// Integers skip the floating path, so 64-bit values keep all their digits instead of being cut to
// 15.
Decimal ExactDecimal(const Number& n) {
    Decimal d;
    d.neg = n.neg;
    d.ip = std::to_string(n.mag);
    return d;
}

// `sig` significant digits of a finite value, rounded by the C library.
Decimal FloatingDecimal(double v, int sig) {
    Decimal d;
    d.neg = std::signbit(v);
    // Room enough for the longest request: precision has at most two digits, so 99 significant
    // digits plus point and exponent fit.
    std::array<char, 160> buf{};
    // Scientific notation yields the digits and the place of the point separately: 1234.5 with 7
    // digits prints "1.234500e+03", so digits is "1234500" and exp is 3, which splits into "1234"
    // and "500".
    std::snprintf(buf.data(), buf.size(), "%.*e", sig - 1, std::fabs(v));
    std::string s(buf.data());
    size_t e = s.find('e');
    std::string digits;
    for (size_t i = 0; i < e; ++i)
        if (s[i] != '.') digits += s[i];
    int exp = std::atoi(s.c_str() + e + 1);
    if (exp >= 0) {
        size_t intLen = static_cast<size_t>(exp) + 1;
        // Fewer digits than integer places means the rest is filled with zeros: 1e20 with 15
        // digits becomes a 1 followed by 20 zeros.
        if (digits.size() <= intLen) {
            d.ip = digits + std::string(intLen - digits.size(), '0');
        } else {
            d.ip = digits.substr(0, intLen);
            d.fp = digits.substr(intLen);
        }
    } else {
        d.ip = "0";
        // An exponent of -3 puts two zeros after the point, so 0.00123 with 7 digits gives the
        // fraction "001230000".
        d.fp = std::string(static_cast<size_t>(-exp - 1), '0') + digits;
    }
    StripLeadingZeros(d.ip);
    return d;
}

// The digits the game's runtime would print: 15 significant digits for double, 7 for float.
Decimal ToDecimal(const Number& n) {
    switch (n.kind) {
    case Number::Kind::Integer:
        return ExactDecimal(n);
    case Number::Kind::Float:
        // Seven digits cut off the tail that widening to double exposes: 0.1f is about 0.100000001
        // as a double but comes out as 0.1000000.
        return FloatingDecimal(n.value, 7);
    case Number::Kind::Double:
        return FloatingDecimal(n.value, 15);
    }
    return {};
}

// Adds one to the last digit of a digit string; returns true when it grew by a leading "1".
bool Increment(std::string& digits) {
    // Carries from the right: "199" becomes "200" and returns false, while "99" turns into "00"
    // and then "100" and returns true.
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] == '9') {
            digits[i] = '0';
        } else {
            ++digits[i];
            return false;
        }
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// Rounds half away from zero to `places` fraction digits (padding with zeros).
void RoundTo(Decimal& d, size_t places) {
    if (d.fp.size() <= places) {
        d.fp.append(places - d.fp.size(), '0');
        return;
    }
    // The decision looks at one decimal digit of the text, not at the binary value: 2.675 is
    // stored slightly lower, yet its 15-digit text has a 5 in the third place, so two places give
    // 2.68.
    bool up = d.fp[places] >= '5';
    d.fp.resize(places);
    if (!up) return;
    // Both parts are joined so that a carry can cross the point: 9.996 to two places gives "999",
    // then "1000", which splits into "10" and "00".
    std::string all = d.ip + d.fp;
    Increment(all);
    d.ip = all.substr(0, all.size() - places);
    d.fp = all.substr(all.size() - places);
    StripLeadingZeros(d.ip);
}

void TimesHundred(Decimal& d) {
    if (d.fp.size() < 2) d.fp.append(2 - d.fp.size(), '0');
    d.ip += d.fp.substr(0, 2);
    d.fp.erase(0, 2);
    StripLeadingZeros(d.ip);
}

std::string Grouped(const std::string& ip) {
    std::string out;
    for (size_t i = 0; i < ip.size(); ++i) {
        out += ip[i];
        // Counts the digits still to come, so groups are formed from the right: "1234567" gets
        // commas with 6 and 3 digits left, giving "1,234,567".
        size_t left = ip.size() - 1 - i;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out;
}

// Significant digits (no leading zeros) and the power of ten of the first one.
void Significant(const Decimal& d, std::string& sig, int& exp10) {
    std::string all = d.ip + d.fp;
    size_t first = all.find_first_not_of('0');
    // Zero has no first significant digit, so it is given as "0" with exponent 0.
    if (first == std::string::npos) {
        sig = "0";
        exp10 = 0;
        return;
    }
    sig = all.substr(first);
    // For 0.0123 the joined digits are "00123" and first is 2, so the exponent is 1 - 1 - 2 = -2;
    // for 12.5 it is 2 - 1 - 0 = 1.
    exp10 = static_cast<int>(d.ip.size()) - 1 - static_cast<int>(first);
}

// Rounds a significant-digit string half away from zero to `count` digits.
void RoundSignificant(std::string& sig, int& exp10, size_t count) {
    if (sig.size() <= count) return;
    bool up = sig[count] >= '5';
    sig.resize(count);
    // A carry out of the front adds a digit, which is dropped again and moved into the exponent:
    // "996" cut to two digits becomes "100", then "10" with exp10 one higher.
    if (up && Increment(sig)) {
        sig.pop_back();
        ++exp10;
    }
}

std::string ExponentText(int exp10, bool upper, int minDigits) {
    std::string digits = std::to_string(std::abs(exp10));
    // minDigits is a minimum, so a longer exponent is not cut: 5 with two digits gives "05", and
    // 123 stays "123".
    if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), '0');
    return std::string(1, upper ? 'E' : 'e') + (exp10 < 0 ? "-" : "+") + digits;
}

std::string Signed(bool neg, const std::string& body) {
    return neg ? "-" + body : body;
}

// General format of a floating value with `precision` significant digits.
std::string GeneralFloating(const Number& n, int precision, bool upper) {
    int base = n.kind == Number::Kind::Float ? 7 : 15;
    // More digits than the type's usual 7 or 15 need a fresh conversion from the value, as the
    // shorter text no longer has them. For fewer digits the usual text is rounded once more below.
    Decimal d = precision > base ? FloatingDecimal(n.value, precision) : ToDecimal(n);
    std::string sig;
    int exp10 = 0;
    Significant(d, sig, exp10);
    RoundSignificant(sig, exp10, static_cast<size_t>(precision));
    // Trailing zeros go here and come back below where they stand for whole places: 1500000
    // becomes "15" with exp10 6, and the integer branch fills it up to seven digits.
    while (sig.size() > 1 && sig.back() == '0')
        sig.pop_back();
    // Negative zero prints as "0", without a sign.
    bool neg = d.neg && sig != "0";
    // Chooses between plain and scientific notation. With precision 15, 1e15 has exponent 15 and
    // prints "1E+15" while 1e14 is written out; 0.0001 stays plain and 0.00001 prints "1E-05".
    if (exp10 >= precision || exp10 < -4) {
        std::string body = sig.substr(0, 1);
        if (sig.size() > 1) body += "." + sig.substr(1);
        return Signed(neg, body + ExponentText(exp10, upper, 2));
    }
    std::string body;
    if (exp10 < 0) {
        body = "0." + std::string(static_cast<size_t>(-exp10 - 1), '0') + sig;
    } else if (sig.size() <= static_cast<size_t>(exp10) + 1) {
        body = sig + std::string(static_cast<size_t>(exp10) + 1 - sig.size(), '0');
    } else {
        body =
            sig.substr(0, static_cast<size_t>(exp10) + 1) + "." + sig.substr(static_cast<size_t>(exp10) + 1);
    }
    return Signed(neg, body);
}

bool RoundTrips(double v, int precision, bool isFloat) {
    std::array<char, 64> buf{};
    // Prints the value with the given number of digits and reads it back to see whether anything
    // was lost.
    std::snprintf(buf.data(), buf.size(), "%.*g", precision, v);
    // A float must be compared at its own width: the text "0.1" read as a double differs from 0.1f
    // widened to double.
    if (isFloat) return std::strtof(buf.data(), nullptr) == static_cast<float>(v);
    return std::strtod(buf.data(), nullptr) == v;
}

// Custom numeric pattern: 0 and # digit places, "." point, "," grouping, "%" per cent, the rest
// literal (quoted with ' or ", or escaped with \).
bool CustomNumber(const Number& n, std::string_view pattern, std::string& out, std::string& error) {
    // Works in passes: the pattern is cut into tokens, the tokens are counted to learn how many
    // places there are and which are mandatory, the number is rounded to fit, and then the tokens
    // are walked again to write the text.
    enum class Tok { Zero, Hash, Point, Comma, Percent, Literal };
    struct Token {
        Tok kind;
        std::string text;
    };
    std::vector<Token> toks;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        switch (c) {
        case '0':
            toks.push_back({Tok::Zero, {}});
            break;
        case '#':
            toks.push_back({Tok::Hash, {}});
            break;
        case '.':
            toks.push_back({Tok::Point, {}});
            break;
        case ',':
            toks.push_back({Tok::Comma, {}});
            break;
        case '%':
            toks.push_back({Tok::Percent, {}});
            break;
        case '\\':
            if (i + 1 >= pattern.size()) {
                error = "number format ends in an escape";
                return false;
            }
            // The escaped character is consumed here, so an escaped "0" is text and not a digit
            // place.
            toks.push_back({Tok::Literal, std::string(1, pattern[++i])});
            break;
        case '\'':
        case '"': {
            size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) {
                error = "number format has an unclosed quote";
                return false;
            }
            toks.push_back({Tok::Literal, std::string(pattern.substr(i + 1, close - i - 1))});
            // Resumes at the closing quote, which the loop's own step then passes.
            i = close;
            break;
        }
        default:
            toks.push_back({Tok::Literal, std::string(1, c)});
        }
    }

    // Only the first point counts; later ones are literal.
    bool seenPoint = false, group = false, seenIntDigit = false;
    // intZeroFrom is the position of the first "0" among the integer places. That place and the
    // ones after it are mandatory: "#00#" has 4 places and intZeroFrom 1, so intMin becomes 3.
    int intPlaces = 0, intZeroFrom = -1, fracPlaces = 0, fracMin = 0, percents = 0;
    for (auto& t : toks) {
        if (t.kind == Tok::Point) {
            if (seenPoint) t = {Tok::Literal, "."};
            seenPoint = true;
        } else if (t.kind == Tok::Zero || t.kind == Tok::Hash) {
            if (seenPoint) {
                ++fracPlaces;
                // The last "0" makes the places before it mandatory too: ".#0#" gives fracPlaces 3
                // and fracMin 2.
                if (t.kind == Tok::Zero) fracMin = fracPlaces;
            } else {
                if (t.kind == Tok::Zero && intZeroFrom < 0) intZeroFrom = intPlaces;
                ++intPlaces;
                seenIntDigit = true;
            }
        } else if (t.kind == Tok::Comma) {
            // A comma asks for grouping only after an integer digit place and before the point;
            // elsewhere it has no effect, and it is not printed as text.
            if (!seenPoint && seenIntDigit) group = true;
        } else if (t.kind == Tok::Percent) {
            ++percents;
        }
    }
    int intMin = intZeroFrom < 0 ? 0 : intPlaces - intZeroFrom;

    Decimal d = ToDecimal(n);
    for (int p = 0; p < percents; ++p)
        TimesHundred(d);
    // Rounding must follow the percent scaling: 0.1256 with "0.0%" becomes 12.56 and then 12.6,
    // whereas rounding first would leave 10.0.
    RoundTo(d, static_cast<size_t>(fracPlaces));
    std::string frac = d.fp;
    // Optional zeros are dropped down to the mandatory places: 1.5 with "0.0##" is rounded to
    // "500" and shortened to "5", so it prints "1.5".
    while (static_cast<int>(frac.size()) > fracMin && frac.back() == '0')
        frac.pop_back();
    // A zero whole part counts as no digits, so 0.5 with "#.0" prints ".5"; a "0" place brings the
    // digit back through intMin.
    std::string digits = d.ip == "0" ? "" : d.ip;
    if (static_cast<int>(digits.size()) < intMin) digits.insert(0, intMin - digits.size(), '0');

    std::string body;
    int intSlot = 0, fracSlot = 0;
    const int len = static_cast<int>(digits.size());
    auto emitDigit = [&](int p) {
        body += digits[static_cast<size_t>(p)];
        // Grouping depends on the digits left in the number, not on pattern places, so extra
        // digits written at the first place get their commas too.
        int left = len - 1 - p;
        if (group && left > 0 && left % 3 == 0) body += ',';
    };
    bool inFraction = false;
    for (auto& t : toks) {
        switch (t.kind) {
        case Tok::Zero:
        case Tok::Hash:
            if (inFraction) {
                // Places beyond the shortened fraction write nothing, but their slots are still
                // counted.
                if (fracSlot < static_cast<int>(frac.size())) body += frac[static_cast<size_t>(fracSlot)];
                ++fracSlot;
            } else {
                // Digits are aligned to the right of the pattern, and the first place also writes
                // those that do not fit. 12345 in "00-00" has 5 digits for 4 places, so the first
                // place writes "12" and the result is "123-45". With too few digits p is negative
                // and the place stays blank.
                int p = len - intPlaces + intSlot; // the digit this place shows
                if (intSlot == 0)
                    for (int q = 0; q <= p; ++q)
                        emitDigit(q);
                else if (p >= 0)
                    emitDigit(p);
                ++intSlot;
            }
            break;
        case Tok::Point:
            inFraction = true;
            if (intPlaces == 0) body += digits; // ".00" still shows the whole part
            // The point disappears together with an empty fraction: 2 with "0.##" prints "2".
            if (!frac.empty()) body += '.';
            break;
        case Tok::Comma:
            break;
        case Tok::Percent:
            body += '%';
            break;
        case Tok::Literal:
            body += t.text;
            break;
        }
    }
    // The sign is decided after rounding, so -0.001 with "0.00" prints "0.00". It goes before the
    // whole body, literals included: -5 with "a0" prints "-a5".
    out = Signed(d.neg && !d.IsZero(), body);
    return true;
}

bool FormatNumber(const Number& n, std::string_view itemFormat, std::string& out, std::string& error) {
    bool isInt = n.kind == Number::Kind::Integer;
    char letter = itemFormat.empty() ? 'G' : itemFormat[0];
    // A letter followed by nothing but digits is a standard format such as "F2". Other texts are
    // custom patterns, so "0.00" and "F2x" go to CustomNumber.
    bool standard = itemFormat.empty() || std::isalpha(static_cast<unsigned char>(letter));
    int precision = -1;
    if (standard && itemFormat.size() > 1) {
        for (size_t i = 1; i < itemFormat.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(itemFormat[i]))) standard = false;
        if (standard) {
            // Letter plus two digits is the longest accepted form: "F99" passes and "F100" is an
            // error.
            if (itemFormat.size() > 3) {
                error = "precision out of range in format '" + std::string(itemFormat) + "'";
                return false;
            }
            precision = std::atoi(std::string(itemFormat.substr(1)).c_str());
        }
    }
    if (!standard) return CustomNumber(n, itemFormat, out, error);

    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    // Checked before the non-finite case, so NaN with "D" reports the format as wrong rather than
    // printing a word.
    if ((upper == 'D' || upper == 'X') && !isInt) {
        error = std::string("format '") + letter + "' is for integers only";
        return false;
    }
    if (!isInt && !std::isfinite(n.value)) {
        // The letter is still validated, so a bad format is reported whatever the value happens to
        // be.
        if (upper != 'F' && upper != 'N' && upper != 'P' && upper != 'E' && upper != 'G' && upper != 'R') {
            error = std::string("unknown number format '") + letter + "'";
            return false;
        }
        out = std::isnan(n.value) ? "NaN" : (n.value < 0 ? "-Infinity" : "Infinity");
        return true;
    }
    switch (upper) {
    case 'D': {
        std::string digits = std::to_string(n.mag);
        // Precision is a minimum digit count that leaves out the sign: -5 with "D3" prints "-005".
        if (precision > static_cast<int>(digits.size())) digits.insert(0, precision - digits.size(), '0');
        out = Signed(n.neg, digits);
        return true;
    }
    case 'X': {
        std::array<char, 32> buf{};
        // Uses the two's complement bits, so no minus appears: an int of -1 prints "FFFFFFFF". The
        // case of the format letter sets the case of the digits, and "X4" pads 255 to "00FF".
        std::snprintf(buf.data(), buf.size(), letter == 'X' ? "%llX" : "%llx",
                      static_cast<unsigned long long>(n.bits));
        std::string digits(buf.data());
        if (precision > static_cast<int>(digits.size())) digits.insert(0, precision - digits.size(), '0');
        out = digits;
        return true;
    }
    case 'F':
    case 'N':
    case 'P': {
        Decimal d = ToDecimal(n);
        if (upper == 'P') TimesHundred(d);
        // Two places unless the format says otherwise: 1234.5 gives "1234.50" with "F" and
        // "1,234.50" with "N", and 0.256 gives "25.60 %" with "P".
        size_t places = precision < 0 ? 2 : static_cast<size_t>(precision);
        RoundTo(d, places);
        std::string body = upper == 'F' ? d.ip : Grouped(d.ip);
        if (places > 0) body += "." + d.fp;
        if (upper == 'P') body += " %";
        out = Signed(d.neg && !d.IsZero(), body);
        return true;
    }
    case 'E': {
        std::string sig;
        int exp10 = 0;
        Decimal d = ToDecimal(n);
        Significant(d, sig, exp10);
        size_t places = precision < 0 ? 6 : static_cast<size_t>(precision);
        // One digit stands before the point, hence places + 1: 12345.678 with "E2" keeps "123" and
        // exponent 4 and prints "1.23E+004".
        RoundSignificant(sig, exp10, places + 1);
        // Short digit strings are filled up, so the integer 5 with "E2" prints "5.00E+000".
        if (sig.size() < places + 1) sig.append(places + 1 - sig.size(), '0');
        std::string body = sig.substr(0, 1);
        if (places > 0) body += "." + sig.substr(1);
        body += ExponentText(exp10, letter == 'E', 3);
        out = Signed(d.neg && !d.IsZero(), body);
        return true;
    }
    case 'G':
    case 'R':
        // Integers print in full and ignore a precision: 12345 with "G3" stays "12345".
        if (isInt) {
            out = Signed(n.neg, std::to_string(n.mag));
            return true;
        }
        if (upper == 'R') {
            bool isFloat = n.kind == Number::Kind::Float;
            int shortP = isFloat ? 7 : 15;
            // Tries the short form first and takes the longer one when reading back would change
            // the value; 9 digits for float and 17 for double are enough to identify a value
            // exactly.
            precision = RoundTrips(n.value, shortP, isFloat) ? shortP : (isFloat ? 9 : 17);
        } else if (precision <= 0) {
            precision = n.kind == Number::Kind::Float ? 7 : 15;
        }
        out = GeneralFloating(n, precision, letter == 'G' || letter == 'R');
        return true;
    default:
        error = std::string("unknown number format '") + letter + "'";
        return false;
    }
}

// ---- date-times ----

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Starts with Sunday because the index comes from weekday::c_encoding(), where Sunday is 0.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The width covers the digits and not the sign: -5 with width 2 gives "-05".
std::string Padded(int64_t v, int width) {
    std::string s = std::to_string(v < 0 ? -v : v);
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), '0');
    return v < 0 ? "-" + s : s;
}

// Expands a one-letter date format into a custom pattern that FormatDate then interprets. An empty
// view marks an unknown letter. The views refer to string literals, so they stay valid after the
// return.
std::string_view StandardDatePattern(char c) {
    switch (c) {
    case 'd':
        return "MM/dd/yyyy";
    case 'D':
        return "dddd, dd MMMM yyyy";
    case 'f':
        return "dddd, dd MMMM yyyy HH:mm";
    case 'F':
        return "dddd, dd MMMM yyyy HH:mm:ss";
    case 'g':
        return "MM/dd/yyyy HH:mm";
    case 'G':
        return "MM/dd/yyyy HH:mm:ss";
    case 'M':
    case 'm':
        return "MMMM dd";
    case 'o':
    case 'O':
        return "yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffff";
    case 's':
        return "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
    case 't':
        return "HH:mm";
    case 'T':
        return "HH:mm:ss";
    case 'u':
        return "yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
    case 'Y':
    case 'y':
        return "yyyy MMMM";
    default:
        return {};
    }
}

bool FormatDate(const DateTime& t, std::string_view itemFormat, std::string& out, std::string& error) {
    using namespace std::chrono;
    std::string_view pattern = itemFormat.empty() ? StandardDatePattern('G') : itemFormat;
    // A single character names a standard format, and "%" is the way to ask for a one-letter
    // custom pattern: "d" prints the whole date, "%d" only the day of the month.
    if (itemFormat.size() == 1) {
        pattern = StandardDatePattern(itemFormat[0]);
        if (pattern.empty()) {
            error = "unknown date format '" + std::string(itemFormat) + "'";
            return false;
        }
    } else if (itemFormat.size() == 2 && itemFormat[0] == '%') {
        pattern = itemFormat.substr(1);
    }

    // floor rounds down also before 1970, so t - day stays between 0 and 24 hours; truncation
    // would give negative times there.
    const local_days day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> hms{t - day};
    const int year = static_cast<int>(ymd.year());
    const int month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
    const int wday = static_cast<int>(weekday{day}.c_encoding());
    const int hour = static_cast<int>(hms.hours().count());
    const int minute = static_cast<int>(hms.minutes().count());
    const int second = static_cast<int>(hms.seconds().count());
    // Milliseconds are the finest unit kept, so the last four of the seven places are zeros: 45 ms
    // gives "0450000".
    const std::string fraction7 = Padded(hms.subseconds().count(), 3) + "0000";
    // This is the offset the engine clock reports, independent of t; the "z" and "K" parts print
    // it.
    const int64_t offsetMin = engine::Clock::LocalOffsetSeconds() / 60;

    std::string body;
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        // The length of a run of equal letters selects the form: "d" gives 5, "dd" gives 05, "ddd"
        // the short day name and longer runs the full one.
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        const int n = static_cast<int>(run);
        switch (c) {
        case 'd':
            if (n <= 2)
                body += Padded(mday, n);
            else
                body += n == 3 ? std::string(kDays[wday], 3) : kDays[wday];
            break;
        case 'f':
        case 'F': {
            if (n > 7) {
                error = "too many fraction digits in date format '" + std::string(itemFormat) + "'";
                return false;
            }
            std::string f = fraction7.substr(0, run);
            // "F" drops trailing zeros where "f" keeps them: 450 ms prints "450" for "fff" and
            // "45" for "FFF". With 0 ms "FFF" adds nothing, though a point written before it
            // remains.
            if (c == 'F') {
                while (!f.empty() && f.back() == '0')
                    f.pop_back();
            }
            body += f;
            break;
        }
        case 'g':
            body += "A.D.";
            break;
        case 'h':
            // Hours 0 and 12 both show as 12, and 13 shows as 1.
            body += Padded(hour % 12 == 0 ? 12 : hour % 12, n >= 2 ? 2 : 1);
            break;
        case 'H':
            body += Padded(hour, n >= 2 ? 2 : 1);
            break;
        case 'm':
            body += Padded(minute, n >= 2 ? 2 : 1);
            break;
        case 's':
            body += Padded(second, n >= 2 ? 2 : 1);
            break;
        case 'M':
            if (n <= 2)
                body += Padded(month, n);
            else
                body += n == 3 ? std::string(kMonths[month - 1], 3) : kMonths[month - 1];
            break;
        case 't':
            body += n == 1 ? (hour < 12 ? "A" : "P") : (hour < 12 ? "AM" : "PM");
            break;
        case 'y':
            // One or two letters print the year within its century, more print it in full: 2024
            // gives "24" for "yy", "2024" for "yyy" and "02024" for five letters.
            body += n <= 2 ? Padded(year % 100, n) : Padded(year, n);
            break;
        case 'z':
        case 'K': {
            std::string sign = offsetMin < 0 ? "-" : "+";
            // Splitting the absolute value keeps the minus off the minutes: -330 gives "-05:30".
            // "K" and three or more "z" share this full form.
            int64_t a = offsetMin < 0 ? -offsetMin : offsetMin;
            if (c == 'z' && n == 1)
                body += sign + std::to_string(a / 60);
            else if (c == 'z' && n == 2)
                body += sign + Padded(a / 60, 2);
            else
                body += sign + Padded(a / 60, 2) + ":" + Padded(a % 60, 2);
            break;
        }
        case '\'':
        case '"': {
            size_t close = pattern.find(c, i + 1);
            if (close == std::string_view::npos) {
                error = "date format has an unclosed quote";
                return false;
            }
            body += pattern.substr(i + 1, close - i - 1);
            // Jumps past the closing quote and skips the step by run below. That matters for two
            // adjacent quotes, which count as a run of 2 but are an empty literal.
            i = close + 1;
            continue;
        }
        case '\\':
            if (i + 1 >= pattern.size()) {
                error = "date format ends in an escape";
                return false;
            }
            body += pattern[i + 1];
            i += 2;
            continue;
        case '%':
            // Marks a one-letter custom pattern; on its own it means nothing.
            i += 1;
            continue;
        default:
            // The whole run is copied, since the step below passes all of it.
            body.append(run, c);
        }
        i += run;
    }
    out = std::move(body);
    return true;
}

// ---- values ----

template <class T> const T* As(const std::any& a) {
    // Gives null unless the any holds exactly T; no conversion takes place, which is why the
    // callers test one type after another.
    return std::any_cast<T>(&a);
}

// Loads a numeric argument into n and returns false for other types. bool and char are not numbers
// here; FormatValue handles them before it calls this.
bool NumberOf(const std::any& a, Number& n) {
    const std::type_info& t = a.type();
// The match is by exact type, so integer types of equal size, such as long and long long, need
// separate cases.
#define BP_INTEGER_CASE(T)                                                                                   \
    if (t == typeid(T)) {                                                                                    \
        n = FromInteger(*As<T>(a));                                                                          \
        return true;                                                                                         \
    }
    BP_INTEGER_CASE(signed char)
    BP_INTEGER_CASE(unsigned char)
    BP_INTEGER_CASE(short)
    BP_INTEGER_CASE(unsigned short)
    BP_INTEGER_CASE(int)
    BP_INTEGER_CASE(unsigned int)
    BP_INTEGER_CASE(long)
    BP_INTEGER_CASE(unsigned long)
    BP_INTEGER_CASE(long long)
    BP_INTEGER_CASE(unsigned long long)
#undef BP_INTEGER_CASE
    if (t == typeid(float)) {
        n.kind = Number::Kind::Float;
        n.value = static_cast<double>(*As<float>(a));
        return true;
    }
    if (t == typeid(double)) {
        n.kind = Number::Kind::Double;
        n.value = *As<double>(a);
        return true;
    }
    if (t == typeid(long double)) {
        // Narrowed to double, so it prints with at most the digits a double would give.
        n.kind = Number::Kind::Double;
        n.value = static_cast<double>(*As<long double>(a));
        return true;
    }
    return false;
}

bool FormatValue(const std::any& a, std::string_view itemFormat, std::string& out, std::string& error) {
    if (!a.has_value()) {
        // An argument without a value is shown as empty text and is not an error; the item's width
        // still applies.
        out.clear();
        return true;
    }
    const std::type_info& t = a.type();
    if (t == typeid(std::string)) {
        // Strings, like bool and char below, ignore the item format: "{0:F2}" with a string prints
        // the string unchanged.
        out = *As<std::string>(a);
        return true;
    }
    if (t == typeid(const char*) || t == typeid(char*)) {
        const char* s = t == typeid(char*) ? *As<char*>(a) : *As<const char*>(a);
        // A null C string shows as empty text, as constructing a std::string from it would be
        // undefined.
        out = s ? s : "";
        return true;
    }
    if (t == typeid(std::string_view)) {
        out = std::string(*As<std::string_view>(a));
        return true;
    }
    if (t == typeid(bool)) {
        out = *As<bool>(a) ? "True" : "False";
        return true;
    }
    if (t == typeid(char)) {
        out = std::string(1, *As<char>(a));
        return true;
    }
    if (t == typeid(std::nullptr_t)) {
        out.clear();
        return true;
    }
    if (t == typeid(DateTime)) return FormatDate(*As<DateTime>(a), itemFormat, out, error);
    if (t == typeid(engine::Vec2) || t == typeid(engine::Vec3)) {
        // The item format applies to each component, with one decimal as the default: (1, 2.25)
        // prints "(1.0, 2.3)".
        std::string_view part = itemFormat.empty() ? std::string_view("F1") : itemFormat;
        std::vector<float> comps;
        if (const auto* v2 = As<engine::Vec2>(a))
            comps = {v2->x, v2->y};
        else if (const auto* v3 = As<engine::Vec3>(a))
            comps = {v3->x, v3->y, v3->z};
        std::string body = "(";
        for (size_t i = 0; i < comps.size(); ++i) {
            std::string c;
            if (!FormatNumber(Number{Number::Kind::Float, false, 0, 0, static_cast<double>(comps[i])}, part,
                              c, error))
                return false;
            body += (i ? ", " : "") + c;
        }
        out = body + ")";
        return true;
    }
    Number n;
    if (NumberOf(a, n)) return FormatNumber(n, itemFormat, out, error);
    // An unsupported type is an error carrying its type name, so the caller can log which argument
    // was wrong.
    error = std::string("argument of a type that cannot be shown (") + t.name() + ")";
    return false;
}

// Counts UTF-8 characters for the padding by skipping continuation bytes, which have the form
// 10xxxxxx: a two-byte letter counts as 1. Measuring bytes would make such text look wider than it
// is.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Reads an unsigned decimal number and advances i past it. It fails without a digit or once the
// value reaches limit; i may then have moved, so callers give up on failure.
bool ReadInt(std::string_view f, size_t& i, int limit, int& value) {
    if (i >= f.size() || !std::isdigit(static_cast<unsigned char>(f[i]))) return false;
    long long v = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) {
        v = v * 10 + (f[i] - '0');
        // Testing after each digit keeps v small enough that a long run of digits cannot overflow
        // it.
        if (v >= limit) return false;
        ++i;
    }
    value = static_cast<int>(v);
    return true;
}

void SkipSpaces(std::string_view f, size_t& i) {
    while (i < f.size() && f[i] == ' ')
        ++i;
}

} // namespace

// Builds the text in a local string, so out changes only on success and error only on failure. An
// item has the form {index,width:format}, with width and format optional, and the first problem
// found ends the work.
bool CompositeFormat::TryFormat(std::string_view f, const ObjectArray& args, std::string& out,
                                std::string& error) {
    std::string result;
    result.reserve(f.size() + 16);
    const size_t n = f.size();
    size_t i = 0;
    while (i < n) {
        char c = f[i];
        if (c == '}') {
            // "}}" stands for one brace; a single "}" outside an item is an error.
            if (i + 1 < n && f[i + 1] == '}') {
                result += '}';
                i += 2;
                continue;
            }
            error = "'}' without '{' at " + std::to_string(i);
            return false;
        }
        if (c != '{') {
            result += c;
            ++i;
            continue;
        }
        if (i + 1 < n && f[i + 1] == '{') {
            result += '{';
            i += 2;
            continue;
        }
        // The position of the opening brace is kept for the error messages, since i moves on while
        // the item is parsed.
        const size_t start = i++;
        int index = 0;
        if (!ReadInt(f, i, kMaxIndex, index)) {
            error = "format item at " + std::to_string(start) + " has no valid argument number";
            return false;
        }
        SkipSpaces(f, i);
        int width = 0;
        bool left = false;
        if (i < n && f[i] == ',') {
            ++i;
            SkipSpaces(f, i);
            // A minus aligns to the left: "{0,-5}" with "ab" puts three spaces after it, "{0,5}"
            // puts them before.
            if (i < n && f[i] == '-') {
                left = true;
                ++i;
            }
            if (!ReadInt(f, i, kMaxWidth, width)) {
                error = "format item at " + std::to_string(start) + " has no valid alignment";
                return false;
            }
            SkipSpaces(f, i);
        }
        std::string itemFormat;
        if (i < n && f[i] == ':') {
            ++i;
            while (i < n) {
                // Doubled braces are taken before a single one can close the item, reading from
                // the left. So in "{0:F2}}}" the format becomes "F2}" and the last brace closes
                // the item.
                if (f[i] == '}' && i + 1 < n && f[i + 1] == '}') {
                    itemFormat += '}';
                    i += 2;
                } else if (f[i] == '{' && i + 1 < n && f[i + 1] == '{') {
                    itemFormat += '{';
                    i += 2;
                } else if (f[i] == '}') {
                    break;
                } else if (f[i] == '{') {
                    error = "'{' inside the format of the item at " + std::to_string(start);
                    return false;
                } else {
                    itemFormat += f[i++];
                }
            }
        }
        if (i >= n || f[i] != '}') {
            error = "format item at " + std::to_string(start) + " is not closed";
            return false;
        }
        ++i;
        // Checked after the item has been parsed to its end, so a malformed item is reported as
        // such even when its index is also too high.
        if (static_cast<size_t>(index) >= args.size()) {
            error = "format item {" + std::to_string(index) + "} but only " + std::to_string(args.size()) +
                    " argument(s)";
            return false;
        }
        std::string text;
        if (!FormatValue(args[static_cast<size_t>(index)], itemFormat, text, error)) {
            // Puts the item's index in front of the formatter's message, which does not know which
            // argument it was given.
            error = "{" + std::to_string(index) + "}: " + error;
            return false;
        }
        size_t shown = CodePoints(text);
        // Width is a minimum; longer text is not cut.
        if (static_cast<size_t>(width) > shown) {
            std::string pad(static_cast<size_t>(width) - shown, ' ');
            text = left ? text + pad : pad + text;
        }
        result += text;
    }
    out = std::move(result);
    return true;
}

// For callers that want a text in any case: with a bad format they get the format string itself,
// placeholders included, and the reason goes to the engine log.
std::string CompositeFormat::Format(std::string_view format, const ObjectArray& args) {
    std::string out, error;
    if (TryFormat(format, args, out, error)) return out;
    engine::Log::Error("bad format \"" + std::string(format) + "\": " + error);
    return std::string(format);
}

} // namespace libCommon
