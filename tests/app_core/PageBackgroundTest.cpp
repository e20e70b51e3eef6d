#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "src/app/PageBackground.h"

TEST(PageBackground, PictureOfTheChaptersPage) {
    struct Case {
        int chapter, perPage;
        const char* picture;
    } cases[] = {
        {1, 10, "gamebk/page1"},  {10, 10, "gamebk/page1"}, {11, 10, "gamebk/page2"},
        {21, 10, "gamebk/page3"}, {30, 10, "gamebk/page3"}, {0, 10, "gamebk/page1"},
        {-7, 10, "gamebk/page1"}, {3, 0, "gamebk/page3"},   {INT_MAX, 1000, "gamebk/page2147484"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageBackground::PictureOf(c.chapter, c.perPage), c.picture) << c.chapter << " / " << c.perPage;
}

TEST(PageBackground, CoversTheWholeBoardEvenly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float w, h, widthAdd, heightAdd, scale;
    } cases[] = {
        {10.8f, 19.2f, 0, 0, 1},         // one screen
        {10.8f, 19.2f, 0, 9.6f, 1.5f},   // a tall board: the height decides
        {10.8f, 19.2f, 5.4f, 0, 1.5f},   // a wide board: the width decides
        {10.8f, 19.2f, 5.4f, 19.2f, 2},  // both: the larger
        {5.4f, 19.2f, 0, 0, 2},          // a narrow picture still covers the width
        {10.8f, 19.2f, -3, nan, 1},      // nonsense extras count as none
        {10.8f, 19.2f, inf, 0, 1},
        {10.8f, 19.2f, 1e30f, 0, PageBackground::kMaxScale},
        {0, 19.2f, 0, 0, 1},             // a picture without a size is left as it is
        {nan, 19.2f, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PageBackground::CoverScale({c.w, c.h}, c.widthAdd, c.heightAdd), c.scale, 1e-4)
            << c.w << "x" << c.h << " +" << c.widthAdd << "," << c.heightAdd;
}
