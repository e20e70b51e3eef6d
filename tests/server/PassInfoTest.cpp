/*
 * Checks the text forms that passes and URL queries travel in. A pass is written as its coin
 * bytes, a bar and one star digit, and Parse, Format and Merge must agree on one spelling for each
 * pass. The query tests cover decoding, bounded reads of text and numbers, and the check for clean
 * text.
 */
#include <gtest/gtest.h>

#include "server/lib/PassInfo.h"
#include "server/lib/QueryParams.h"

namespace gamesvr {
namespace {

TEST(PassInfoTest, ParsesOnlyTheExactFormat) {
    struct Case {
        std::string text;
        bool ok;
        std::string coins;
        int stars;
    };
    // The last bar splits the text, so "|||2" has the coins "||". Stars are one digit from 0 to 3,
    // coins take at most 32 bytes, and a trailing zero byte is refused. Texts with a zero byte
    // need an explicit length, or the literal would end there.
    const Case cases[] = {
        {"|0", true, "", 0},
        {"\x05|2", true, "\x05", 2},
        {std::string("\0\x01|3", 4), true, std::string("\0\x01", 2), 3},
        {"\xff\x80|1", true, "\xff\x80", 1},
        {"|||2", true, "||", 2},
        {"", false, "", 0},
        {"|", false, "", 0},
        {"3", false, "", 0},
        {"|4", false, "", 0},
        {"|-1", false, "", 0},
        {"\x01|", false, "", 0},
        {"\x01|12", false, "", 0},
        {std::string("\x01\0|1", 4), false, "", 0},
        {std::string(32, '\x01') + "|1", true, std::string(32, '\x01'), 1},
        {std::string(33, '\x01') + "|1", false, "", 0},
    };
    for (const Case& c : cases) {
        auto pass = PassInfo::Parse(c.text, 7);
        ASSERT_EQ(pass.has_value(), c.ok) << testing::PrintToString(c.text);
        if (!pass) continue;
        EXPECT_EQ(pass->chID, 7);
        EXPECT_EQ(pass->coins, c.coins);
        EXPECT_EQ(pass->stars, c.stars);
        EXPECT_EQ(PassInfo::Format(*pass), c.text);
    }
}

// Coins are joined by OR, so \x01 and \x02 give \x03, and the higher star count wins. Bytes beyond
// the shorter side are kept, but trailing zero bytes are dropped, which keeps the result in the
// form Parse accepts.
TEST(PassInfoTest, MergeKeepsTheBestOfBoth) {
    StoredPass merged = PassInfo::Merge({3, std::string("\x01\x00\x04", 3), 3}, {3, "\x02", 1});
    EXPECT_EQ(merged.chID, 3);
    EXPECT_EQ(merged.coins, std::string("\x03\x00\x04", 3));
    EXPECT_EQ(merged.stars, 3);
    EXPECT_EQ(PassInfo::Merge({3, "", 0}, {3, std::string("\0\x80", 2), 2}).coins, std::string("\0\x80", 2));
    EXPECT_EQ(PassInfo::Merge({3, std::string("\x01\0", 2), 0}, {3, "", 0}).coins, "\x01");
}

TEST(PassInfoTest, ProgressListsEveryChapterUpToTheLastPassed) {
    EXPECT_EQ(PassInfo::FormatProgress({1, {}}), "1:");
    EXPECT_EQ(PassInfo::FormatProgress({4, {{1, "\x01", 3}, {2, "", 2}, {3, "", 1}}}), "4:\x01|3_|2_|1");
    // Chapters 1 and 3 have no pass and leave empty places between the underscores, so a reader
    // can find a chapter by counting.
    EXPECT_EQ(PassInfo::FormatProgress({5, {{2, "", 2}, {4, "\x02", 1}}}), "5:_|2__\x02|1");
}

TEST(QueryParamsTest, DecodesStrictly) {
    auto q = QueryParams::FromTarget("/p?a=1%2B1+2&b=&c=%E4%B8%AD&d");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Text("a", 100), "1+1+2"); // '+' is itself in a URL query
    EXPECT_EQ(q->Text("b", 100), "");
    EXPECT_EQ(q->Text("c", 100), "中");
    EXPECT_TRUE(q->Has("d"));
    // The limit applies to the decoded text: five characters do not fit in 3, and the value is
    // refused, not cut.
    EXPECT_FALSE(q->Text("a", 3));
    EXPECT_FALSE(q->Has("e"));
    // A broken escape, a repeated name or an empty name spoils the whole query, not just that
    // parameter.
    for (const char* bad : {"/p?a=%", "/p?a=%4", "/p?a=%zz", "/p?a=1&a=2", "/p?=1"})
        EXPECT_FALSE(QueryParams::FromTarget(bad)) << bad;
    auto n = QueryParams::FromTarget("/p?i=-12&j=12a&k=&l=1000000000000000000000&m=007");
    ASSERT_TRUE(n);
    EXPECT_EQ(n->Int("i", -100, 100), -12);
    EXPECT_FALSE(n->Int("i", 0, 100));
    EXPECT_FALSE(n->Int("j", 0, 100));
    EXPECT_FALSE(n->Int("k", 0, 100));
    EXPECT_FALSE(n->Int("l", 0, INT64_MAX));
    EXPECT_EQ(n->Int("m", 0, 100), 7);
}

TEST(QueryParamsTest, CleanTextIsUtf8WithoutControlCharacters) {
    EXPECT_TRUE(IsCleanText("abc 中文 \t\n"));
    EXPECT_TRUE(IsCleanText("\xF0\x9F\x8E\xB2"));
    // In order: a zero byte, a control character, a byte UTF-8 never uses, an overlong form, a
    // cut-off character and a surrogate.
    for (const std::string& bad :
         {std::string("a\0b", 3), std::string("\x01"), std::string("\xFF"), std::string("\xC0\xAF"),
          std::string("\xE4\xB8"), std::string("\xED\xA0\x80")})
        EXPECT_FALSE(IsCleanText(bad)) << testing::PrintToString(bad);
}

} // namespace
} // namespace gamesvr
