#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Time.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"
#include "src/ui/MyScrollPage.h"
#include "tests/engine_ui/UITestSupport.h"

using engine::Ref;

namespace {

// A horizontal scroll view 600 wide in the middle of the screen (screen x 240–840) over n pages
// of 600 each, with its page snapper.
struct Pages {
    Pages(UIFixture& f, int n, float sensitivity = 0) {
        view = f.Box("view", {0, 0}, {600, 400});
        view->AddComponent<engine::Mask>();
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->vertical = false;
        scroll->inertia = false;
        content =
            f.Element("content", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {600.0f * n, 0}, &view->transform());
        scroll->setContent(Ref<engine::RectTransform>(
            std::static_pointer_cast<engine::RectTransform>(content->transform().shared_from_this())));
        for (int i = 0; i < n; ++i)
            f.Element("page", {0, 0.5f}, {0, 0.5f}, {0.5f, 0.5f}, {600.0f * i + 300, 0}, {600, 400},
                      &content->transform());
        snap = view->AddComponent<MyScrollPage>();
        snap->sensitivity = sensitivity;
    }
    float pos() const { return scroll->horizontalNormalizedPosition(); }
    // A drag that begins at `from` and is let go at `to` (positions set directly).
    int DragEnds(float from, float to) {
        engine::PointerEventData e;
        scroll->setHorizontalNormalizedPosition(from);
        snap->OnBeginDrag(e);
        scroll->setHorizontalNormalizedPosition(to);
        snap->OnEndDrag(e);
        return snap->currentPageIndex;
    }
    Ref<engine::GameObject> view, content;
    Ref<engine::ScrollRect> scroll;
    Ref<MyScrollPage> snap;
};

TEST(MyScrollPage, PagePositionsAndBoundaries) {
    UIFixture f;
    Pages three(f, 3);
    std::vector<int> told;
    three.snap->Init([&](int p) { told.push_back(p); }, 1);
    EXPECT_EQ(three.snap->posList, (std::vector<float>{0, 0.5f, 1}));
    EXPECT_EQ(three.snap->midList, (std::vector<float>{0.25f, 0.75f, 1.1f}));
    EXPECT_EQ(told, std::vector<int>{1});
    EXPECT_FLOAT_EQ(three.snap->targethorizontal, 0.5f);

    struct Clamp {
        int asked, shown;
    };
    for (Clamp c : {Clamp{5, 2}, Clamp{-3, 0}, Clamp{2, 2}}) {
        three.snap->SetIndexMove(c.asked);
        EXPECT_EQ(three.snap->currentPageIndex, c.shown) << "asked for page " << c.asked;
    }
}

TEST(MyScrollPage, NothingIsChosenBeforeInit) {
    UIFixture f;
    Pages three(f, 3);
    three.snap->SetIndexMove(1);
    engine::PointerEventData e;
    three.snap->OnBeginDrag(e);
    three.snap->OnEndDrag(e);
    EXPECT_EQ(three.snap->currentPageIndex, -1);
    EXPECT_FALSE(three.snap->isDrag);
}

TEST(MyScrollPage, DragEndChoosesThePage) {
    struct Case {
        float sensitivity, from, to;
        int page;
    };
    const Case cases[] = {
        {0, 0.0f, 0.3f, 1},  // past the first boundary
        {0, 0.0f, 0.2f, 0},  // short of it
        {0, 0.5f, 0.8f, 2},  // past the second
        {1, 0.2f, 0.3f, 1},  // pushed on to 0.4
        {1, 0.5f, 0.3f, 0},  // moving left: 0.1
        {1, 0.6f, 0.95f, 2}, // pushed past the end, clamped to 1
        {2, 0.5f, 0.4f, 0},  // 0.4 - 0.2 = 0.2
    };
    for (const Case& c : cases) {
        UIFixture f;
        Pages three(f, 3, c.sensitivity);
        three.snap->Init(nullptr, 0);
        EXPECT_EQ(three.DragEnds(c.from, c.to), c.page)
            << "sensitivity " << c.sensitivity << ", " << c.from << " → " << c.to;
        EXPECT_FALSE(three.snap->isDrag);
    }
}

TEST(MyScrollPage, SinglePageSitsAtZeroAndEveryDragReturnsToIt) {
    UIFixture f;
    Pages one(f, 1, 1);
    one.snap->Init(nullptr, 3);
    EXPECT_EQ(one.snap->posList, std::vector<float>{0});
    EXPECT_EQ(one.snap->midList, std::vector<float>{1.1f});
    for (float to : {0.0f, 0.7f, 1.0f})
        EXPECT_EQ(one.DragEnds(0, to), 0);
    f.Frames(40);
    EXPECT_NEAR(one.pos(), 0, 1e-4);
}

// The glide: each frame the position moves towards the page by min(startTime × 2, 1), so it is
// there exactly 0.5 s after the choice and slows down as it comes.
TEST(MyScrollPage, GlideFollowsTheGrowingFactorAndStopsAtHalfASecond) {
    UIFixture f;
    Pages three(f, 3);
    three.snap->Init(nullptr, 0);
    f.Frames(2);
    ASSERT_FLOAT_EQ(three.pos(), 0);
    three.snap->SetIndexMove(2);
    float expect = 0, startTime = 0, lastStep = 1;
    int frames = 0;
    while (!three.snap->stopMove && frames < 100) {
        f.Frames(1);
        ++frames;
        startTime += engine::Time::deltaTime();
        const float t = std::min(startTime * 2, 1.0f);
        expect += (1 - expect) * t;
        ASSERT_NEAR(three.pos(), expect, 1e-5) << "frame " << frames;
        if (t < 1) lastStep = 1 - expect;
    }
    EXPECT_EQ(frames, 30) << "0.5 s at 60 frames a second";
    EXPECT_NEAR(three.pos(), 1, 1e-4);
    EXPECT_LT(lastStep, 1e-3) << "it slows down before it arrives";
    f.Frames(5);
    EXPECT_NEAR(three.pos(), 1, 1e-4) << "stays after stopping";
}

// A real drag through the event system: let go past half a page, the next page is chosen and
// the view glides onto it.
TEST(MyScrollPage, PointerDragSnapsToTheNextPage) {
    UIFixture f;
    Pages three(f, 3);
    std::vector<int> told;
    three.snap->Init([&](int p) { told.push_back(p); }, 0);
    f.Frames(35);
    f.Press({700, 960});
    f.Move({600, 960});
    f.Move({330, 960}); // 370 of the 1200 that the view can travel: 0.31
    EXPECT_TRUE(three.snap->isDrag);
    f.Release({330, 960});
    EXPECT_EQ(told, (std::vector<int>{0, 1}));
    f.Frames(31);
    EXPECT_NEAR(three.pos(), 0.5f, 1e-4);
}

} // namespace
