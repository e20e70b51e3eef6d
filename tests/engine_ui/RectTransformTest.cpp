/*
 * Checks how rect transforms turn anchors, pivots, anchored positions and size deltas into
 * rectangles, local positions and world corners, and how a canvas scales that layout to the
 * screen. The layout tests build elements on a fresh UIFixture, change some inputs and compare the
 * results with numbers worked out by hand. World space under the default canvas equals screen
 * pixels with y pointing up, so a world corner reads as a pixel position. The later tests cover
 * scale factors, the replacement of bad template data, and UI components on objects without a
 * rectangle.
 */
#include "UITestSupport.h"

using namespace engine;

namespace {
// Both axes use EXPECT_NEAR, so a failure on x still lets y report, and the caller's label tells
// which table row or step went wrong.
void ExpectVec(Vec2 got, Vec2 want, const std::string& what, float eps = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, eps) << what << " x";
    EXPECT_NEAR(got.y, want.y, eps) << what << " y";
}
// Comparing the minimum and the size, not two corners, tells a misplaced pivot (wrong minimum,
// right size) from a wrong anchor span (wrong size).
void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
    ExpectVec(got.min(), want.min(), what + " rect min");
    ExpectVec(got.size(), want.size(), what + " rect size");
}
} // namespace

// Under the 1080 × 1920 canvas (world = screen pixels, origin lower-left), and under a parent
// box whose lower-left corner sits at (100, 200) and whose size is 400 × 300.
TEST(RectTransformLayout, TableOfAnchorsPivotsAndOffsets) {
    // clang-format off
    struct Case {
        const char* name;
        bool nested;
        // On each axis the size is the anchor span times the parent's size, plus sizeDelta; pos
        // then moves the pivot from its fractional place between the anchors. In "partial stretch"
        // the x anchors fall at 216 and 648, so the width is 432 + 10 = 442 and the pivot lands at
        // 216 + 5 = 221.
        Vec2 aMin, aMax, pivot, pos, sizeDelta;
        Rect rect;        // in its own space
        // Measured from the parent's pivot, not from its lower-left corner. The canvas has its
        // pivot in the centre, so a world x of 221 becomes 221 − 540 = −319; the nested parent has
        // its pivot at the lower left, so its centre reads (200, 150).
        Vec2 local;       // local position of the pivot in the parent
        Vec2 worldLL, worldUR;
    } cases[] = {
        {"centre point", false, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 100},
         {-50, -50, 100, 100}, {0, 0}, {490, 910}, {590, 1010}},
        {"lower-left corner", false, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50},
         {0, 0, 100, 50}, {-530, -940}, {10, 20}, {110, 70}},
        {"upper-right corner, inward", false, {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {200, 100},
         {-200, -100, 200, 100}, {530, 940}, {870, 1800}, {1070, 1900}},
        {"stretch all", false, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0},
         {-540, -960, 1080, 1920}, {0, 0}, {0, 0}, {1080, 1920}},
        {"stretch with margins", false, {0, 0}, {1, 1}, {.5f, .5f}, {-10, -10}, {-40, -60},
         {-520, -930, 1040, 1860}, {-10, -10}, {10, 20}, {1050, 1880}},
        {"top strip", false, {0, 1}, {1, 1}, {.5f, 1}, {0, -5}, {-20, 80},
         {-530, -80, 1060, 80}, {0, 955}, {10, 1835}, {1070, 1915}},
        {"off-centre pivot", false, {.5f, .5f}, {.5f, .5f}, {.25f, .75f}, {100, 0}, {200, 100},
         {-50, -75, 200, 100}, {100, 0}, {590, 885}, {790, 985}},
        {"partial stretch", false, {.2f, .3f}, {.6f, .5f}, {0, 0}, {5, 5}, {10, -20},
         {0, 0, 442, 364}, {-319, -379}, {221, 581}, {663, 945}},
        {"nested stretch with margins", true, {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20},
         {-190, -140, 380, 280}, {200, 150}, {110, 210}, {490, 490}},
        {"nested lower-right", true, {1, 0}, {1, 0}, {1, 0}, {0, 0}, {50, 50},
         {-50, 0, 50, 50}, {400, 0}, {450, 200}, {500, 250}},
        {"nested centre, moved", true, {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {-30, 40}, {20, 10},
         {-10, -5, 20, 10}, {170, 190}, {260, 385}, {280, 395}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A new fixture for each row keeps the elements of one case from affecting the next. The
        // parent box exists in every row, but only nested rows hang from it; the others lie
        // directly under the canvas.
        UIFixture f;
        auto parent = f.Element("parent", {0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 300});
        auto go = f.Element(c.name, c.aMin, c.aMax, c.pivot, c.pos, c.sizeDelta,
                            c.nested ? &parent->transform() : nullptr);
        RectTransform& rt = RT(go);
        ExpectRect(rt.rect(), c.rect, c.name);
        ExpectVec(Vec2(rt.localPosition()), c.local, std::string(c.name) + " local");
        // The corners run clockwise from the lower left: 0 lower-left, 1 upper-left, 2
        // upper-right. Checking index 1 as well pins that order, which the two opposite corners
        // alone would leave open.
        auto w = rt.worldCorners();
        ExpectVec(Vec2(w[0]), c.worldLL, std::string(c.name) + " world lower-left");
        ExpectVec(Vec2(w[2]), c.worldUR, std::string(c.name) + " world upper-right");
        ExpectVec(Vec2(w[1]), {c.worldLL.x, c.worldUR.y}, std::string(c.name) + " world upper-left");
    }
}

