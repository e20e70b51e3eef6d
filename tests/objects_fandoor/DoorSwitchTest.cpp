/*
 * Follows a switch and its door from the hit to the open doorway. A thrown ball strikes the
 * switch, the switch opens the door it found by name at load, and the door slides aside with its
 * collider while the lock's glow goes out. The tests watch this through pictures, positions and
 * point queries on the physics world. The remaining cases cover a rotated door, a switch that
 * finds no door, and what a switch saves.
 */
#include "engine/physics/Physics2D.h"
#include "src/libCommon/MySeqanima.h"
#include "src/objects/Door.h"
#include "src/objects/Helper.h"
#include "src/objects/Switch.h"
#include "tests/objects_fandoor/FandoorWorld.h"

namespace fandoor {
namespace {

// A door at (0, 3) and its switch at the origin.
std::vector<ChapterData> DoorAndSwitch(bool hint = false) {
    ChapterData sw = Rec(14, "sw", 0, 0, "door:door");
    sw.bHelpObj = hint;
    return {Rec(13, "door", 0, 3), sw};
}

engine::GameObject* ColliderObjectAt(engine::Vec2 p) {
    auto c = engine::Physics2D::OverlapPoint(p);
    return c ? c->gameObject() : nullptr;
}

TEST(Switch, OnlyAHitFasterThanFourAndAHalfSwitchesIt) {
    struct Case {
        const char* what;
        engine::Vec2 velocity;
        bool switches;
    };
    // The mixed case has both components below the limit, yet its speed is √(4.4² + 1.2²) ≈ 4.56,
    // just above 4.5.
    const Case cases[] = {
        {"4.5 is not enough", {4.5f, 0}, false},
        {"4.6 is", {4.6f, 0}, true},
        {"the speed counts, not one component", {4.4f, 1.2f}, true},
        {"slow", {1, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, because a switch that has been set off stays on.
        World w;
        ASSERT_TRUE(w.Load(DoorAndSwitch()));
        auto sw = w.Obj<Switch>("sw");
        ASSERT_TRUE(sw);
        ASSERT_EQ(sw->GetDoor(), w.Obj<Door>("door").Get());
        EXPECT_EQ(PictureOf(w.Go("sw")), "image/Switchoff");
        w.Ball({-2, 0}, c.velocity);
        w.Run(0.6f);
        EXPECT_EQ(sw->isDesting, c.switches);
        EXPECT_EQ(w.Obj<Door>("door")->IsOpened(), c.switches);
        EXPECT_EQ(PictureOf(w.Go("sw")), c.switches ? "image/Switchon" : "image/Switchoff");
        EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
    }
}

TEST(Switch, OpensItsDoorOnceSlidingItAsideWithItsCollider) {
    World w;
    auto records = DoorAndSwitch(true);
    records.push_back(Rec(12, "hint", 4, 4, "helpImg:tap"));
    ASSERT_TRUE(w.Load(records));
    auto door = w.Obj<Door>("door");
    engine::GameObject* doorGo = w.Go("door");
    EXPECT_EQ(PictureOf(doorGo), "image/door/1");
    EXPECT_EQ(door->GetRigidbody()->bodyType(), engine::RigidbodyType2D::Kinematic);

    // Shut: the lock's frames loop beside the door, nearer the viewer.
    ASSERT_TRUE(w.RunUntil([&] { return door->SeqAnima() != nullptr; }));
    libCommon::MySeqanima* glow = door->SeqAnima();
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->folder(), "multiple/door");
    // The glow hangs under the chapter and not under the door, which is why it does not travel
    // along when the door slides.
    EXPECT_EQ(glow->transform()->parent(), w.chapter->transform());
    EXPECT_EQ(glow->transform()->localPosition(), engine::Vec3(0, 3, -0.1f));
    EXPECT_EQ(glow->transform()->localScale(), engine::Vec3(1, 1, 0));
    EXPECT_TRUE(glow->isPlaying());
    w.Run(1.6f);
    EXPECT_TRUE(glow->isPlaying()) << "looping";

    // A ball dropped on the shut door stays on it.
    auto resting = w.Ball({-0.5f, 4}, {0, 0}, 1);
    w.Run(1);
    // The door's centre at 3, plus half its height of 0.48, plus the ball's radius of 0.3.
    EXPECT_NEAR(resting->position().y, 3 + 0.24f + 0.3f, 0.02f);
    EXPECT_EQ(ColliderObjectAt({0, 3}), doorGo);
    // Removed at once, so that this ball is out of the doorway before the door moves and the
    // second one is dropped.
    engine::DestroyImmediate(resting->gameObject());

    w.Ball({-2, 0}, {6, 0});
    // Stops at the frame in which the door opens, since the positions below are timed from there.
    for (int i = 0; i < 60 && !door->IsOpened(); ++i)
        w.Frame();
    ASSERT_TRUE(door->IsOpened());
    EXPECT_TRUE(w.Obj<Helper>("hint")->IsHide()) << "a hint switch fades the hints";
    EXPECT_FALSE(glow->isPlaying());
    EXPECT_FALSE(glow->renderer()->sprite()) << "the glow goes out";

    // 2.56 in +x over 0.7 s, at an even pace.
    const engine::Vec3 start{0, 3, 0};
    // One frame of the slide is 2.56 / 0.7 / 60 ≈ 0.061, so the tolerance forgives a single frame.
    EXPECT_NEAR(doorGo->transform().localPosition().x, 0, 0.07f) << "just begun";
    // 21 frames, half of the 0.7 s, so half of the way: 1.28.
    w.Run(0.35f);
    EXPECT_NEAR(doorGo->transform().localPosition().x, start.x + 1.28f, 0.07f);
    // Brings the total to 0.75 s, past the end of the slide, so the position can be compared
    // without slack.
    w.Run(0.4f);
    EXPECT_FLOAT_EQ(doorGo->transform().localPosition().x, start.x + 2.56f);
    EXPECT_FLOAT_EQ(doorGo->transform().localPosition().y, 3);
    EXPECT_EQ(glow->transform()->localPosition(), engine::Vec3(0, 3, -0.1f)) << "the frames stay behind";

    // The doorway is free: nothing holds the point, and a ball falls through.
    EXPECT_EQ(ColliderObjectAt({0, 3}), nullptr);
    // The collider is found at the new place, so it moved with the picture and was not merely
    // switched off.
    EXPECT_EQ(ColliderObjectAt({start.x + 2.56f, 3}), doorGo);
    auto falling = w.Ball({-0.3f, 4}, {0, 0}, 1);
    w.Run(0.8f);
    EXPECT_LT(falling->position().y, 2);

    // A second hit changes nothing.
    w.Ball({2, 0}, {-7, 0});
    w.Run(1);
    EXPECT_FLOAT_EQ(doorGo->transform().localPosition().x, start.x + 2.56f);
    EXPECT_TRUE(w.errors.empty()) << w.ErrorsText();
}

TEST(Door, SlidesAlongTheChaptersXWhateverItsRotation) {
    World w;
    ChapterData rec = Rec(13, "door", 1, 2);
    rec.fRotation = 90;
    ASSERT_TRUE(w.Load({rec}));
    auto door = w.Obj<Door>("door");
    door->doOpen();
    door->doOpen(); // a door opens once
    w.Run(1);
    const engine::Vec3 p = w.Go("door")->transform().localPosition();
    // Along its own turned axis the door would have gone up to y 4.56 and kept x 1.
    EXPECT_FLOAT_EQ(p.x, 1 + 2.56f);
    EXPECT_FLOAT_EQ(p.y, 2);
    EXPECT_NEAR(w.Go("door")->transform().localEulerAngles().z, 90, 1e-3);
}

TEST(Switch, WithoutADoorItRemovesItselfAndIsNotSaved) {
    struct Case {
        const char* what;
        std::string params;
    };
    const Case cases[] = {
        {"no door key", ""},
        {"an empty name", "door:"},
        {"no such object", "door:nosuch"},
        {"a stone is no door", "door:stone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        // The stone is loaded in each case, so the last one names an object that exists but has no
        // Door.
        ASSERT_TRUE(w.Load({Rec(10, "stone", 3, 3), Rec(14, "sw", 0, 0, c.params)}));
        EXPECT_EQ(w.Go("sw"), nullptr);
        EXPECT_TRUE(w.ErrorMentions("'sw'", "onLoadEnd")) << w.ErrorsText();
        EXPECT_NE(w.Go("stone"), nullptr);
    }

    World w;
    ASSERT_TRUE(w.Load(DoorAndSwitch()));
    auto saved = w.Obj<Switch>("sw")->GetData();
    ASSERT_TRUE(saved);
    // The door's name is the first key written; further keys follow the bar.
    EXPECT_EQ(saved->szParams.rfind("door:door|", 0), 0u) << saved->szParams;

    auto loose = engine::GameObject::Create("loose");
    auto sw = loose->AddComponent<Switch>();
    sw->SetData(std::make_shared<ChapterData>(Rec(14, "loose", 0, 0, "door:door")));
    // Loaded by hand, outside a chapter, so the step that looks up the door has not run.
    sw->Load(nullptr);
    EXPECT_FALSE(sw->GetData()) << "a switch that has found no door is not saved";
}

} // namespace
} // namespace fandoor
