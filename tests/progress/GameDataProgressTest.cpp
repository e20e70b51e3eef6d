/*
 * Drives the chapter progress rules of GameData without any network. Set hands the singleton a
 * list of chapter records and then a chapter information text, after which the tests move the
 * selection and compare the selected chapter with the furthest open one. A second Set within a
 * test replaces the progress the first one left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "src/progress/GameData.h"
#include "tests/support/ErrorLog.h"

namespace {

// The game data with n chapter records and the chapter information reply `info`.
class GameDataProgressTest : public ::testing::Test {
protected:
    GameDataProgressTest() {
        engine::Clock::UseVirtual(true);
        gd = GameData::Instance();
    }
    void Set(int chapters, const std::string& info) {
        std::vector<std::shared_ptr<ChapterCfg>> list;
        for (int i = 1; i <= chapters; ++i) {
            auto c = std::make_shared<ChapterCfg>();
            c->id = i;
            list.push_back(c);
        }
        gd->SetChList(&list);
        ASSERT_TRUE(gd->ParseChInfo(info));
    }
    // "cur:" and `passed` chapters of `stars` each.
    static std::string Info(int cur, int passed, int stars) {
        // Info(4, 3, 2) gives "4:|2_|2_|2": the furthest open chapter, then one record per passed
        // chapter, joined by "_". The coin part before each bar is empty.
        std::string s = std::to_string(cur) + ":";
        for (int i = 0; i < passed; ++i)
            s += (i ? "_|" : "|") + std::to_string(stars);
        return s;
    }

    engine::Application app;
    ErrorLog errors;
    GameData* gd = nullptr;
};

TEST_F(GameDataProgressTest, SelectionStopsAtTheFurthestOpenAndTheLastChapter) {
    Set(12, "5:");
    // Chapter 9 has a record but only 5 are open, so the selection is held at 5.
    gd->SelectCh(9);
    EXPECT_EQ(gd->SelChID(), 5);

    // Moving on past the furthest open chapter opens the next one.
    EXPECT_TRUE(gd->toNextCh());
    EXPECT_EQ(gd->SelChID(), 6);
    EXPECT_EQ(gd->CurChID(), 6);
    gd->SelectCh(2);
    EXPECT_TRUE(gd->toNextCh());
    EXPECT_EQ(gd->SelChID(), 3);
    EXPECT_EQ(gd->CurChID(), 6) << "a replay does not move the furthest open chapter";

    // With the last of 12 chapters selected there is no next one: toNextCh refuses and both
    // numbers stay.
    Set(12, "12:");
    gd->SelectCh(12);
    EXPECT_FALSE(gd->toNextCh());
    EXPECT_EQ(gd->SelChID(), 12);
    EXPECT_EQ(gd->CurChID(), 12);
}

TEST_F(GameDataProgressTest, SuccessInformationAfterThePassOfAPagesLastChapter) {
    Set(23, Info(10, 9, 3));
    gd->SelectCh(10);
    SSucessInfo before = gd->GetSucessInfo(false);
    EXPECT_EQ(gd->CurChID(), 10) << "only a shown pass opens the next chapter";
    EXPECT_EQ(before.nPageID, 1);
    // Chapters 1 to 9 of the ten on page 1 are passed, hence 9/10.
    EXPECT_FLOAT_EQ(before.fProg, 0.9f);
    EXPECT_EQ(before.nHzID, 4) << "nine chapters of three stars and one of none so far: 27 of 30";

    SSucessInfo after = gd->GetSucessInfo(true);
    EXPECT_EQ(gd->CurChID(), 11);
    EXPECT_EQ(after.nPageID, 2);
    // Chapter 11 is the first of page 2 and nothing on that page is passed yet, so the progress
    // starts again at 0.
    EXPECT_FLOAT_EQ(after.fProg, 0.0f);
    EXPECT_EQ(after.nHzID, 1);
    EXPECT_EQ(after.szCurHz, "imgres/huiz/hz1");
    EXPECT_EQ(after.szCurJb, "imgres/jiangbei/2");
    EXPECT_EQ(after.szNextJb, "imgres/jiangbei/3b");
    EXPECT_EQ(after.nBallID, 1) << "grades 4 and 1 of two pages: 5/10";

    // A replay of an earlier chapter leaves the furthest open one where it is.
    gd->SelectCh(4);
    gd->GetSucessInfo(true);
    EXPECT_EQ(gd->CurChID(), 11);
    EXPECT_TRUE(errors.errors.empty());
}

} // namespace
