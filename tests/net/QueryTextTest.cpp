/*
 * Checks, from tables of inputs and expected texts, how query patterns are filled with encoded
 * values and how token values are masked in URLs.
 */
#include <gtest/gtest.h>

#include "src/net/QueryText.h"

TEST(QueryText, ValuesAreEncodedWhole) {
    // Placeholders go by index, so they may be swapped or repeated. With two values {2} has none
    // and stays as written, as do {x} and {}.
    struct Case {
        const char* pattern;
        std::vector<std::string> values;
        const char* expected;
    } cases[] = {
        {"Start/Init?tk={0}&pf={1}", {"a&b=c", "#+% "}, "Start/Init?tk=a%26b%3Dc&pf=%23%2B%25%20"},
        {"Start/AddChPass?userID={0}&chID={1}&passInfo={2}",
         {"7", "3", std::string("\x05|2")},
         "Start/AddChPass?userID=7&chID=3&passInfo=%05%7C2"},
        {"Start/Log?Msg={0}", {"中"}, "Start/Log?Msg=%E4%B8%AD"},
        {"a={1}&b={0}&c={2}", {"x", "y"}, "a=y&b=x&c={2}"},
        {"{x}{}{0}{0}", {"v"}, "{x}{}vv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryText::Format(c.pattern, c.values), c.expected) << c.pattern;
}

TEST(QueryText, EveryTokenValueIsMasked) {
    // Only a query key that is exactly tk counts: atk, tkx, a path and a fragment stay untouched,
    // while an empty value is masked too.
    struct Case {
        const char* url;
        const char* expected;
    } cases[] = {
        {"http://h/Start/Init?tk=abc&pf=x", "http://h/Start/Init?tk=***&pf=x"},
        {"http://h/Start/Init?pf=x&tk=abc", "http://h/Start/Init?pf=x&tk=***"},
        {"http://h/Start/Init?tk=&tk=2#tk=3", "http://h/Start/Init?tk=***&tk=***#tk=3"},
        {"http://h/Start/Init?atk=1&tkx=2", "http://h/Start/Init?atk=1&tkx=2"},
        {"http://h/tk=1", "http://h/tk=1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueryText::MaskToken(c.url), c.expected) << c.url;
}
