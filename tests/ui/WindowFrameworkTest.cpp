// The window framework: the manager creates one window per class whatever order the templates
// arrive in, and windows fade in and out through group transparency with their notifications.
#include <algorithm>

#include "src/ui/UIBtns.h"
#include "src/ui/UIFail.h"
#include "src/ui/UIGameEnd.h"
#include "src/ui/UIPause.h"
#include "src/ui/UISucess.h"
#include "tests/ui/UIWorld.h"

namespace uitest {
namespace {

// A window manager whose templates arrive only when the test releases them, in its order.
class HeldMgr : public UIMgr {
public:
    BP_TYPE_NAME("HeldMgr")
    struct Held {
        std::string name;
        engine::Ref<engine::GameObject> go;
        std::function<void(engine::Ref<engine::GameObject>)> deliver;
    };
    std::vector<Held> held;

protected:
    void LoadWindow(const std::string& szTemplate,
                    std::function<void(engine::Ref<engine::GameObject>)> onLoaded) override {
        // The real loading still happens; only the hand-over is held back. The manager's own
        // callback is stored beside the loaded object and runs when the test calls deliver.
        UIMgr::LoadWindow(szTemplate, [this, szTemplate, onLoaded](engine::Ref<engine::GameObject> go) {
            held.push_back({szTemplate, go, onLoaded});
        });
    }
};

// Counts what the framework tells it.
class CountingWin : public BaseWin {
public:
    BP_TYPE_NAME("CountingWin")
    int opens = 0, shows = 0, closes = 0, hides = 0;
    // The four overrides only count and do not call BaseWin's versions, so the tests see exactly
    // how often the framework notifies a window.
    void onOpen() override { ++opens; }
    void OnShow() override { ++shows; }
    void onClose() override { ++closes; }
    void OnHide() override { ++hides; }
};

// Builds the manager by hand rather than through MakeWindows, because HeldMgr must stand in for
// UIMgr to control the order.
TEST_F(UIWorld, FiveWindowsExistHiddenWhateverOrderTheirTemplatesArrive) {
    EXPECT_FALSE(app->GetUI<UIPause>()) << "no window before the manager exists";
    auto go = engine::RectTransform::CreateUIObject("HeldMgr", &ui->transform());
    auto mgr = go->AddComponent<HeldMgr>();
    mgr->SetMgr(app.Get());
    int done = 0;
    mgr->Create([&] { ++done; }, app.Get());
    // All five must be held before the list is reversed, or a late template would miss the new
    // order.
    ASSERT_TRUE(FramesUntil([&] { return mgr->held.size() == 5; })) << Errors();
    // Last asked, first delivered.
    std::reverse(mgr->held.begin(), mgr->held.end());
    for (size_t i = 0; i < mgr->held.size(); ++i) {
        // Checked before each delivery, the fifth included: with four windows delivered the
        // manager must still be waiting. The check after the loop then wants exactly one
        // completion call, not one per window.
        EXPECT_EQ(done, 0) << "finished before window " << i + 1 << " of 5";
        mgr->held[i].deliver(mgr->held[i].go);
    }
    EXPECT_EQ(done, 1);
    std::vector<engine::Ref<BaseWin>> windows{mgr->GetUIWindow<UIBtns>(), mgr->GetUIWindow<UIPause>(),
                                              mgr->GetUIWindow<UIFail>(), mgr->GetUIWindow<UISucess>(),
                                              mgr->GetUIWindow<UIGameEnd>()};
    for (auto& w : windows) {
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->IsShow()) << w->TypeName();
        EXPECT_EQ(w->_gameUI.Get(), mgr.Get());
    }
    // The cast yields an empty reference, so asking for one class cannot hand back another window.
    EXPECT_FALSE(mgr->GetUIWindow<UIPause>().As<UIFail>()) << "a window is found only under its own class";
}

TEST_F(UIWorld, RealManagerLoadsItsTemplateAndTheFiveWindows) {
    auto mgr = MakeWindows();
    ASSERT_TRUE(mgr);
    // The application must know the same manager that the creation callback returned, since GetUI
    // below looks windows up through the application.
    EXPECT_EQ(app->uiMgr().Get(), mgr.Get());
    EXPECT_EQ(mgr->gameObject()->transform().parent(), &ui->transform());
    EXPECT_EQ(mgr->mWindowMap.size(), 5u);
    EXPECT_TRUE(app->GetUI<UISucess>());
    EXPECT_TRUE(errors.empty()) << Errors();
}

// Places one bare window under "ui" without a manager, so the fade rules are tested apart from
// template loading.
struct FadeFixture : UIWorld {
    FadeFixture() {
        auto go = engine::RectTransform::CreateUIObject("CountingWin", &ui->transform());
        win = go->AddComponent<CountingWin>();
        // A window counts as shown while its object is active, so it is switched off here to make
        // the first Open a real one.
        go->SetActive(false);
    }
    engine::Ref<CountingWin> win;
};

TEST_F(FadeFixture, OpenFadesInFromTheFloorAndShowsAfterItsTime) {
    int cb = 0;
    // The start is immediate: shown state, onOpen and the floor transparency are all in place
    // before any frame runs. OnShow and the callback wait for the end of the fade.
    win->Open(0.5f, [&] { ++cb; });
    EXPECT_TRUE(win->IsShow());
    EXPECT_EQ(win->opens, 1);
    EXPECT_FLOAT_EQ(win->Alpha(), BaseWin::kFadeFloor);
    // 0.5 s is 30 frames. After 28 the window is nearly opaque but not yet announced; the next two
    // complete the fade.
    Frames(28);
    EXPECT_EQ(win->shows, 0);
    EXPECT_GT(win->Alpha(), 0.9f);
    Frames(2);
    EXPECT_EQ(win->shows, 1);
    EXPECT_EQ(cb, 1);
    EXPECT_FLOAT_EQ(win->Alpha(), 1.0f);
}

TEST_F(FadeFixture, OpenOnAShownWindowOnlyCallsBack) {
    // A time of 0 finishes within the call, so OnShow has already run once when the second Open
    // comes. That one must call back at once and leave both counters at 1.
    win->Open(0, nullptr);
    int cb = 0;
    win->Open(0.5f, [&] { ++cb; });
    EXPECT_EQ(cb, 1);
    EXPECT_EQ(win->opens, 1);
    EXPECT_EQ(win->shows, 1);
}

TEST_F(FadeFixture, CloseAtOnceHidesWithinTheCall) {
    win->Open(0, nullptr);
    int cb = 0;
    win->Close(0, [&] {
        // Checked inside the callback because afterwards the order of OnHide and callback could no
        // longer be told apart.
        ++cb;
        EXPECT_EQ(win->hides, 1) << "OnHide before the callback";
    });
    EXPECT_EQ(cb, 1);
    EXPECT_FALSE(win->IsShow());
    EXPECT_EQ(win->closes, 1);
    int again = 0;
    // The 0.5 s is ignored for a hidden window: the callback comes without a frame being run, and
    // onClose is not counted again.
    win->Close(0.5f, [&] { ++again; });
    EXPECT_EQ(again, 1) << "closing a hidden window only calls back";
    EXPECT_EQ(win->closes, 1);
}

TEST_F(FadeFixture, FadedOutWindowEndsAtTheFloorAndOpensFromIt) {
    win->Open(0, nullptr);
    win->Close(0.5f, nullptr);
    EXPECT_TRUE(win->IsShow()) << "still shown while it fades out";
    // Only the end of the 30 frames hides the window; until then IsShow stays true, so a caller
    // cannot take it as closed right after Close.
    Frames(30);
    EXPECT_FALSE(win->IsShow());
    EXPECT_EQ(win->hides, 1);
    EXPECT_FLOAT_EQ(win->Alpha(), BaseWin::kFadeFloor);
    // Opening again starts at the floor rather than at full opacity, and a single frame is enough
    // to see it rise.
    win->Open(0.5f, nullptr);
    EXPECT_FLOAT_EQ(win->Alpha(), BaseWin::kFadeFloor);
    Frames(1);
    EXPECT_GT(win->Alpha(), BaseWin::kFadeFloor);
}

// Restart from a window that is still fading in: the cut fade-in must not finish later (the
// success and fail windows clear the board when they have appeared).
TEST_F(FadeFixture, CloseDuringTheFadeInStopsIt) {
    win->Open(0.5f, nullptr);
    Frames(10);
    int closed = 0;
    win->Close(0.5f, [&] { ++closed; });
    // The fade-in had 20 frames left and the fade-out needs 30, so 60 frames outlast both. A
    // fade-in that was still alive would have raised shows by then.
    Frames(60);
    EXPECT_EQ(win->shows, 0);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(win->IsShow());
    EXPECT_FLOAT_EQ(win->Alpha(), BaseWin::kFadeFloor);
}

// Needs no fixture, as the name is worked out from the key alone. In "a.b/c.UIX" everything before
// the last dot is dropped, leaving "UIX", while a key without separators comes back unchanged.
TEST(UIManagerNames, TemplateIsTheLastPartOfTheKey) {
    struct Case {
        const char* key;
        const char* name;
    } cases[] = {{"UISucess", "UISucess"}, {"ui.UIPause", "UIPause"}, {"a.b/c.UIX", "UIX"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(UIManager::TemplateNameOf(c.key), c.name) << c.key;
}

} // namespace
} // namespace uitest
