/*
 * Drives touch input and camera scrolling through whole levels, one simulated frame at a time. The
 * touch tests give pointer positions in world units, turn them into screen points and queue them
 * as input frames. Playing the queue lets the components react, and only then are the logged
 * events, the drag flag and the piece's position checked. The camera tests build a canvas with a
 * scroll view, load a board with or without extra size, and compare the scroll range with where
 * the camera ends up.
 */
#include "tests/level/LevelFixture.h"

#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "src/level/MoveCamera.h"
#include "src/level/MoveObject.h"
#include "src/level/TouchObject.h"
#include "src/level_records/enObjType.h"

namespace leveltest {
namespace {

class Touch_ : public LevelFixture {
protected:
    // The conversion happens when an action is queued, not when it is played, so a camera that
    // moved in between would make the pointer hit a different world point.
    engine::Vec2 Screen(engine::Vec2 world) {
        engine::Vec3 p = camera->WorldToScreenPoint({world.x, world.y, 0});
        return {p.x, p.y};
    }
    void Press(engine::Vec2 world) { input->frames.push_back({{FeedInput::Action::Press, Screen(world)}}); }
    void Release(engine::Vec2 world) {
        input->frames.push_back({{FeedInput::Action::Release, Screen(world)}});
    }
    void Move(engine::Vec2 world) { input->frames.push_back({{FeedInput::Action::Move, Screen(world)}}); }
    // Press and release in one frame, then `gapFrames` idle frames.
    void Tap(engine::Vec2 world, int gapFrames = 0) {
        input->frames.push_back(
            {{FeedInput::Action::Press, Screen(world)}, {FeedInput::Action::Release, Screen(world)}});
        for (int i = 0; i < gapFrames; ++i)
            input->frames.push_back({});
    }
    // Runs one frame more than are queued, so the last input still has a frame after it before a
    // test checks the result.
    void Play() { Frames(static_cast<int>(input->frames.size()) + 1); }

