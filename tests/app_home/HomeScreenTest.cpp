/*
 * Checks what the home screen shows and does for a given progress: the looks of the chapter
 * buttons, the pages with their badges, cups and dots, and the clicks that lead on to a chapter or
 * the achievements window. Each test first writes the progress and the selection into the game
 * data and only then builds the screen, because the looks are fixed from them. Pictures are
 * compared as texture objects with the harness's image map, and clicks are made by invoking the
 * button's event directly. Frames are stepped wherever a glide, a load or a scene change needs
 * time.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "HomeHarness.h"
#include "engine/render/Sprite.h"

namespace {

using engine::GameObject;

// Chapters 1–13 ship; cur 14, sel 12, 10 a page: chapters 1–13 passed with these stars.
const std::vector<int> kStars = {3, 2, 0, 1, 3, 3, 2, 1, 0, 2, 1, 3, 2};

// A missing button or child counts as not shown, so a caller that needs the button to exist checks
// that itself.
bool Shown(GameObject* btn, const char* child) {
    GameObject* go = btn ? btn->Find(child) : nullptr;
    return go && go->activeSelf();
}
// Adds up three booleans, giving 0 to 3. It tells how many stars are lit, not which ones.
int StarsShown(GameObject* btn) {
    return Shown(btn, "xin1") + Shown(btn, "xin2") + Shown(btn, "xin3");
}

// One row of the table below: a chapter and everything its button should show for it.
struct LookCase {
    int ch;
    const char* image;
    bool background; // the empty star strip
    int stars;
    bool enabled; // button and its number
};

TEST_F(HomeHarness, ChapterButtonsTakeTheirLooks) {
    ASSERT_TRUE(gd->ParseChInfo(ChInfo(14, kStars)));
    gd->SetSelChID(12);
    ASSERT_TRUE(BuildHome());
    const LookCase cases[] = {
        {14, "imgres/mainpage/itemcur", true, 0, true}, // the furthest open: empty strip
        {12, "imgres/mainpage/itemsel", true, 3, true}, // selected, with its stars
        {11, "imgres/mainpage/itemopen", true, 1, true},
        {13, "imgres/mainpage/itemopen", true, 2, true},
        {3, "imgres/mainpage/itemopen", true, 0, true}, // passed with 0 stars: strip only
        {1, "imgres/mainpage/itemopen", true, 3, true},
        {15, "imgres/mainpage/itemnoopen", false, 0, false}, // locked: nothing, disabled
        {20, "imgres/mainpage/itemnoopen", false, 0, false}, // beyond the last record: locked too
    };
    // The trace adds the chapter to each failure message, since all rows run through the same
    // checks.
    for (const LookCase& c : cases) {
        SCOPED_TRACE("chapter " + std::to_string(c.ch));
        GameObject* btn = ChapterButton(c.ch);
        ASSERT_TRUE(btn);
        // A missing picture and a button without a sprite both give null and would compare equal,
        // so the picture must exist before the comparison means anything.
        ASSERT_TRUE(Img(c.image));
        EXPECT_EQ(ShownTexture(btn), Img(c.image));
        EXPECT_EQ(Shown(btn, "xingbk"), c.background);
        if (c.background) {
            EXPECT_EQ(ShownTexture(btn->Find("xingbk")), Img("imgres/mainpage/xing2"));
        }
        EXPECT_EQ(StarsShown(btn), c.stars);
        if (c.stars) {
            EXPECT_EQ(ShownTexture(btn->Find("xin1")), Img("imgres/mainpage/xing1"));
        }
        EXPECT_EQ(btn->GetComponent<engine::Button>()->interactable(), c.enabled);
        auto title = btn->Find("Title")->GetComponent<engine::Text>();
        // A locked button still carries its number; only the text component is switched off, so
        // the text is compared for every row.
        EXPECT_EQ(title->text(), std::to_string(c.ch));
        EXPECT_EQ(title->enabled(), c.enabled);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(HomeHarness, SelectedEqualToCurrentShowsTheCurrentLook) {
    // Four passed chapters make 5 the current one, and 5 is selected too. It has not been passed
    // yet, hence no stars on it, while 4 keeps the plain open look.
    ASSERT_TRUE(gd->ParseChInfo(ChInfo(5, {3, 3, 3, 3})));
    gd->SetSelChID(5);
    ASSERT_TRUE(BuildHome());
    EXPECT_EQ(ShownTexture(ChapterButton(5)), Img("imgres/mainpage/itemcur"));
    EXPECT_EQ(StarsShown(ChapterButton(5)), 0);
    EXPECT_EQ(ShownTexture(ChapterButton(4)), Img("imgres/mainpage/itemopen"));
}

// Pages, names, badges, cups and dots; the screen opens on the page of the selected chapter
// (not of the furthest open one) and the dot follows the page.
TEST_F(HomeHarness, PagesOpenOnTheSelectedChaptersPage) {
    // The current chapter 14 lies on page 1 and the selected chapter 4 on page 0, so opening on
    // index 0 shows which of the two is followed.
    ASSERT_TRUE(gd->ParseChInfo(ChInfo(14, kStars)));
    gd->SetSelChID(4);
    auto home = BuildHome();
    ASSERT_TRUE(home);
    ASSERT_EQ(gd->GetPageCount(), ShippedPages());
    ASSERT_TRUE(Page(0) && Page(1));
    EXPECT_EQ(Page(0)->Find("Title")->GetComponent<engine::Text>()->text(), gd->GetPageName(0));
    EXPECT_EQ(Page(1)->Find("Title")->GetComponent<engine::Text>()->text(), gd->GetPageName(1));
    EXPECT_FALSE(gd->GetPageName(1).empty());
    EXPECT_EQ(home->_scorePage->currentPageIndex, 0);
    EXPECT_NEAR(canvas->Find("Home")->GetComponent<engine::ScrollRect>()->horizontalNormalizedPosition(), 0,
                1e-4);
    ASSERT_EQ(static_cast<int>(home->_navImgSet.size()), ShippedPages());
    EXPECT_EQ(home->_navImgSet[0]->sprite()->texture(), Img("imgres/mainpage/pointcur"));
    EXPECT_EQ(home->_navImgSet[1]->sprite()->texture(), Img("imgres/mainpage/pointother"));
    // Badges and cups arrive through the loader, fitted: badge 225 high, cup 550 wide.
    auto badge = Page(0)->Find("imgHz");
    auto cup = Page(0)->Find("imgJb");
    ASSERT_TRUE(ShownTexture(badge) && ShownTexture(cup));
    EXPECT_FLOAT_EQ(static_cast<engine::RectTransform&>(badge->transform()).rect().height, 225);
    EXPECT_FLOAT_EQ(static_cast<engine::RectTransform&>(cup->transform()).rect().width, 550);
    Screenshot("home_page1");

    // A tap on the second dot glides to page 2.
    engine::GameObject* dot = home->_navImgSet[1]->gameObject();
    home->_navImgSet[1]->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
    // Lets the glide come to its end before the page index and the scroll position are read.
    Frames(31);
    EXPECT_EQ(home->_scorePage->currentPageIndex, 1);
    // The position runs from 0 on the first page to 1 on the last, so the second of n pages lies
    // at 1 / (n - 1): at 1 with two pages, at 0.5 with three.
    EXPECT_NEAR(canvas->Find("Home")->GetComponent<engine::ScrollRect>()->horizontalNormalizedPosition(),
                1.0 / (ShippedPages() - 1), 1e-4);
    EXPECT_EQ(ShownTexture(dot), Img("imgres/mainpage/pointcur"));
    Screenshot("home_page2");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(HomeHarness, LockedPageShowsTheLockedBadgeAndCupAndItsBadgeDoesNothing) {
    // With chapter 5 as the current one, the whole second page, chapters 11 to 20, is still
    // locked.
    ASSERT_TRUE(gd->ParseChInfo(ChInfo(5, {3, 2, 1, 3})));
    gd->SetSelChID(5);
    auto home = BuildHome();
    ASSERT_TRUE(home);
    home->_scorePage->SetIndexMove(1);
    Frames(31);
    GameData::SPageData pd = gd->GetPageData(1);
    EXPECT_FALSE(pd.bIsOpen);
    EXPECT_EQ(pd.szHzName, "imgres/huiz/hz0");
    EXPECT_EQ(pd.szJbName, "imgres/jiangbei/2b");
    ASSERT_TRUE(ShownTexture(Page(1)->Find("imgHz")));
    for (int ch = 11; ch <= 20; ++ch)
        EXPECT_FALSE(ChapterButton(ch)->GetComponent<engine::Button>()->interactable());
    Screenshot("home_locked_page");
    // The click itself goes through; what counts is that the pages stay visible and no window
    // appears in the frames after it.
    Page(1)->Find("imgHz")->GetComponent<engine::Button>()->onClick.Invoke();
    Frames(5);
    EXPECT_TRUE(canvas->Find("Home/Pages")->activeSelf());
    EXPECT_FALSE(canvas->Find("attainment"));
}

TEST_F(HomeHarness, StartChapterSelectsAtMostTheFurthestOpenAndLoadsThePlayScene) {
    ASSERT_TRUE(gd->ParseChInfo(ChInfo(14, kStars)));
    gd->SetSelChID(12);
    auto home = BuildHome();
    ASSERT_TRUE(home);
    // Chapter 20 lies beyond the current chapter 14, so the selection is held at 14.
    home->StartChapter(20);
    EXPECT_EQ(gd->SelChID(), 14);
    // The scene changes in the next frame, not inside the call.
    Frames(1);
    EXPECT_EQ(app().activeScene().name(), GameHome::kPlayScene);
}

TEST_F(HomeHarness, ChapterButtonClickStartsItsChapter) {
    ASSERT_TRUE(gd->ParseChInfo(ChInfo(14, kStars)));
    gd->SetSelChID(12);
    ASSERT_TRUE(BuildHome());
    // Chapter 13 is the third button of page 1. The selection was 12, so finding 13 afterwards
    // shows that the button passes on its own chapter.
    ChapterButton(13)->GetComponent<engine::Button>()->onClick.Invoke();
    EXPECT_EQ(gd->SelChID(), 13);
    Frames(1);
    EXPECT_EQ(app().activeScene().name(), GameHome::kPlayScene);
}

TEST_F(HomeHarness, NoChapterRecordsLeaveTheScreenEmpty) {
    std::vector<std::shared_ptr<ChapterCfg>> none;
    // Replaces the shipped records the harness has already set. The screen object must still be
    // there afterwards, with an error in the log and no pages.
    gd->SetChList(&none);
    ASSERT_TRUE(BuildHome());
    EXPECT_TRUE(Logged("cfgList is null"));
    EXPECT_TRUE(canvas->Find("Home/Pages")->children().empty());
}

TEST_F(HomeHarness, MissingTemplatesGiveNoPagesAndNoCrash) {
    ASSERT_TRUE(gd->ParseChInfo(ChInfo(3, {1, 1})));
    // Done by hand and not through BuildHome, because the templates have to be emptied between
    // loading them and calling Create.
    canvas = HomeCanvas();
    LoadHomeAssets(images, templates);
    auto home = canvas->Find("Home")->GetComponent<GameHome>();
    EXPECT_FALSE(home->CreateObj("mainpage/none", &canvas->transform()));
    templates.clear();
    home->Create(images, templates, loader);
    Frames(3);
    EXPECT_TRUE(canvas->Find("Home/Pages")->children().empty());
}

// The badge of an open page opens the achievements window over the home screen; closing it
// brings the pages back.
TEST_F(HomeHarness, OpenPageBadgeOpensTheAchievementsAndClosingReturns) {
    ASSERT_TRUE(gd->ParseChInfo(ChInfo(14, kStars)));
    gd->SetSelChID(12);
    ASSERT_TRUE(BuildHome());
    Page(0)->Find("imgHz")->GetComponent<engine::Button>()->onClick.Invoke();
    // Read without stepping a frame: the pages are hidden within the click itself, while the
    // window comes later through the loader.
    EXPECT_FALSE(canvas->Find("Home/Pages")->activeSelf());
    ASSERT_TRUE(FramesUntil([&] { return canvas->Find("attainment") != nullptr; }));
    Frames(40);
    engine::GameObject* panel = canvas->Find("attainment");
    ASSERT_TRUE(panel);
    panel->Find("btnclose")->GetComponent<engine::Button>()->onClick.Invoke();
    // The closed window leaves the canvas only with the next frame.
    Frames(1);
    EXPECT_FALSE(canvas->Find("attainment"));
    EXPECT_TRUE(canvas->Find("Home/Pages")->activeSelf());
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
