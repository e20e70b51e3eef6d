/*
 * Runs the game as a separate process on a small chapter file and checks from its events which
 * background picture it shows and at what scale. Each row of the table supplies a chapter number
 * and an added height; the test writes them to the file, runs 90 frames and compares the reported
 * event, or the message for a missing picture.
 */
#include "tests/play/PlayRun.h"

namespace playtest {
namespace {

struct Backdrop {
    int chapter;
    // Added to a base height of 19.2 to get the scale: an addition of 10 gives 29.2 / 19.2, about
    // 1.52.
    float fHeightAdd;
    const char* picture; // "" when the page has none
    double scale;
};

// GoogleTest finds this by its name and argument type and uses it to describe the parameter when a
// test fails.
void PrintTo(const Backdrop& b, std::ostream* os) { *os << "chapter " << b.chapter; }

// Ten chapters a page; a tall board takes a larger picture so it still covers the board.
const Backdrop kBackdrops[] = {
    {1, 0, "gamebk/page1", 1.0},
    {11, 0, "gamebk/page2", 1.0},
    {21, 10, "gamebk/page3", (19.2 + 10) / 19.2},
    {31, 0, "", 0},
};

class PageBackdrop : public ::testing::TestWithParam<Backdrop> {};

TEST_P(PageBackdrop, ChapterShowsThePictureOfItsPage) {
    const Backdrop& b = GetParam();
    RunDir dir;
    const fs::path file = dir.path() / "chapter.asset";
    {
        // The inner block closes the stream, which flushes the file before the game opens it.
        std::ofstream out(file);
        out << R"({"$type":"ChapterCfg","id":)" << b.chapter << R"(,"fHeightAdd":)" << b.fHeightAdd
            << R"(,"dataSet":[{"nType":9,"szName":"floor","nShape":2,"fYPos":-3},)"
            << R"({"nType":1,"szName":"aim","fXPos":3,"fYPos":-2.05},{"nType":2,"szName":"ball","fYPos":1}]})";
    }
    GameRun r = RunGame(dir, "--chapter-file " + file.string() + " --frames 90");
    ASSERT_EQ(r.code, 0) << r.Describe();
    ASSERT_TRUE(r.Has("chapter loaded")) << r.Describe();
    auto shown = r.Named("background shown");
    // Without a picture there must be no event, only the message. Chapter 31 falls on page 4, as
    // (31 - 1) / 10 + 1 = 4.
    if (std::string(b.picture).empty()) {
        EXPECT_TRUE(shown.empty()) << r.Describe();
        EXPECT_NE(r.output.find("background gamebk/page4 not found"), std::string::npos) << r.output;
        return;
    }
    ASSERT_EQ(shown.size(), 1u) << r.Describe();
    EXPECT_EQ(shown[0]["chapter"], b.chapter);
    EXPECT_EQ(shown[0]["picture"], b.picture);
    EXPECT_NEAR(shown[0]["scale"].get<double>(), b.scale, 0.002);
}

INSTANTIATE_TEST_SUITE_P(Pages, PageBackdrop, ::testing::ValuesIn(kBackdrops),
                         [](const ::testing::TestParamInfo<Backdrop>& info) {
                             // Test names must be unique and consist of letters, digits or
                             // underscores, so chapters in the table must not repeat.
                             return "ch" + std::to_string(info.param.chapter);
                         });

} // namespace
} // namespace playtest