    // Puts "stone" at x -1.5 and "wood" at x 1.5 with touch handling on the chapter's object. The
    // event log is cleared last, so whatever loading and the first frame recorded cannot mix with
    // the taps under test.
    void LoadTwoStones() {
        chapter->gameObject()->AddComponent<TouchObject>();
        ASSERT_TRUE(
            LoadAndWait(MakeCfg({Rec(EOT_Stone, "stone", -1.5f, 0), Rec(EOT_Stone, "wood", 1.5f, 0)})));
        Frames(1);
        KindLog::events.clear();
    }
};

TEST_F(Touch_, PressAndReleaseOnTheSamePieceIsATap) {
    LoadTwoStones();
    Press({-1.5f, 0});
    Release({1.5f, 0});
    Play();
    EXPECT_TRUE(KindLog::events.empty()) << "press on one piece, release on another: no tap";

    // The two points differ by 0.2 in x and 0.4 in y but lie on the same piece, and an idle frame
    // separates them. A tap therefore depends on the piece hit, not on a still pointer or on a
    // single frame.
    Press({1.4f, 0.2f});
    input->frames.push_back({});
    Release({1.6f, -0.2f});
    Play();
    EXPECT_EQ(KindLog::events, std::vector<std::string>{"touch wood"});

    KindLog::events.clear();
    Tap({0, 3}); // nothing there
    Play();
    EXPECT_TRUE(KindLog::events.empty());
    EXPECT_EQ(TouchObject::JewelTouchChecker({Screen({-1.5f, 0}).x, Screen({-1.5f, 0}).y, 0}),
              Obj<Stone>("stone")->gameObject());
}

TEST_F(Touch_, DoubleTapsWithinHalfASecondOfRealTime) {
    // The labels imply 60 frames a second: 24 idle frames are 0.4 s and 36 are 0.6 s, one on each
    // side of the half-second limit. In the last case the second tap completes a pair and uses it
    // up, so the third counts as a first tap again and adds no second "dbtouch".
    struct Case {
        const char* what;
        std::vector<int> gaps; // frames between taps
        std::vector<std::string> events;
    } cases[] = {
        {"0.4 s apart", {24}, {"touch wood", "touch wood", "dbtouch wood"}},
        {"0.6 s apart", {36}, {"touch wood", "touch wood"}},
        {"three quick taps", {6, 6}, {"touch wood", "touch wood", "dbtouch wood", "touch wood"}},
    };
    LoadTwoStones();
    for (auto& c : cases) {
        KindLog::events.clear();
        input->frames.push_back({});
        // One second of idle frames, twice the double-tap limit, keeps the last tap of one case
        // from pairing with the first tap of the next.
        for (int i = 0; i < 60; ++i)
            input->frames.push_back({}); // let any earlier pair expire
        Tap({1.5f, 0}, c.gaps[0]);
        for (size_t i = 1; i < c.gaps.size(); ++i)
            Tap({1.5f, 0}, c.gaps[i]);
        Tap({1.5f, 0});
        Obj<Stone>("wood")->setDoubleCkTime(0);
        Play();
        EXPECT_EQ(KindLog::events, c.events) << c.what;
    }
}

TEST_F(Touch_, DraggingFollowsThePointerAndReleaseLeavesIt) {
    auto go = engine::GameObject::Create("bomb");
    go->transform().setPosition({0, 0, 0});
    auto rb = go->AddComponent<engine::Rigidbody2D>();
    // Without gravity the piece stays at the origin until it is dragged, so the press near (0, 0)
    // still finds it.
    rb->setGravityScale(0);
    go->AddComponent<engine::BoxCollider2D>()->setSize({1, 1});
    auto drag = go->AddComponent<MoveObject>();
    auto wall = engine::GameObject::Create("wall");
    wall->transform().setPosition({2, 2, 0});
    wall->AddComponent<engine::BoxCollider2D>()->setSize({1, 1});
    Frames(2);

    Press({3, -3}); // elsewhere: no drag
    Release({3, -3});
    Play();
    EXPECT_FALSE(drag->isClick);

    // The press is off centre by (0.2, 0.1), yet the piece must end within 0.02 of the pointer at
    // (2, 2). Keeping the grab offset would leave it at (1.8, 1.9) and fail. The wall's collider
    // at the same spot must not hold it back either.
    Press({0.2f, 0.1f});
    Move({1, 1});
    Move({2, 2}); // over the wall
    Play();
    EXPECT_TRUE(drag->isClick);
    EXPECT_NEAR(go->transform().position().x, 2, 0.02f);
    EXPECT_NEAR(go->transform().position().y, 2, 0.02f);
    EXPECT_NEAR(go->transform().position().z, 0, 1e-4f) << "keeps its distance from the camera";

    Release({2, 2});
    Move({-2, -2});
    Play();
    EXPECT_FALSE(drag->isClick);
    // A loose bound: the piece may settle somewhat away from x 2 after the release, but following
    // the pointer to -2 would fail.
    EXPECT_GT(go->transform().position().x, 1) << "left where it was released";
}

class Camera_ : public LevelFixture {
protected:
    Camera_() {
        auto canvasGo = engine::RectTransform::CreateUIObject("Canvas");
        canvasGo->AddComponent<engine::CanvasScaler>()->setReferenceResolution({1080, 1920});
        canvas = canvasGo->AddComponent<engine::Canvas>();
        auto viewGo = engine::RectTransform::CreateUIObject("Scroll", &canvasGo->transform());
        auto view = viewGo->GetComponent<engine::RectTransform>();
        // Anchors on opposite corners with a zero size delta make the view fill its parent, so its
        // size follows the canvas.
        view->setAnchors({0, 0}, {1, 1});
        view->setSizeDelta({0, 0});
        scroll = viewGo->AddComponent<engine::ScrollRect>();
        auto contentGo = engine::RectTransform::CreateUIObject("content", &viewGo->transform());
        content = contentGo->GetComponent<engine::RectTransform>();
        scroll->setContent(content);
        mover = camera->gameObject()->AddComponent<MoveCamera>();
        // The mover is given its references by hand here, before a test loads any level.
        mover->container = content;
        mover->Scroll = scroll;
        mover->canvas = canvas;
    }
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::ScrollRect> scroll;
    engine::Ref<engine::RectTransform> content;
    engine::Ref<MoveCamera> mover;
};

TEST_F(Camera_, WideBoardScrollsTheCameraAcrossItsExtraWidth) {
    auto cfg = MakeCfg({Rec(EOT_Bonus, "coin", 0, 0)});
    cfg->fWidthAdd = 10;
    ASSERT_TRUE(LoadAndWait(cfg));
    Frames(2);
    // With h as half the view height, the view is 2 * h * a world units wide and R / (2 * h * a)
    // canvas units make one world unit. At an aspect of 0.5625 that is 192, so 10 extra units
    // widen the content from 1080 to 3000, while its height stays at 1920.
    const float R = 1080, a = camera->aspect(), h = 5;
    EXPECT_NEAR(content->size().x, R + R / (a * 2 * h) * 10, 0.01f);
    EXPECT_NEAR(content->size().y, R / a, 0.01f);
    EXPECT_TRUE(scroll->horizontal);
    EXPECT_FALSE(scroll->vertical);
    EXPECT_NEAR(camera->gameObject()->transform().position().x, 0, 1e-3f) << "centred";

    auto coin = Obj<Bonus>("coin");
    int movesBefore = coin->cdMoves;
    // The camera's x is (normalized - 0.5) * 10, half the extra width to either side: 0.25 gives
    // -2.5. The centred start corresponds to 0.5.
    struct Step {
        float normalizedX, cameraX;
    } steps[] = {{0, -5}, {1, 5}, {0.25f, -2.5f}};
    for (auto& s : steps) {
        scroll->setHorizontalNormalizedPosition(s.normalizedX);
        Frames(1);
        EXPECT_NEAR(camera->gameObject()->transform().position().x, s.cameraX, 1e-3f) << s.normalizedX;
        EXPECT_NEAR(camera->gameObject()->transform().position().y, 0, 1e-3f);
        EXPECT_NEAR(camera->gameObject()->transform().position().z, -10, 1e-4f);
    }
    // Each of the three steps must move the countdown at least once; further moves are allowed.
    EXPECT_GE(coin->cdMoves, movesBefore + 3) << "coins re-place their countdown when the view scrolls";
}

TEST_F(Camera_, BoardWithoutExtraSizeCannotScroll) {
    ASSERT_TRUE(LoadAndWait(MakeCfg({})));
    Frames(1);
    EXPECT_FALSE(scroll->horizontal);
    EXPECT_FALSE(scroll->vertical);
    for (float n : {0.0f, 1.0f}) {
        // Pushing the scroll position to either end must leave the camera at the origin, because
        // the content has no extra size to travel.
        scroll->setNormalizedPosition({n, n});
        Frames(1);
        EXPECT_NEAR(camera->gameObject()->transform().position().x, 0, 1e-4f);
        EXPECT_NEAR(camera->gameObject()->transform().position().y, 0, 1e-4f);
    }
    // A tall board scrolls vertically by its extra height.
    auto tall = MakeCfg({});
    tall->fHeightAdd = 4;
    // The open chapter is closed and given a frame before the tall board is loaded in its place.
    chapter->CloseCh();
    Frames(1);
    ASSERT_TRUE(LoadAndWait(tall));
    EXPECT_TRUE(scroll->vertical);
    // The view is 10 world units high, so 4 extra units make the content 1.4 times as tall.
    // Scrolling to 1 then raises the camera by half the extra height, 2 units.
    EXPECT_NEAR(content->size().y, 1080 / camera->aspect() * (1 + 4 / 10.0f), 0.01f);
    scroll->setVerticalNormalizedPosition(1);
    Frames(1);
    EXPECT_NEAR(camera->gameObject()->transform().position().y, 2, 1e-3f);
}

} // namespace
} // namespace leveltest
