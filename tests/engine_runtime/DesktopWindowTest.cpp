/*
 * Checks how DesktopWindow::Fit turns a wanted placement and a usable screen area into the
 * window's final place and size, using a table of cases compared field by field.
 */
#include <gtest/gtest.h>

#include "engine/runtime/DesktopWindow.h"

namespace {

using P = engine::DesktopWindow::Placement;

// Where the game's window opens on screens of different sizes (usable area: the screen without
// its task bars), from the size it asked for or was last left at.
TEST(DesktopWindowFit, PortraitWindowInsideTheUsableArea) {
    // Sizes keep 9:16 and fractions are dropped: 728 high gives 409.5, so 409 wide, and x is (1366
    // - 409) / 2 = 478. A place of -1, -1 ends up centred. The centre counts from the area's own
    // origin: on the second monitor x is 1920 + (1280 - 540) / 2 = 2290. An off-screen place is
    // pulled to the edge: 1920 - 450 = 1470.
    struct Case {
        const char* what;
        P wanted, usable, expect;
    } cases[] = {
        {"a 1366 × 768 laptop with a 40-point bar: 960 high does not fit",
         {-1, -1, 540, 960},
         {0, 0, 1366, 728},
         {478, 0, 409, 728}},
        {"a large screen keeps the asked size, centred",
         {-1, -1, 540, 960},
         {0, 0, 1920, 1160},
         {690, 100, 540, 960}},
        {"a remembered place is kept", {300, 50, 450, 800}, {0, 0, 1920, 1160}, {300, 50, 450, 800}},
        {"a remembered place off screen comes back inside",
         {3000, -200, 450, 800},
         {0, 0, 1920, 1160},
         {1470, 0, 450, 800}},
        {"a stored landscape size keeps the height and becomes portrait",
         {10, 10, 1200, 700},
         {0, 0, 1920, 1160},
         {10, 10, 393, 700}},
        {"a narrow portrait screen limits by width",
         {-1, -1, 540, 960},
         {0, 0, 400, 1200},
         {0, 244, 400, 711}},
        {"a second monitor's area", {-1, -1, 540, 960}, {1920, 0, 1280, 1000}, {2290, 20, 540, 960}},
        {"a tiny stored size grows to a usable window", {0, 0, 20, 30}, {0, 0, 1920, 1160}, {0, 0, 180, 320}},
    };
    for (const auto& c : cases) {
        P got = engine::DesktopWindow::Fit(c.wanted, c.usable);
        EXPECT_EQ(got.x, c.expect.x) << c.what;
        EXPECT_EQ(got.y, c.expect.y) << c.what;
        EXPECT_EQ(got.w, c.expect.w) << c.what;
        EXPECT_EQ(got.h, c.expect.h) << c.what;
    }
}

} // namespace
