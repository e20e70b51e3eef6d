/*
 * Checks composite formatting, where {index,alignment:format} items in a text are replaced by
 * arguments of mixed types. Tables of format, arguments and expected text run through the
 * formatter by kind of value: general items, integers, floating point and dates. These tables also
 * require that nothing was logged. The last two tests cover bad formats, first through the call
 * that reports an error, then through the one that falls back to the raw text.
 */
#include <chrono>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "src/libCommon/CompositeFormat.h"
#include "src/libCommon/DateTime.h"
#include "tests/libCommon/LibCommonTest.h"

using libCommon::CompositeFormat;
using libCommon::DateTime;
using libCommon::ObjectArray;

namespace {

// In the tables of valid formats, expected is the complete output; in the table of rejected ones
// it is only a fragment of the error message.
struct Case {
    const char* format;
    ObjectArray args;
    const char* expected;
};

// 2026-01-01 (a Thursday) 13:05:09.042 local time.
DateTime Sample() {
    using namespace std::chrono;
    // The sum counts milliseconds from the epoch in local time, so no time zone shift applies. The
    // time of day adds 47,109,042 ms to midnight.
    return DateTime(local_days(year(2026) / 1 / 1).time_since_epoch() + hours(13) + minutes(5) + seconds(9) +
                    milliseconds(42));
}

using CompositeFormatTest = LibCommonTest;

TEST_F(CompositeFormatTest, FormatsItems) {
    // Positive alignment pads on the left, negative on the right. Width counts characters, not
    // bytes: the two Chinese characters take six bytes in UTF-8 yet get two spaces to fill four
    // places. Doubled braces stand for single ones, and an empty or null argument gives no text.
    const std::vector<Case> cases = {
        {"a{0}b", {5}, "a5b"},
        {"{0}{1}{0}", {std::string("x"), 2}, "x2x"},
        {"{1} before {0}", {1, 2}, "2 before 1"},
        {"{{{0}}} {{}}", {1}, "{1} {}"},
        {"no items", {}, "no items"},
        {"[{0,5}|{0,-5}|{0,2}]", {42}, "[   42|42   |42]"},
        {"[{0,4}]", {std::string("中文")}, "[  中文]"},
        {"{0} {1} {2}", {true, false, 'c'}, "True False c"},
        {"{0}|{1}|{2}", {std::any(), nullptr, std::string_view("v")}, "||v"},
        {"{0}", {"literal"}, "literal"},
        {"{0:F2} ignores the format", {std::string("text")}, "text ignores the format"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args), c.expected) << c.format;
    EXPECT_TRUE(errors.empty());
}

TEST_F(CompositeFormatTest, FormatsIntegers) {
    // Negative hex values take their width from the argument's type: -1 gives 8 digits as an int
    // and 16 as an int64_t, and the short -2 gives FFFE. D4 counts digits without the sign, so -7
    // becomes -0007. A lone # shows nothing for zero, while 0 forces a digit.
    const std::vector<Case> cases = {
        {"{0}", {-17}, "-17"},
        {"{0}", {INT64_MIN}, "-9223372036854775808"},
        {"{0}", {UINT64_MAX}, "18446744073709551615"},
        {"{0:D4}", {7}, "0007"},
        {"{0:D4}", {-7}, "-0007"},
        {"{0:d}", {123}, "123"},
        {"{0:X}", {255}, "FF"},
        {"{0:x4}", {255}, "00ff"},
        {"{0:X}", {-1}, "FFFFFFFF"},
        {"{0:X}", {int64_t{-1}}, "FFFFFFFFFFFFFFFF"},
        {"{0:X}", {static_cast<short>(-2)}, "FFFE"},
        {"{0:F2}", {5}, "5.00"},
        {"{0:N0}", {1234567}, "1,234,567"},
        {"{0:P0}", {1}, "100 %"},
        {"{0:00}", {7}, "07"},
        {"{0:#,0}", {1234567}, "1,234,567"},
        {"{0:#,##0}", {12}, "12"},
        {"{0:#}", {0}, ""},
        {"{0:0}", {0}, "0"},
        {"{0:'No.'000}", {42}, "No.042"},
        {"{0:E2}", {12345}, "1.23E+004"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args), c.expected) << c.format;
    EXPECT_TRUE(errors.empty());
}

TEST_F(CompositeFormatTest, FormatsFloatingPoint) {
    // Without a format, a double shows up to 15 significant digits and a float 7, which is why 0.1
    // + 0.2 reads 0.3 there and shows its full value only with R. Halves round away from zero,
    // judged on the decimal digits: 2.675 gives 2.68 although the stored double is slightly
    // smaller. Rounding may add a digit, as 999.96 becomes 1,000.0, and a result of zero loses its
    // minus sign.
    const std::vector<Case> cases = {
        {"{0}", {0.1f}, "0.1"},
        {"{0}", {0.1}, "0.1"},
        {"{0}", {0.1 + 0.2}, "0.3"},
        {"{0}", {1.0 / 3}, "0.333333333333333"},
        {"{0}", {1.0f / 3}, "0.3333333"},
        {"{0}", {2.5}, "2.5"},
        {"{0}", {-4.0}, "-4"},
        {"{0}", {123456789.0}, "123456789"},
        {"{0}", {16777216.0f}, "1.677722E+07"},
        {"{0}", {1e15}, "1E+15"},
        {"{0}", {0.0001}, "0.0001"},
        {"{0}", {0.00001}, "1E-05"},
        {"{0:F2}", {3.14159}, "3.14"},
        {"{0:F2}", {2.675}, "2.68"},
        {"{0:F0}", {2.5}, "3"},
        {"{0:F0}", {-2.5}, "-3"},
        {"{0:F1}", {0.96}, "1.0"},
        {"{0:F1}", {9.96f}, "10.0"},
        {"{0:F2}", {-0.001}, "0.00"},
        {"{0:f3}", {1.0f}, "1.000"},
        {"{0:N2}", {1234567.891}, "1,234,567.89"},
        {"{0:N1}", {-999.96}, "-1,000.0"},
        {"{0:P1}", {0.1234}, "12.3 %"},
        {"{0:E3}", {-0.00012345}, "-1.235E-004"},
        {"{0:e1}", {0.0}, "0.0e+000"},
        {"{0:G3}", {1234.5}, "1.23E+03"},
        {"{0:G}", {0.5f}, "0.5"},
        {"{0:R}", {0.1 + 0.2}, "0.30000000000000004"},
        {"{0:0.00}", {3.14159}, "3.14"},
        {"{0:0.##}", {2.5}, "2.5"},
        {"{0:#.##}", {0.5}, ".5"},
        {"{0:.00}", {1.5}, "1.50"},
        {"{0:0%}", {0.25}, "25%"},
        {"{0:0.0 'pts'}", {2.25}, "2.3 pts"},
        {"{0:00.0}", {-3.14}, "-03.1"},
        {"{0}", {1.0 / 0.0}, "Infinity"},
        {"{0:F2}", {-1.0 / 0.0}, "-Infinity"},
        {"{0}", {0.0 / 0.0}, "NaN"},
        {"{0}", {engine::Vec2(1, 2.25f)}, "(1.0, 2.3)"},
        {"{0:F2}", {engine::Vec3(1, -2, 0.5f)}, "(1.00, -2.00, 0.50)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args), c.expected) << c.format;
    EXPECT_TRUE(errors.empty());
}

TEST_F(CompositeFormatTest, FormatsDateTimes) {
    // A single letter selects a standard format, so d is the short date, while %d is the custom
    // form and gives just the day. Fractions are cut, not rounded: 42 ms is 042, so ff gives 04.
    // Quotes and the backslash keep a letter literal, and hour 0 reads as 12 AM.
    const std::vector<Case> cases = {
        {"{0}", {Sample()}, "01/01/2026 13:05:09"},
        {"{0:yyyy-MM-dd HH:mm:ss.fff}", {Sample()}, "2026-01-01 13:05:09.042"},
        {"{0:ddd, dd MMM yy h:mm tt}", {Sample()}, "Thu, 01 Jan 26 1:05 PM"},
        {"{0:dddd d MMMM}", {Sample()}, "Thursday 1 January"},
        {"{0:T}", {Sample()}, "13:05:09"},
        {"{0:d}", {Sample()}, "01/01/2026"},
        {"{0:s}", {Sample()}, "2026-01-01T13:05:09"},
        {"{0:%d}", {Sample()}, "1"},
        {"{0:HH'h'mm}", {Sample()}, "13h05"},
        {"{0:yyyy\\y}", {Sample()}, "2026y"},
        {"{0:ff FFF}", {Sample()}, "04 042"},
        {"{0:hh tt}", {DateTime(std::chrono::milliseconds(0))}, "12 AM"},
        {"{0:zzz}", {Sample()}, "+00:00"}, // a virtual clock runs in UTC
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompositeFormat::Format(c.format, c.args), c.expected) << c.format;
    EXPECT_TRUE(errors.empty());
}

TEST_F(CompositeFormatTest, RejectsFormatsThatDoNotMatch) {
    // Covers faults in the braces, the index, the alignment and the format, as well as values that
    // have no text form. Indexes and widths are also limited in size, so very large numbers are
    // refused.
    const std::vector<Case> cases = {
        {"a{1}b", {5}, "only 1 argument"},
        {"a{0b", {5}, "not closed"},
        {"a}b", {}, "'}' without '{'"},
        {"{x}", {1}, "no valid argument number"},
        {"{-1}", {1}, "no valid argument number"},
        {"{}", {1}, "no valid argument number"},
        {"{0,}", {1}, "no valid alignment"},
        {"{0,1000000}", {1}, "no valid alignment"},
        {"{99999999999}", {1}, "no valid argument number"},
        {"{0:D}", {1.5}, "integers only"},
        {"{0:X}", {1.5f}, "integers only"},
        {"{0:Q}", {1}, "unknown number format"},
        {"{0:F100}", {1.0}, "precision out of range"},
        {"{0:'abc}", {1}, "unclosed quote"},
        {"{0:q}", {Sample()}, "unknown date format"},
        {"{0:ffffffff}", {Sample()}, "too many fraction digits"},
        {"{0}", {std::vector<int>{1}}, "cannot be shown"},
        {"{0:a{b}", {1}, "'{' inside the format"},
    };
    for (const auto& c : cases) {
        // The output starts with a marker, so the last check shows that a rejected format writes
        // nothing to it, not even the part before the fault.
        std::string out = "untouched", error;
        EXPECT_FALSE(CompositeFormat::TryFormat(c.format, c.args, out, error)) << c.format;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.format << " -> " << error;
        EXPECT_EQ(out, "untouched") << c.format;
    }
}

TEST_F(CompositeFormatTest, FormatFallsBackToTheFormatTextAndLogs) {
    // Only {0} has an argument here. The caller gets the format text back unchanged, and exactly
    // one logged error quotes it.
    EXPECT_EQ(CompositeFormat::Format("score {2}", {1}), "score {2}");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("score {2}"), std::string::npos);
}

} // namespace