TEST(RectTransformLayout, OffsetsAreTheEdgesFromTheAnchors) {
    UIFixture f;
    auto go = f.Element("e", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0});
    RectTransform& rt = RT(go);
    rt.setOffsetMin({10, 20});
    rt.setOffsetMax({-30, -40});
    // sizeDelta is offsetMax − offsetMin, here (−30 − 10, −40 − 20). anchoredPosition is offsetMin
    // plus the pivot's share of sizeDelta: 10 − 20 = −10 and 20 − 30 = −10.
    ExpectVec(rt.sizeDelta(), {-40, -60}, "sizeDelta");
    ExpectVec(rt.anchoredPosition(), {-10, -10}, "anchoredPosition");
    ExpectVec(rt.offsetMin(), {10, 20}, "offsetMin");
    ExpectVec(rt.offsetMax(), {-30, -40}, "offsetMax");
    auto w = rt.worldCorners();
    ExpectVec(Vec2(w[0]), {10, 20}, "lower-left");
    ExpectVec(Vec2(w[2]), {1050, 1880}, "upper-right");

    // Size with the current anchors: a stretched element keeps its anchors and gets the size.
    rt.SetSizeWithCurrentAnchors(0, 500);
    EXPECT_NEAR(rt.rect().width, 500, 1e-3);
    // The anchors still span the canvas width of 1080, so sizeDelta has to hold the difference,
    // −580, for the width to come out at 500.
    EXPECT_NEAR(rt.sizeDelta().x, 500 - 1080, 1e-3);
    rt.setSize({300, 200});
    ExpectVec(rt.size(), {300, 200}, "setSize");
}

TEST(RectTransformLayout, ParentResizeMovesAndResizesChildren) {
    UIFixture f;
    auto parent = f.Element("parent", {0, 0}, {0, 0}, {0, 0}, {100, 200}, {400, 300});
    auto stretched =
        f.Element("stretched", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -20}, &parent->transform());
    auto corner = f.Element("corner", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10}, &parent->transform());
    auto grandchild = f.Element("grand", {0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}, &stretched->transform());

    // No frame runs between this write and the reads below, so the new size must reach both levels
    // without one. The stretched child becomes 600 − 20 by 500 − 20, and the grandchild, which has
    // no margin, matches it.
    RT(parent).setSizeDelta({600, 500});
    ExpectVec(RT(stretched).size(), {580, 480}, "stretched child");
    ExpectVec(RT(grandchild).size(), {580, 480}, "grandchild follows");
    ExpectVec(Vec2(RT(corner).worldCorners()[2]), {700, 700}, "corner child upper-right");
    // Moving the parent moves the world positions only.
    RT(parent).setAnchoredPosition({0, 0});
    // The −20 in the stretched child's sizeDelta is shared equally by its centred pivot, which
    // leaves a margin of 10 on each side.
    ExpectVec(Vec2(RT(grandchild).worldCorners()[0]), {10, 10}, "grandchild lower-left");
}

