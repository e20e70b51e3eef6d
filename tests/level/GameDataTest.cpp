/*
 * Checks the progress object behind GameData: packing of collected coins into bytes, parsing of
 * the chapter reply, badge grades, and the page arithmetic that rests on them. A typical test sets
 * the page size, installs a chapter list, feeds a reply to ParseChInfo and then reads the outcome
 * through the getters, so the order of those calls matters. A refused or clamped input shows up in
 * two places: the values the getters return and the number of errors the fixture's log sink has
 * collected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "src/progress/GameData.h"

namespace {

// The member app is declared first, so it exists before the constructor body asks for
// GameData::Instance() and is destroyed after the other members.
struct GameDataFixture : ::testing::Test {
    GameDataFixture() {
        engine::Clock::UseVirtual(true);
        // Only Error messages are kept, and nothing is passed on to the sink that was there
        // before.
        previous = engine::Log::SetSink([this](engine::LogLevel l, const std::string& m) {
            if (l == engine::LogLevel::Error) errors.push_back(m);
        });
        gd = GameData::Instance();
    }
    // The installed sink captures this, so the old one goes back before errors is destroyed; a
    // destructor's body runs ahead of its members' destruction.
    ~GameDataFixture() override { engine::Log::SetSink(previous); }

    // Ids are 1..n without gaps. With pages of 10, Chapters(23) gives chapters 1-10, 11-20 and a
    // short last page 21-23.
    void Chapters(int n) {
        std::vector<std::shared_ptr<ChapterCfg>> list;
        for (int i = 1; i <= n; ++i) {
            auto c = std::make_shared<ChapterCfg>();
            c->id = i;
            list.push_back(c);
        }
        gd->SetChList(&list);
    }

    engine::Application app;
    engine::Log::Sink previous;
    std::vector<std::string> errors;
    GameData* gd = nullptr;
};

// Building the string by count keeps a zero byte, which a C string would end at. Chr(0) + Chr(1)
// is therefore two bytes long.
std::string Chr(int code) {
    return std::string(1, static_cast<char>(code));
}

// Chapters 1..cur-1 passed with 3 stars each.
std::string AllPassedBefore(int cur) {
    // For cur = 3 this yields "3:|3_|3". Entries are split by '_', and within an entry the coin
    // bytes come before '|' and the stars after it; here the coin part is empty.
    std::string info = std::to_string(cur) + ":";
    for (int c = 1; c < cur; ++c)
        info.append(c > 1 ? "_|3" : "|3");
    return info;
}

TEST_F(GameDataFixture, CoinPartBothWays) {
    using Flags = std::vector<bool>;
    EXPECT_EQ(GameData::encodeCoins({true}), Chr(1));
    // Coin n is bit n-1, so coins 2 and 3 give 2 + 4 = 6.
    EXPECT_EQ(GameData::encodeCoins({false, true, true}), Chr(6));
    Flags ninth(9, false);
    ninth[8] = true;
    // Coin 9 is the lowest bit of the second byte. The zero byte in front must stay, or the flag
    // would be read as coin 1.
    EXPECT_EQ(GameData::encodeCoins(ninth), Chr(0) + Chr(1));
    EXPECT_EQ(GameData::encodeCoins(Flags(8, false)), "");
    EXPECT_EQ(GameData::encodeCoins({}), "");
    // Decoding stops at the highest set bit: 5 is binary 101 and gives three flags, not eight.
    EXPECT_EQ(GameData::decodeCoins(Chr(5)), (Flags{true, false, true}));
    EXPECT_EQ(GameData::decodeCoins(""), Flags{});
    EXPECT_EQ(GameData::decodeCoins(Chr(0) + Chr(1)), ninth);
    EXPECT_EQ(GameData::decodeCoins(Chr(128)).size(), 8u) << "bit 7 is coin 8";
}

TEST_F(GameDataFixture, CoinsTakenInAnEarlierPassOfTheSelectedChapter) {
    Chapters(5);
    EXPECT_FALSE(gd->CoinsIsUse(1)) << "no pass information yet";
    // Chapter 1 has byte 5, which is coins 1 and 3. Chapter 2 has no coins. Chapter 3 has bytes 0
    // and 2, where bit 1 of the second byte is coin 10. The number before the colon is the
    // furthest chapter, 4, which has no entry yet.
    ASSERT_TRUE(gd->ParseChInfo("4:" + Chr(5) + "|3_|2_" + Chr(0) + Chr(2) + "|1"));
    EXPECT_EQ(gd->CurChID(), 4);
    // Chapter 4 without an entry, chapter 0 and coin 0 must all read as not taken instead of
    // indexing outside the stored lists.
    struct Case {
        int ch, coin;
        bool used;
    } cases[] = {
        {1, 1, true},  {1, 2, false},  {1, 3, true},  {1, 4, false}, {2, 1, false}, {3, 10, true},
        {3, 9, false}, {3, 11, false}, {4, 1, false}, {0, 1, false}, {1, 0, false},
    };
    for (auto& c : cases) {
        gd->SetSelChID(c.ch);
        EXPECT_EQ(gd->CoinsIsUse(c.coin), c.used) << "chapter " << c.ch << " coin " << c.coin;
    }
    EXPECT_EQ(gd->GetChXing(1), 3);
    EXPECT_EQ(gd->GetChXing(2), 2);
    EXPECT_EQ(gd->GetChXing(3), 1);
    EXPECT_EQ(gd->GetChXing(4), 0);

    EXPECT_FALSE(gd->ParseChInfo("no colon"));
    EXPECT_FALSE(gd->ParseChInfo("x:1|2"));
    EXPECT_EQ(gd->CurChID(), 4) << "a bad reply changes nothing";
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(GameDataFixture, BadgesAndAchievementLevel) {
    EXPECT_EQ(GameData::parseBadgeInfo(std::vector<int>(10, 0)), 1);
    std::vector<int> stars(10, 3);
    // The top grade begins between 28 and 29 of 30 stars, and grade 4 between 25 and 27, as the
    // page of 27 stars in a later test shows.
    stars[0] = 2; // 29 of 30
    EXPECT_EQ(GameData::parseBadgeInfo(stars), 5);
    stars[1] = 2; // 28 of 30
    EXPECT_EQ(GameData::parseBadgeInfo(stars), 4);
    std::vector<int> s25 = {3, 3, 3, 3, 3, 2, 2, 2, 2, 2}; // 25 of 30
    EXPECT_EQ(GameData::parseBadgeInfo(s25), 3);

    gd->SetPageChCount(10);
    Chapters(23);
    EXPECT_EQ(gd->GetPageCount(), 3);
    std::vector<int> huiz;
    // Nothing passed: one open page of grade 1: 1/5 = 0.2 → level 0.
    ASSERT_TRUE(gd->ParseChInfo("1:"));
    EXPECT_EQ(gd->GetAttainment(huiz), 0);
    // Element g-1 counts the open pages of grade g; locked pages are in neither the counts nor the
    // ratio.
    EXPECT_EQ(huiz, (std::vector<int>{1, 0, 0, 0, 0}));

    // Page 0 all 3 stars (grade 5), page 1 open with nothing (grade 1): 6/10 = 0.6 → level 2.
    ASSERT_TRUE(gd->ParseChInfo(AllPassedBefore(11)));
    EXPECT_EQ(gd->GetCurPage(), 1);
    EXPECT_EQ(gd->GetAttainment(huiz), 2);
    // The same vector is passed again. Its earlier 1 is not added to, so the call starts its
    // counts afresh.
    EXPECT_EQ(huiz, (std::vector<int>{1, 0, 0, 0, 1}));
    // Page 2 begins at chapter 21, beyond the furthest chapter 11, so it is closed and shows the
    // images for a page without a grade.
    auto locked = gd->GetPageData(2);
    EXPECT_FALSE(locked.bIsOpen);
    EXPECT_EQ(locked.szHzName, "imgres/huiz/hz0");
    EXPECT_EQ(locked.szJbName, "imgres/jiangbei/3b");

    // Every chapter passed: the last page stays the current one.
    gd->SetPageChCount(10);
    Chapters(20);
    // Chapter 21 is one past a list of 20. Unclamped, (21 - 1) / 10 would name page 2, while the
    // pages are 0 and 1.
    ASSERT_TRUE(gd->ParseChInfo("21:"));
    EXPECT_EQ(gd->GetCurPage(), 1);
}

// Pages have to be counted from cur - 1: chapter 10 gives 9 / 10 = page 0, where 10 / 10 would
// open page 1 too early.
TEST_F(GameDataFixture, LastChapterOfAPageStaysOnThatPage) {
    gd->SetPageChCount(10);
    Chapters(23);
    // The level comes from the sum of grades over 5 per open page. 4/5 = 0.8 is still level 2,
    // while 9/10 = 0.9 is level 3.
    struct Case {
        int cur, page, level;
        std::vector<int> huiz;
    } cases[] = {
        // page 0 with 27 of 30 stars is grade 4: 4/5 → level 2
        {10, 0, 2, {0, 0, 0, 1, 0}},
        // page 0 grade 5, page 1 grade 1: 6/10
        {11, 1, 2, {1, 0, 0, 0, 1}},
        // pages 0 and 1 grades 5 and 4: 9/10
        {20, 1, 3, {0, 0, 0, 1, 1}},
        // grades 5, 5, 1: 11/15
        {21, 2, 2, {1, 0, 0, 0, 2}},
        // the last record, on a page of three: 6 of 30 stars is still grade 1
        {23, 2, 2, {1, 0, 0, 0, 2}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(gd->ParseChInfo(AllPassedBefore(c.cur)));
        gd->SelectCh(c.cur);
        EXPECT_EQ(gd->GetCurPage(), c.page) << "cur " << c.cur;
        EXPECT_EQ(gd->GetSelectPage(), c.page) << "cur " << c.cur;
        EXPECT_TRUE(gd->GetPageData(c.page).bIsOpen) << "the furthest chapter's page is open, cur " << c.cur;
        std::vector<int> huiz;
        EXPECT_EQ(gd->GetAttainment(huiz), c.level) << "cur " << c.cur;
        EXPECT_EQ(huiz, c.huiz) << "cur " << c.cur;
    }
}

TEST_F(GameDataFixture, ChapterInfoNumbersOutOfRange) {
    gd->SetPageChCount(10);
    Chapters(23);
    // A good reply goes in first, so that a refused one can be told apart from one that resets the
    // state: chapter 3 and two stars must survive.
    ASSERT_TRUE(gd->ParseChInfo("3:|2_|1"));
    // Furthest chapters that are no chapter number are refused; the reply changes nothing.
    for (const char* reply :
         {"-2147483648:|3", "-1:", "2147483647:", "1000001:", "99999999999:", " 4:", "+4:"}) {
        // Cleared per reply, so that each refused reply has to log exactly one error.
        errors.clear();
        EXPECT_FALSE(gd->ParseChInfo(reply)) << reply;
        EXPECT_EQ(gd->CurChID(), 3) << reply;
        EXPECT_EQ(gd->GetChXing(1), 2) << reply;
        EXPECT_EQ(errors.size(), 1u) << reply;
    }

    // Stars outside 0..3 are logged and count 0; the entry's coins stay.
    errors.clear();
    // Seven entries are built here, six of them with bad stars, and the eighth is added below with
    // coins 1 and 3 and a star value of 7. That makes seven errors, and chapter 8 keeps its coins
    // although its stars count 0.
    std::string stars;
    for (const char* piece : {"|2147483647", "|2147483647", "|-5", "|x", "|4", "|99999999999", "|3"})
        stars += piece + std::string("_");
    ASSERT_TRUE(gd->ParseChInfo("11:" + stars + Chr(5) + "|7"));
    EXPECT_EQ(errors.size(), 7u);
    for (int ch = 1; ch <= 6; ++ch)
        EXPECT_EQ(gd->GetChXing(ch), 0) << "chapter " << ch;
    EXPECT_EQ(gd->GetChXing(7), 3);
    EXPECT_EQ(gd->GetChXing(8), 0);
    gd->SetSelChID(8);
    EXPECT_TRUE(gd->CoinsIsUse(3));
    EXPECT_EQ(gd->GetPageData(0).nHzId, 1) << "3 of 30 stars";
    std::vector<int> huiz;
    EXPECT_EQ(gd->GetAttainment(huiz), 0);

    // Star lists handed in directly are bounded the same way.
    EXPECT_EQ(GameData::parseBadgeInfo({INT32_MAX, INT32_MAX, INT32_MAX}), 5);
    EXPECT_EQ(GameData::parseBadgeInfo({INT32_MIN, -1, 0}), 1);
}

TEST_F(GameDataFixture, SelectionAndPageSizeOutOfRange) {
    gd->SetPageChCount(10);
    Chapters(23);
    ASSERT_TRUE(gd->ParseChInfo("5:"));
    // Taking 1 from INT32_MIN on the way to a page number would overflow, so the selection is
    // brought to 0 first.
    gd->SetSelChID(INT32_MIN);
    EXPECT_EQ(gd->SelChID(), 0);
    EXPECT_EQ(gd->GetSelectPage(), 0);
    gd->SelectCh(INT32_MIN);
    EXPECT_EQ(gd->GetSelectPage(), 0);
    gd->SetSelChID(INT32_MAX);
    EXPECT_EQ(gd->GetSelectPage(), 2) << "clamped to the last page";

    // The cap of 1000 also bounds GetPageData, which sizes its star list by the page size even for
    // a page that does not exist.
    gd->SetPageChCount(INT32_MAX);
    EXPECT_EQ(gd->PageChCount(), 1000);
    EXPECT_EQ(gd->GetPageCount(), 1);
    auto pd = gd->GetPageData(INT32_MAX);
    EXPECT_FALSE(pd.bIsOpen);
    EXPECT_EQ(pd.lstXingNum.size(), 1000u);
    EXPECT_EQ(gd->GetPageData(-1).lstXingNum.size(), 1000u);
    gd->SetPageChCount(10);
}

TEST_F(GameDataFixture, AtLeastOneChapterPerPage) {
    // Zero would later be a divisor in the page arithmetic, so it is raised to 1 and logged.
    gd->SetPageChCount(0);
    EXPECT_EQ(gd->PageChCount(), 1);
    EXPECT_EQ(errors.size(), 1u);
}

} // namespace
