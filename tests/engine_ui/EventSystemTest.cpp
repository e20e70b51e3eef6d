/*
 * Drives the UI with simulated pointer input and checks which object receives it: buttons, scroll
 * views, masks and overlapping canvases. Input comes either from a script played frame by frame or
 * from the fixture's Press, Move, Release and Tap calls. Most tests place boxes around the screen
 * centre (540, 960), act on them, then read click counts, tints or the content's anchored
 * position. The steps within a test build on each other, since counts and scroll positions carry
 * over.
 */
#include "UITestSupport.h"

#include "engine/core/Behaviour.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollRect.h"

using namespace engine;

namespace {
// Counts clicks of a button.
struct Clicks {
    // The listener captures this object's address and is not removed again, so the counter must
    // stay in place and outlive the last click. A copy would not count anything.
    explicit Clicks(Button& b) {
        b.onClick.AddListener([this] { ++count; });
    }
    int count = 0;
};

// Reads the pointer the way the game's board code does, every frame.
class BoardPoller : public Behaviour {
public:
    BP_TYPE_NAME("BoardPoller")
    void Update() override {
        if (Input::GetMouseButtonDown(0)) ++downs;
        // Overwritten each frame, so it tells only about the latest one, while downs adds up over
        // the run.
        overUI = EventSystem::IsPointerOverUI();
    }
    int downs = 0;
    bool overUI = false;
};

// A horizontal scroll view of 600 × 400 in the middle of the screen (screen x 240–840,
// y 760–1160) whose content is 1800 wide, with a 200 × 100 button near the content's left edge
// (screen x 290–490, y 910–1010).
struct ScrollScene {
    // The content is anchored to the view's left edge with its pivot on its own left side, so
    // anchored x is 0 at the start and goes negative while scrolling. Its height offset of 0
    // stretches it to the view's height. The scroll range is 1800 - 600 = 1200.
    explicit ScrollScene(UIFixture& f) {
        view = f.Box("view", {0, 0}, {600, 400});
        view->AddComponent<Mask>();
        scroll = view->AddComponent<ScrollRect>();
        scroll->vertical = false;
        content = f.Element("content", {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {1800, 0}, &view->transform());
        // setContent takes a Ref to a RectTransform, while transform() gives the base type.
        // shared_from_this shares the existing ownership instead of starting a second one. The
        // static cast is unchecked, so the object must really have a RectTransform.
        scroll->setContent(Ref<RectTransform>(
            std::static_pointer_cast<RectTransform>(content->transform().shared_from_this())));
        button =
            f.Element("button", {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {50, 0}, {200, 100}, &content->transform());
        button->AddComponent<Image>();
        btn = button->AddComponent<Button>();
    }
    float contentX() { return RT(content).anchoredPosition().x; }
    Ref<GameObject> view, content, button;
    Ref<ScrollRect> scroll;
    Ref<Button> btn;
};
} // namespace

TEST(EventSystem, ButtonInScrollViewClicksOnTapAndScrollsWithoutClickingOnDrag) {
    UIFixture f(true);
    ScrollScene s(f);
    Clicks clicks(*s.btn);
    auto poller = GameObject::Create("board")->AddComponent<BoardPoller>();
    int begins = 0, ends = 0, changes = 0;
    s.scroll->onBeginDrag.AddListener([&](const PointerEventData&) { ++begins; });
    s.scroll->onEndDrag.AddListener([&](const PointerEventData&) { ++ends; });
    s.scroll->onValueChanged.AddListener([&](Vec2) { ++changes; });

    // Frames 2 and 3 are a tap that slips by 2 pixels, which still counts as a click. Frames 5 to
    // 9 press the same spot and pull left by 20, 90 and then 140 pixels in total.
    f.input->SetScript(InputScript::Parse("2 press 390 960\n"
                                          "3 release 392 955\n"
                                          "5 press 390 960\n"
                                          "6 move 370 960\n"
                                          "7 move 300 960\n"
                                          "8 move 250 960\n"
                                          "9 release 250 960\n"));
    f.Frames(2);
    EXPECT_TRUE(s.btn->isPressed());
    EXPECT_EQ(poller->downs, 1) << "a press over the UI still reaches the game's polling";
    EXPECT_TRUE(poller->overUI);
    f.Frames(1);
    EXPECT_EQ(clicks.count, 1);
    EXPECT_FALSE(s.btn->isPressed());
    // The small slip during the tap must not have scrolled anything.
    EXPECT_EQ(s.contentX(), 0);

    f.Frames(3); // frame 6: moved 20 pixels, past the threshold
    EXPECT_EQ(begins, 1);
    EXPECT_FALSE(s.btn->isPressed()) << "a press that became a drag lets go of the button";
    EXPECT_NEAR(s.contentX(), -20, 1e-3) << "the content follows the pointer from the press point";
    f.Frames(2); // frame 8
    EXPECT_NEAR(s.contentX(), -140, 1e-3);
    // 140 of the 1200 units of range are scrolled, about 0.117.
    EXPECT_NEAR(s.scroll->horizontalNormalizedPosition(), 140.0f / 1200.0f, 1e-4);
    EXPECT_TRUE(s.scroll->dragging());
    EXPECT_LT(s.scroll->velocity().x, -1000) << "the drag's velocity, canvas units per second";
    EXPECT_GE(changes, 3);

    // The button started at screen x 290–490 and has moved 140 to the left, to 150–350, so the
    // release at 250 is on it. Only the drag keeps this from being a click.
    f.Frames(1); // frame 9: released over the button, which moved along under the pointer
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(clicks.count, 1) << "a drag never clicks";
    EXPECT_EQ(poller->downs, 2);
    // The content glides on in the drag's direction, slows down and stops.
    float atRelease = s.contentX();
    f.Frames(300);
    EXPECT_LT(s.contentX(), atRelease - 50);
    // The speed must reach exactly zero and not merely become small, otherwise the content would
    // still creep during the five frames that follow.
    EXPECT_EQ(s.scroll->velocity(), Vec2(0, 0));
    float rest = s.contentX();
    f.Frames(5);
    EXPECT_EQ(s.contentX(), rest);
    EXPECT_GE(rest, -1200.0f) << "clamped: the view stays inside the content";
}

TEST(EventSystem, PressGoesToTheTopMostRaycastTarget) {
    UIFixture f;
    auto below = f.Box("below", {0, 0}, {300, 300});
    auto above = f.Box("above", {50, 0}, {300, 300});
    Clicks belowClicks(*below->AddComponent<Button>());
    Clicks aboveClicks(*above->AddComponent<Button>());
    // The boxes cover x 390–690 and 440–740, so 560 lies in both and only the stacking and the
    // flags decide who gets the tap.
    auto tap = [&] { f.Tap({560, 960}); };
    // The expected counts are running totals, and each step changes the state the previous one
    // left. Every tap adds one click to exactly one button: the totals go from 0, 1 to 4, 2. A new
    // step therefore shifts the numbers of those after it and the sum of 6 below.
    struct Step {
        const char* what;
        std::function<void()> change;
        int below, above;
    } steps[] = {
        {"later sibling is on top", [] {}, 0, 1},
        {"no raycast target: passes through", [&] { above->GetComponent<Image>()->raycastTarget = false; }, 1,
         1},
        {"target again", [&] { above->GetComponent<Image>()->raycastTarget = true; }, 1, 2},
        {"group that lets the pointer through",
         [&] { above->AddComponent<CanvasGroup>()->blocksRaycasts = false; }, 2, 2},
        {"inactive objects catch nothing",
         [&] {
             // Pointer blocking is switched back on first, so that only the inactive state can
             // explain why the tap goes through.
             above->GetComponent<CanvasGroup>()->blocksRaycasts = true;
             above->SetActive(false);
         },
         3, 2},
        {"moved to the back",
         [&] {
             // The object is active and blocking again here, so it loses the tap purely through
             // its place among its siblings.
             above->SetActive(true);
             above->transform().SetAsFirstSibling();
         },
         4, 2},
    };
    for (auto& s : steps) {
        s.change();
        tap();
        EXPECT_EQ(belowClicks.count, s.below) << s.what;
        EXPECT_EQ(aboveClicks.count, s.above) << s.what;
    }
    // Outside both: nothing, and no error.
    f.Tap({10, 10});
    EXPECT_EQ(belowClicks.count + aboveClicks.count, 6);
    EXPECT_TRUE(f.errors.empty());
}

TEST(EventSystem, CanvasSortingOrderDecidesBetweenCanvases) {
    UIFixture f;
    auto first = f.Box("onFirst", {0, 0}, {200, 200});
    auto second = RectTransform::CreateUIObject("Canvas2");
    auto canvas2 = second->AddComponent<Canvas>();
    auto onSecond = f.Box("onSecond", {0, 0}, {200, 200}, &second->transform());
    Clicks c1(*first->AddComponent<Button>());
    Clicks c2(*onSecond->AddComponent<Button>());
    f.Tap({540, 960});
    EXPECT_EQ(c2.count, 1) << "equal orders: the later canvas in the hierarchy is on top";
    // A lower order puts the second canvas behind the first despite its later place in the
    // hierarchy. RootCanvasesInOrder runs from back to front, so it now comes first there.
    canvas2->setSortingOrder(-1);
    f.Tap({540, 960});
    EXPECT_EQ(c1.count, 1);
    ASSERT_EQ(Canvas::RootCanvasesInOrder().size(), 2u);
    EXPECT_EQ(Canvas::RootCanvasesInOrder()[0], canvas2.Get());
}

TEST(Button, ClicksOnlyWhenPressedAndReleasedOverItWhileInteractable) {
    UIFixture f;
    auto a = f.Box("a", {-200, 0}, {200, 100});
    auto b = f.Box("b", {200, 0}, {200, 100});
    auto btnA = a->AddComponent<Button>();
    Clicks clicks(*btnA);
    Clicks clicksB(*b->AddComponent<Button>());
    Image& img = *a->GetComponent<Image>();
    img.setColor({1, 0.5f, 1, 1});
    // The centres of the two buttons: 540 - 200 and 540 + 200. Button a spans x 240–440 and y
    // 910–1010, so the move by (30, 20) below stays on it.
    const Vec2 onA{340, 960}, onB{740, 960};

    f.Press(onA);
    EXPECT_EQ(img.tint(), btnA->pressedColor);
    f.Move(onA + Vec2(30, 20)); // no drag handler above: still a press of the button
    f.Release(onA + Vec2(30, 20));
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(img.tint(), btnA->normalColor);
    EXPECT_EQ(img.color(), (Color{1, 0.5f, 1, 1})) << "the tint leaves the graphic's own colour alone";

    f.Press(onA);
    f.Move(onB);
    f.Release(onB);
    EXPECT_EQ(clicks.count, 1) << "released over another button";
    EXPECT_EQ(clicksB.count, 0) << "nor does the other one click";

    btnA->setInteractable(false);
    // The tint changes at the call itself, without a frame in between.
    EXPECT_EQ(img.tint(), btnA->disabledColor);
    f.Tap(onA);
    EXPECT_EQ(clicks.count, 1);
    EXPECT_EQ(img.tint(), btnA->disabledColor) << "no pressed look while disabled";

    btnA->setInteractable(true);
    // The group sits on the canvas, above both buttons, and the button's own interactable flag
    // stays true. The button works only when both allow it.
    auto group = f.canvas->AddComponent<CanvasGroup>();
    group->interactable = false;
    f.Tap(onA);
    EXPECT_EQ(clicks.count, 1) << "a group above turns buttons off";
    EXPECT_EQ(img.tint(), btnA->disabledColor);
    group->interactable = true;
    f.Tap(onA);
    EXPECT_EQ(clicks.count, 2);

    // A listener may remove itself and add another while the click runs.
    int once = 0, later = 0;
    int id = 0;
    // The id is known only after AddListener returns, so the lambda captures the variable by
    // reference and reads it when the click runs.
    id = btnA->onClick.AddListener([&] {
        ++once;
        btnA->onClick.RemoveListener(id);
        btnA->onClick.AddListener([&] { ++later; });
    });
    f.Tap(onA);
    f.Tap(onA);
    EXPECT_EQ(once, 1);
    // The listener added during the first tap must wait for the second one. If it also ran in the
    // click that added it, this would be 2.
    EXPECT_EQ(later, 1);
    // Two clicks from before plus these two taps: changing the list during a click must not skip
    // the other listeners.
    EXPECT_EQ(clicks.count, 4);
}

TEST(Button, DestroyedOrDeactivatedDuringAPressDoesNotCrashOrClick) {
    UIFixture f;
    auto a = f.Box("a", {0, 0}, {200, 100});
    Clicks clicks(*a->AddComponent<Button>());
    f.Press({540, 960});
    // The release comes at the same spot, so the button would click if the earlier press were
    // still remembered.
    a->SetActive(false);
    f.Release({540, 960});
    EXPECT_EQ(clicks.count, 0);
    a->SetActive(true);
    f.Press({540, 960});
    // A frame passes before the release, so the pointer comes up after the pressed object has been
    // destroyed.
    Destroy(a.Get());
    f.Frames(1);
    f.Release({540, 960});
    EXPECT_EQ(clicks.count, 0);
}

TEST(Mask, ClipsThePointerToItsRectangle) {
    UIFixture f;
    auto back = f.Box("back", {0, 0}, {800, 800});
    Clicks backClicks(*back->AddComponent<Button>());
    auto strip = f.Box("strip", {0, 0}, {200, 200});
    strip->AddComponent<Mask>();
    auto wide = f.Box("wide", {0, 0}, {600, 100}, &strip->transform());
    Clicks wideClicks(*wide->AddComponent<Button>());
    // The strip spans x 440–640 and its child 240–840. 600 is inside both; 780 is on the child
    // only, so the tap falls through to the box behind, which spans 140–940.
    f.Tap({600, 960}); // inside the mask
    f.Tap({780, 960}); // on the wide child, but clipped away
    EXPECT_EQ(wideClicks.count, 1);
    EXPECT_EQ(backClicks.count, 1);
}

TEST(ScrollRect, NormalizedPositionMapsTheContentRange) {
    UIFixture f;
    auto view = f.Box("view", {0, 0}, {600, 400});
    auto scroll = view->AddComponent<ScrollRect>();
    auto content =
        f.Element("content", {.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {1800, 1000}, &view->transform());
    scroll->setContent(
        Ref<RectTransform>(std::static_pointer_cast<RectTransform>(content->transform().shared_from_this())));
    // The range is 1800 - 600 = 1200 by 1000 - 400 = 600. With centred anchors and pivot the
    // offset is x = 600 - 1200n and y = 300 - 600n, so 0.25 gives 600 - 300 = 300. Scrolling
    // forward moves the content the opposite way.
    struct Case {
        Vec2 normalized;
        Vec2 anchored; // content centre from the view centre
    } cases[] = {
        {{0, 0}, {600, 300}},
        {{1, 1}, {-600, -300}},
        {{0.5f, 0.5f}, {0, 0}},
        {{0.25f, 1}, {300, -300}},
    };
    for (auto& c : cases) {
        scroll->setNormalizedPosition(c.normalized);
        EXPECT_NEAR(RT(content).anchoredPosition().x, c.anchored.x, 1e-2) << c.normalized.x;
        EXPECT_NEAR(RT(content).anchoredPosition().y, c.anchored.y, 1e-2) << c.normalized.y;
        EXPECT_NEAR(scroll->normalizedPosition().x, c.normalized.x, 1e-4);
        EXPECT_NEAR(scroll->normalizedPosition().y, c.normalized.y, 1e-4);
    }
    // Clamped: outside 0–1 goes to the edge; NaN is refused.
    scroll->setHorizontalNormalizedPosition(2);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1, 1e-4);
    // The position is still 1 from the clamped call above, so the check after this shows that the
    // refused value left it unchanged.
    scroll->setHorizontalNormalizedPosition(std::nanf(""));
    EXPECT_TRUE(f.Logged("normalized position"));
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1, 1e-4);