TEST(RectTransformLayout, PlainTransformMovesAndReparentingAreFollowed) {
    UIFixture f;
    auto a = f.Element("a", {0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 200});
    auto b = f.Element("b", {1, 1}, {1, 1}, {1, 1}, {-100, -100}, {300, 300});
    auto e = f.Element("e", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {20, 20}, &a->transform());

    // localPosition written through the plain Transform (as tweens and game code do).
    RT(e).setLocalPosition({110, 120, 5});
    // The centre anchor of a lies at (100, 100) from its lower-left pivot, so a local (110, 120)
    // must read back as (10, 20). z takes no part in the layout and has to survive the write.
    ExpectVec(RT(e).anchoredPosition(), {10, 20}, "anchoredPosition after a local move");
    EXPECT_FLOAT_EQ(RT(e).localPosition().z, 5);

    // Keeping world position: the element stays put and its layout values follow.
    Vec3 before = RT(e).worldCorners()[0];
    e->SetParent(b.Get(), true);
    EXPECT_NEAR(RT(e).worldCorners()[0].x, before.x, 1e-3);
    EXPECT_NEAR(RT(e).worldCorners()[0].y, before.y, 1e-3);

    // The world position was kept: the pivot is 770 left of and 1600 below b's pivot, which is
    // 150 right and above b's centre anchor point.
    ExpectVec(RT(e).anchoredPosition(), {-620, -1450}, "anchoredPosition in b");

    // Keeping local values: the layout is re-applied inside the new parent.
    e->SetParent(a.Get(), false);
    ExpectVec(RT(e).anchoredPosition(), {-620, -1450}, "anchoredPosition kept");
    // The centre of a is at (200, 200) in the world, so the pivot goes to (−420, −1250); half of
    // the 20 × 20 size puts the corner another 10 left and down.
    ExpectVec(Vec2(RT(e).worldCorners()[0]), {-430, -1260}, "re-laid out in a");
}

TEST(RectTransformLayout, ScaledAndRotatedParents) {
    UIFixture f;
    auto parent = f.Element("p", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100});
    RT(parent).setLocalScale({2, 2, 1});
    auto child = f.Element("c", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10}, &parent->transform());
    // Scaling by 2 about the parent's centred pivot doubles its half size of (100, 50), and the
    // child's upper-right corner sits exactly on the parent's.
    ExpectVec(Vec2(RT(child).worldCorners()[2]), {540 + 200, 960 + 100}, "scaled upper-right");
    RT(parent).setLocalEulerAngles({0, 0, 90});
    // The parent's upper-right corner (100, 50) turned a quarter anticlockwise.
    ExpectVec(Vec2(RT(child).worldCorners()[2]), {540 - 100, 960 + 200}, "rotated upper-right");
    Vec2 local;
    // ScreenToLocal takes y counted down from the top, hence the 1920 − y. The point is (5, −5)
    // from the child's pivot in the world; undoing the quarter turn gives (−5, −5), and undoing
    // the scale of 2 gives (−2.5, −2.5).
    ASSERT_TRUE(RT(child).ScreenToLocal({540 - 95, 1920 - (960 + 195)}, local));
    ExpectVec(local, {-2.5f, -2.5f}, "screen point back in the child");
}

TEST(RectTransformLayout, TemplatesLayOutWhenInstantiated) {
    UIFixture f;
    auto t = TemplateOf(R"({"name": "panel", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0],
        "pivot": [0.5, 0], "anchoredPosition": [0, 40], "sizeDelta": [-100, 200]},
      "children": [
        {"name": "fill", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "offsetMin": [5, 6],
          "offsetMax": [-7, -8]}},
        {"name": "badge", "rect": {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
          "sizeDelta": [30, 30], "scale": [2, 2, 1], "z": -1}}]})");
    auto panel = Instantiate(*t, &f.root());
    ASSERT_TRUE(panel);
    EXPECT_STREQ(panel->transform().TypeName(), "RectTransform");
    // The panel is 1080 − 100 = 980 wide and centred at x 540, so it runs from (50, 40) to (1030,
    // 240). The children's expected corners are counted from these two points.
    ExpectVec(Vec2(RT(panel).worldCorners()[0]), {50, 40}, "panel lower-left");
    GameObject* fill = panel->Find("fill");
    ASSERT_TRUE(fill);
    ExpectVec(Vec2(RT(fill).worldCorners()[0]), {55, 46}, "fill lower-left");
    ExpectVec(Vec2(RT(fill).worldCorners()[2]), {1023, 232}, "fill upper-right");
    GameObject* badge = panel->Find("badge");
    // The scale works about the pivot, here the upper-right corner, so the badge's 30 units become
    // 60 that grow only left and down.
    ExpectVec(Vec2(RT(badge).worldCorners()[0]), {1030 - 60, 240 - 60}, "badge scaled lower-left");
    EXPECT_FLOAT_EQ(badge->transform().localPosition().z, -1);

    // A live copy keeps the layout.
    auto copy = Instantiate(*panel, &f.root());
    ASSERT_TRUE(copy);
    ExpectVec(Vec2(RT(copy->Find("fill")).worldCorners()[2]), {1023, 232}, "copy");
}