    // onValueChanged once a frame, after a change from code, with the new position.
    f.Frames(1);
    std::vector<Vec2> seen;
    scroll->onValueChanged.AddListener([&](Vec2 p) { seen.push_back(p); });
    scroll->setNormalizedPosition({0.5f, 0.5f});
    scroll->setNormalizedPosition({0.75f, 0.5f});
    f.Frames(2);
    // Two changes in one frame give one call that carries the later value, and the second frame
    // adds no other.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NEAR(seen[0].x, 0.75f, 1e-4);

    // Setting the position from code stops a glide on that axis.
    scroll->setVelocity({500, 500});
    scroll->setHorizontalNormalizedPosition(0.2f);
    // Only the axis that was set stops; the vertical speed stays until StopMovement clears both.
    EXPECT_EQ(scroll->velocity().x, 0);
    EXPECT_EQ(scroll->velocity().y, 500);
    scroll->StopMovement();
    EXPECT_EQ(scroll->velocity(), Vec2(0, 0));
}

TEST(ScrollRect, DragIsClampedAndSmallContentStaysPut) {
    UIFixture f;
    ScrollScene s(f);
    s.scroll->inertia = false;
    // Dragging right at the left edge: nothing to show there.
    f.Press({500, 900});
    f.Move({700, 900});
    EXPECT_EQ(s.contentX(), 0);
    // The offset is counted from the press point: 100 - 500 = -400. The 200 pixels lost to the
    // clamp before do not have to be made up first.
    f.Move({100, 900});
    EXPECT_NEAR(s.contentX(), -400, 1e-3);
    // The pointer has left the screen, and the drag still follows it. The raw offset of -2000 is
    // cut to the range of 1200.
    f.Move({-1500, 900});
    EXPECT_NEAR(s.contentX(), -1200, 1e-3) << "right edge of the content at the view's right edge";
    f.Release({-1500, 900});
    f.Frames(3);
    EXPECT_NEAR(s.contentX(), -1200, 1e-3) << "no inertia";
    EXPECT_NEAR(s.scroll->horizontalNormalizedPosition(), 1, 1e-4);

    // Vertical dragging is off: only x moves.
    f.Press({500, 900});
    // The new drag starts from where the content rests: -1200 + 100 = -1100. The 100 pixels of
    // vertical movement are ignored.
    f.Move({600, 800});
    EXPECT_NEAR(RT(s.content).anchoredPosition().y, 0, 1e-3);
    EXPECT_NEAR(s.contentX(), -1100, 1e-3);
    f.Release({600, 800});

    // Content narrower than the view cannot move.
    RT(s.content).setSizeDelta({300, 0});
    f.Frames(1);
    EXPECT_EQ(s.scroll->horizontalNormalizedPosition(), 0);
    EXPECT_NEAR(s.contentX(), 0, 1e-3) << "clamped back to its pivot's place";
    f.Press({500, 900});
    f.Move({300, 900});
    f.Release({300, 900});
    EXPECT_NEAR(s.contentX(), 0, 1e-3);
}

// A page snapper as the game writes one: a handler on the scroll view's object.
class Snapper : public Behaviour, public PointerHandler {
public:
    BP_TYPE_NAME("Snapper")
    unsigned pointerEvents() const override { return kBeginDrag | kEndDrag; }
    // Called before the content has moved, so it records the position the drag started from.
    void OnBeginDrag(PointerEventData&) override { startX = scroll->horizontalNormalizedPosition(); }
    void OnEndDrag(PointerEventData&) override {
        endX = scroll->horizontalNormalizedPosition();
        // The glide is stopped on both axes before snapping. Setting the horizontal position alone
        // would leave the vertical speed as it was.
        scroll->StopMovement();
        scroll->setHorizontalNormalizedPosition(endX > 0.25f ? 0.5f : 0.0f);
    }
    Ref<ScrollRect> scroll;
    // -1 lies outside the normalized range of 0 to 1, so a callback that was not called shows up
    // in the checks.
    float startX = -1, endX = -1;
};

TEST(ScrollRect, OtherHandlersOnTheViewGetTheDragAfterIt) {
    UIFixture f;
    ScrollScene s(f);
    auto snap = s.view->AddComponent<Snapper>();
    snap->scroll = s.scroll;
    f.Press({700, 900});
    // The drag covers 700 - 300 = 400 pixels, a third of the range. That is above the 0.25 limit
    // in OnEndDrag, so the view snaps to 0.5.
    f.Move({600, 900});
    f.Move({300, 900});
    f.Release({300, 900});
    EXPECT_NEAR(snap->startX, 0, 1e-4);
    EXPECT_NEAR(snap->endX, 400.0f / 1200.0f, 1e-4) << "read after the scroll view's own end of drag";
    f.Frames(30);
    EXPECT_NEAR(s.scroll->horizontalNormalizedPosition(), 0.5f, 1e-4) << "no glide after StopMovement";
}

TEST(UIEvent, ThrowingListenerIsLoggedAndOthersRun) {
    UIFixture f;
    UIEvent<int> e;
    int sum = 0;
    // The throwing listener is added first, so the sum shows that the one after it still ran.
    e.AddListener([](int) { throw std::runtime_error("boom"); });
    e.AddListener([&](int v) { sum += v; });
    // An empty callback is refused with id 0 and does not disturb the Invoke below.
    EXPECT_EQ(e.AddListener(nullptr), 0);
    e.Invoke(3);
    EXPECT_EQ(sum, 3);
    EXPECT_TRUE(f.Logged("boom"));
    e.RemoveAllListeners();
    EXPECT_EQ(e.listenerCount(), 0u);
}

TEST(ScrollRect, ScrollViewFromATemplateIsWiredByPaths) {
    UIFixture f;
    // Paths such as "content/btn/label" start at the template's root, even when the component
    // naming them sits deeper. The label is no raycast target, so the pointer reaches the button's
    // image underneath it.
    auto t = TemplateOf(R"({"name": "view", "rect": {"sizeDelta": [600, 400]},
      "components": [{"type": "Image"}, {"type": "Mask"},
                     {"type": "ScrollRect", "content": "content", "vertical": false, "inertia": false}],
      "children": [{"name": "content", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
                                               "sizeDelta": [1800, 0]},
        "children": [{"name": "btn", "rect": {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
                                              "anchoredPosition": [50, 0], "sizeDelta": [200, 100]},
          "components": [{"type": "Image"}, {"type": "Button", "targetGraphic": "content/btn/label",
                                             "pressedColor": [0.5, 0.5, 0.5, 1]}],
          "children": [{"name": "label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            "components": [{"type": "Text", "text": "开始", "raycastTarget": false}]}]}]}]})");
    auto view = Instantiate(*t, &f.root());
    ASSERT_TRUE(view);
    auto scroll = view->GetComponent<ScrollRect>();
    ASSERT_TRUE(scroll->content());
    EXPECT_EQ(scroll->content()->gameObject()->name(), "content");
    auto button = view->Find("content/btn")->GetComponent<Button>();
    ASSERT_TRUE(button->targetGraphic());
    EXPECT_EQ(button->targetGraphic()->gameObject()->name(), "label");
    Clicks clicks(*button);

    f.Press({390, 960});
    // The pressed tint goes to the label named as targetGraphic, while the image on the button's
    // own object stays white.
    EXPECT_EQ(button->targetGraphic()->tint(), (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(view->Find("content/btn")->GetComponent<Image>()->tint(), Color::White());
    f.Release({390, 960});
    EXPECT_EQ(clicks.count, 1);
    f.Press({390, 960});
    f.Move({290, 960});
    f.Release({290, 960});
    EXPECT_EQ(clicks.count, 1);
    // The 100 pixel drag moves the content by exactly that much, because the template turns
    // inertia off.
    EXPECT_NEAR(RT(scroll->content()->gameObject()).anchoredPosition().x, -100, 1e-3);
    EXPECT_TRUE(f.errors.empty());
}