TEST(CanvasScaler, ScaleFactorFollowsTheScreen) {
    struct Case {
        Vec2 screen;
        float match;
        float scale;
    } cases[] = {
        {{1080, 1920}, 0, 1}, {{540, 960}, 0, 0.5f},  {{2160, 1920}, 0, 2},
        {{2160, 1920}, 1, 1}, {{2160, 960}, 0.5f, 1}, {{1080, 3840}, 0.5f, 1.41421356f},
    };
    // Match 0 uses the width ratio and 1 the height ratio; between them the ratios are blended as
    // powers, not averaged. At 0.5, 2160 × 960 gives √(2 × 0.5) = 1, where a plain average would
    // give 1.25.
    CanvasScaler s;
    for (auto& c : cases) {
        s.setMatchWidthOrHeight(c.match);
        EXPECT_NEAR(s.ScaleFor(c.screen), c.scale, 1e-4)
            << c.screen.x << "x" << c.screen.y << " match " << c.match;
    }
    // In this mode the screen size no longer counts: the same half screen that gave 0.5 above must
    // now give the fixed factor.
    s.setUiScaleMode(CanvasScaler::ScaleMode::ConstantPixelSize);
    s.setScaleFactor(2);
    EXPECT_FLOAT_EQ(s.ScaleFor({540, 960}), 2);
}

TEST(Canvas, RootCoversTheScreenAndKeepsTheReferenceWidth) {
    UIFixture f;
    auto scaler = f.canvas->GetComponent<CanvasScaler>();
    EXPECT_FLOAT_EQ(scaler->referenceResolution().x, 1080);
    Canvas* canvas = f.canvas->GetComponent<Canvas>().Get();
    ExpectVec(f.root().size(), {1080, 1920}, "canvas size");
    // A smaller screen keeps the layout in canvas units and scales it into the screen.
    canvas->UpdateRoot({540, 960});
    ExpectVec(f.root().size(), {1080, 1920}, "canvas size on a half screen");
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    auto box = f.Element("b", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 100});
    // At a factor of 0.5 the 100 unit box is 50 pixels wide and high, so its lower-left corner is
    // 50 in from the screen's upper-right corner (540, 960).
    ExpectVec(Vec2(RT(box).worldCorners()[0]), {490, 910}, "world in screen pixels");
    canvas->UpdateRoot({1080, 1920});

    // Bad data is reported and replaced.
    auto t = TemplateOf(R"({"name": "c2", "rect": {}, "components": [{"type": "CanvasScaler",
        "referenceResolution": [0, 100], "uiScaleMode": 7}, {"type": "Canvas", "renderMode": 9}]})");
    auto c2 = Instantiate(*t);
    ASSERT_TRUE(c2);
    // A reference width of 0 cannot serve as the divisor of a width ratio, so the default has to
    // take its place.
    EXPECT_FLOAT_EQ(c2->GetComponent<CanvasScaler>()->referenceResolution().x, 1080);
    EXPECT_TRUE(f.Logged("reference resolution"));
    EXPECT_TRUE(f.Logged("uiScaleMode"));
    EXPECT_TRUE(f.Logged("renderMode"));
}

TEST(Canvas, NeedsARectTransform) {
    UIFixture f;
    auto plain = GameObject::Create("plain");
    plain->AddComponent<Canvas>();
    EXPECT_TRUE(f.Logged("Canvas on 'plain' needs a RectTransform"));
    // Being a child of the canvas root does not give an object a rectangle; the image is reported
    // just like the canvas above.
    auto img = GameObject::Create("flat", &f.root());
    img->AddComponent<Image>();
    EXPECT_TRUE(f.Logged("Image on 'flat' needs a RectTransform"));
    f.Frames(1); // drawing and routing skip them
}
