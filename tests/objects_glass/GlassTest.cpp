/*
 * Tests the glass pane as loaded from records: when an impact breaks it, what the break leaves
 * behind, how fragments fade, what is pushed, and what is saved. A break comes from a ball added
 * to the world or from calling Destructon directly, and the fragments are then collected through
 * GlassWorld::Fragments. Checks for the pane rely on its reference turning empty once the object
 * is destroyed at the end of the frame. Frames and seconds are stepped explicitly, so the timings
 * follow from the record's keys.
 */
#include "tests/objects_glass/GlassWorld.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/Collision2D.h"
#include "engine/render/SpriteRenderer.h"

namespace glasstest {
namespace {

using engine::Vec2;

// A ball of the given mass arriving straight down at `speed` on a default pane (1.5 × 0.2 at
// the origin), with the pane's parameters.
struct ImpactCase {
    const char* params;
    float mass;
    float speed;
    // Whether mass times speed exceeds the pane's threshold, which is gdestv or 5 by default.
    bool breaks;
};
// GoogleTest finds this function by its name and argument type and uses it to print the case in
// failure messages instead of raw bytes.
void PrintTo(const ImpactCase& c, std::ostream* os) {
    *os << "'" << c.params << "' mass " << c.mass << " at " << c.speed;
}

// Holds no state of its own; each case builds a fresh world.
class GlassImpactThreshold : public testing::TestWithParam<ImpactCase> {};

TEST_P(GlassImpactThreshold, BreaksOnlyAboveTheThreshold) {
    const ImpactCase& c = GetParam();
    GlassWorld w;
    ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 0, 0, c.params)}));
    auto glass = w.Obj<Glass>("pane");
    ASSERT_TRUE(glass);
    auto ball = w.AddBall({0, 0.5f}, {0, -c.speed}, c.mass);
    w.Frames(30);
    // One flag decides both checks: the pane is gone and fragments exist, or neither.
    EXPECT_EQ(!glass, c.breaks);
    EXPECT_EQ(!GlassWorld::Fragments().empty(), c.breaks);
    if (!c.breaks) {
        EXPECT_FALSE(glass->isDesting);
        // An upward speed after 30 frames shows that the ball really hit the pane, so an unbroken
        // pane is not just a miss.
        EXPECT_GT(ball->GetComponent<engine::Rigidbody2D>()->velocity().y, 0) << "it bounced off the pane";
    }
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

// The cases come in pairs on either side of a threshold: gdestv:8 with mass 2 breaks at 2 * 4.3 =
// 8.6 and holds at 2 * 3.7 = 7.4. A gdestv of 0 does not mean that every touch breaks the pane: it
// holds at 14.5 and breaks at 15.6. The names are indices because GoogleTest names cannot contain
// the characters used in params.
INSTANTIATE_TEST_SUITE_P(Cases, GlassImpactThreshold,
                         testing::Values(ImpactCase{"", 1, 5.4f, true}, ImpactCase{"", 1, 4.6f, false},
                                         ImpactCase{"gdestv:0", 1, 14.5f, false},
                                         ImpactCase{"gdestv:0", 1, 15.6f, true},
                                         ImpactCase{"", 3, 2, true},     // 6 > 5
                                         ImpactCase{"", 3, 1.5f, false}, // 4.5
                                         ImpactCase{"gdestv:8", 2, 4.3f, true},
                                         ImpactCase{"gdestv:8", 2, 3.7f, false}),
                         [](const testing::TestParamInfo<ImpactCase>& i) { return std::to_string(i.index); });

TEST(GlassImpact, ABodyWithoutRigidBodyNeverBreaksIt) {
    GlassWorld w;
    // A falling pane landing hard on a wall that has no body of its own.
    ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 0, 0, "rigType:0")}));
    auto glass = w.Obj<Glass>("pane");
    // Far above the default threshold of 5, so the pane survives because of what it hits and not
    // because the hit is weak.
    glass->GetRigidbody()->setVelocity({0, -30});
    w.AddFloor(-1.5f);
    // The lowest point is tracked per frame since the pane may bounce back up. The loop ends if
    // the pane is destroyed, so it never reads an empty reference.
    float lowest = 0;
    for (int i = 0; i < 30 && glass; ++i) {
        w.Frames(1);
        lowest = std::min(lowest, glass->transform()->position().y);
    }
    ASSERT_TRUE(glass) << "a static wall never breaks it";
    EXPECT_LT(lowest, -1.15f) << "it landed on the wall";
    EXPECT_FALSE(glass->isDesting);
}

TEST(GlassBreak, BreaksOnceThePaneIsGoneButStaysListed) {
    GlassWorld w;
    ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 1, 2, "gshtm:1")}));
    auto glass = w.Obj<Glass>("pane");
    auto des = glass->gameObject()->GetComponent<MyDestructon>();
    ASSERT_TRUE(des) << "added at load";
    EXPECT_EQ(des->extraPoints, 20);
    EXPECT_EQ(des->shatterType, MyDestructon::ShatterType::Voronoi);

    // The fragments exist as soon as this returns, while the pane itself lives until the end of
    // the frame; isDesting marks it as broken in between.
    glass->Destructon({0, 0});
    const size_t made = GlassWorld::Fragments().size();
    EXPECT_GT(made, 10u);
    EXPECT_TRUE(glass->isDesting);
    glass->Destructon({0, 0}); // a bomb in the same frame
    EXPECT_EQ(GlassWorld::Fragments().size(), made);
    w.Frames(1);
    EXPECT_FALSE(glass) << "destroyed at the end of the frame";
    // This ball flies at the spot where the pane was with enough momentum to break one. The 20
    // frames stay well within the fade of 1 s, so an unchanged count means that nothing was added
    // or removed.
    auto ball = w.AddBall({1, 2.6f}, {0, -20}, 1); // a second impact during the fade: nothing there
    w.Frames(20);
    EXPECT_EQ(GlassWorld::Fragments().size(), made);
    EXPECT_EQ(w.chapter->GetAllObj().size(), 1u) << "the broken pane keeps its entry";
    EXPECT_FALSE(w.chapter->GetAllObj()[0]);
    // A second pusher would mean that the repeated Destructon call had an effect after all.
    int pushers = 0;
    for (auto& child : w.chapter->gameObject()->children())
        pushers += child->name() == "ExplosionForce";
    EXPECT_EQ(pushers, 1) << "under the pane's parent";
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

TEST(GlassBreak, FragmentsTileThePaneAndKeepItsMotion) {
    GlassWorld w;
    // A movable pane without gravity, so that its speed stays as set until the break.
    ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 0, 3, "rigType:0|rigGs:0")}));
    auto glass = w.Obj<Glass>("pane");
    // Uneven scale and rotation, so that the fragments must follow the pane's full transform and
    // not just its position.
    glass->transform()->setLocalScale({2, 1.5f, 1});
    glass->transform()->setLocalEulerAngles({0, 0, 30});
    auto rb = glass->GetRigidbody();
    rb->setVelocity({3, 1});
    w.Frames(2);
    // Read just before the break, as the value that each fragment has to inherit.
    const Vec2 v = rb->velocity();
    ASSERT_NEAR(v.x, 3, 1e-4);

    glass->Destructon({0, 0});
    auto frags = GlassWorld::Fragments();
    ASSERT_GT(frags.size(), 10u);
    double area = 0;
    for (auto* f : frags) {
        auto pc = f->GetComponent<engine::PolygonCollider2D>();
        auto fr = f->GetComponent<engine::Rigidbody2D>();
        ASSERT_TRUE(pc && fr && f->GetComponent<engine::MeshRenderer>());
        // The fragments' own points already include the pane's scale, so their areas add up to the
        // scaled box: 1.5 * 2 by 0.2 * 1.5 is 3 × 0.3, or 0.9. Gaps or overlaps would change the
        // sum.
        area += PolygonArea(pc->points());
        EXPECT_NEAR(fr->velocity().x, v.x, 1e-4);
        EXPECT_NEAR(fr->velocity().y, v.y, 1e-4);
        // The corners of a 3 × 0.3 box are about 1.51 from its centre, so no fragment should sit
        // farther than 1.6 from the pane's place.
        EXPECT_NEAR(glm::distance(Vec2(f->transform().position()), Vec2(0, 3)), 0, 1.6f);
    }
    EXPECT_NEAR(area, 1.5 * 0.2 * 2 * 1.5, 1e-3) << "the template's 1.5 × 0.2 box, scaled";
}

struct FadeCase {
    const char* params;
    float hide;
};

TEST(GlassFade, FragmentsFadeOverGshtmAndAreThenRemoved) {
    const FadeCase cases[] = {{"gshtm:1", 1.0f}, {"gshtm:0.5", 0.5f}};
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.params);
        GlassWorld w;
        ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 0, 0, c.params)}));
        auto glass = w.Obj<Glass>("pane");
        EXPECT_FLOAT_EQ(glass->_fHideTime, c.hide);
        glass->Destructon({0, 0});
        // References instead of raw pointers, because the fragments are destroyed during the test
        // and must then read as empty.
        std::vector<engine::Ref<engine::GameObject>> frags;
        for (auto* f : GlassWorld::Fragments())
            frags.push_back(engine::RefTo(f));
        // The fade is linear, so halfway through the alpha is about 0.5. The checks after it come
        // 0.05 s before and after the end: for gshtm:1 at 0.5, 0.95 and 1.05 s.
        w.Seconds(c.hide / 2);
        for (auto& f : frags) {
            ASSERT_TRUE(f);
            EXPECT_NEAR(f->GetComponent<engine::MeshRenderer>()->material()->color.a, 0.5f, 0.05f);
        }
        w.Seconds(c.hide / 2 - 0.05);
        for (auto& f : frags)
            EXPECT_TRUE(f) << "still fading";
        w.Seconds(0.1);
        for (auto& f : frags)
            EXPECT_FALSE(f) << "removed when the fade ends";
    }
}

TEST(GlassFade, NoFadeTimeKeepsTheFragments) {
    GlassWorld w;
    // A gshtm of 0 switches the fade off, whereas leaving the key out gives the default of 5 s;
    // the second pane shows that difference.
    ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 0, 0, "gshtm:0"), Rec(EOT_Glass, "plain", 3, 0)}));
    EXPECT_FLOAT_EQ(w.Obj<Glass>("plain")->_fHideTime, 5.0f) << "the default";
    w.Obj<Glass>("pane")->Destructon({0, 0});
    const size_t made = GlassWorld::Fragments().size();
    w.Seconds(2);
    ASSERT_EQ(GlassWorld::Fragments().size(), made);
    for (auto* f : GlassWorld::Fragments())
        EXPECT_FLOAT_EQ(f->GetComponent<engine::MeshRenderer>()->sharedMaterial()->color.a, 1.0f);
    // No fade may have been started at all, rather than one that leaves the colour unchanged.
    EXPECT_EQ(libCommon::MyTween::RunningCount(), 0u);
}

TEST(GlassFade, ClosingTheChapterDuringTheFadeRemovesTheFragmentsAtOnce) {
    GlassWorld w;
    ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 0, 0, "gshtm:1")}));
    w.Obj<Glass>("pane")->Destructon({0, 0});
    w.Seconds(0.3);
    ASSERT_FALSE(GlassWorld::Fragments().empty());
    // Closing the chapter takes the fragments with it, but the running fade is not tied to them
    // and has to cope with their absence until its time is up.
    w.chapter->CloseCh();
    w.Frames(1);
    EXPECT_TRUE(GlassWorld::Fragments().empty());
    EXPECT_EQ(libCommon::MyTween::RunningCount(), 1u) << "the fade runs on, finding nothing to colour";
    w.Seconds(1);
    EXPECT_EQ(libCommon::MyTween::RunningCount(), 0u);
    EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

// What the break pushes: a body resting 2 units to the right of the pane, the fragments, and a
// floor 1 unit below.
TEST(GlassForce, GforceOnePushesTheBodiesAroundZeroOnlyTheFragmentsThroughTheBoard) {
    for (bool gforce : {true, false}) {
        SCOPED_TRACE(gforce ? "gforce 1" : "gforce 0");
        GlassWorld w;
        ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 0, 0, gforce ? "gforce:1" : "")}));
        auto glass = w.Obj<Glass>("pane");
        EXPECT_EQ(glass->_bHaveForce, gforce);
        // The push falls off linearly to nothing at distance 5: near, 2 units away, gets 1 - 2 / 5
        // = 0.6 of it, and far, at 5.5, is outside. The hero is as close as near, on the other
        // side, and must still be left alone.
        auto near = w.AddBall({2, 0}, {0, 0}, 1);
        auto far = w.AddBall({5.5f, 0}, {0, 0}, 1);
        auto hero = w.AddBall({-2, 0}, {0, 0}, 1, 0.2f, 0.0f, "hero");
        w.AddFloor(-1);
        w.Frames(2);
        glass->Destructon({0, 0});
        std::vector<engine::Ref<engine::GameObject>> frags;
        for (auto* f : GlassWorld::Fragments())
            frags.push_back(engine::RefTo(f));
        // Long enough for the physics step in which the push acts, and short enough that the
        // speeds still show that push.
        w.Frames(4);

        const Vec2 vNear = near->GetComponent<engine::Rigidbody2D>()->velocity();
        if (gforce) {
            // (1 − 2 ÷ 5) × 200 N for one 0.02 s step on 1 kg.
            EXPECT_NEAR(vNear.x, 0.6f * 200 * 0.02f, 0.05f);
            EXPECT_NEAR(vNear.y, 0, 0.05f);
        } else {
            EXPECT_EQ(vNear, Vec2(0, 0));
        }
        EXPECT_EQ(far->GetComponent<engine::Rigidbody2D>()->velocity(), Vec2(0, 0)) << "beyond the radius";
        EXPECT_EQ(hero->GetComponent<engine::Rigidbody2D>()->velocity(), Vec2(0, 0)) << "never pushed";
        // Without gforce the fragments' colliders are switched off, which is why they later drop
        // through the floor.
        for (auto& f : frags)
            EXPECT_EQ(f->GetComponent<engine::Collider2D>()->enabled(), gforce);

        w.Seconds(1);
        // The floor is at -1, so a fragment below -1.2 has passed it. With gforce, fewer than a
        // quarter may do so, which leaves room for some that miss the floor.
        int below = 0;
        for (auto& f : frags)
            below += f->transform().position().y < -1.2f;
        if (gforce)
            EXPECT_LT(below, int(frags.size()) / 4) << "the fragments land on the floor";
        else
            EXPECT_EQ(below, int(frags.size())) << "they fall through the board";
    }
}

TEST(GlassForce, AnImpactThrowsTheFragmentsAlongTheHit) {
    GlassWorld w;
    ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 0, 0, "gshtm:2")}));
    // Mass 1 at speed 8 is above the default threshold of 5, so this hit breaks the pane.
    w.AddBall({-1.2f, 0}, {8, 0}, 1); // from the left, into the pane's end
    std::vector<engine::Ref<engine::GameObject>> frags;
    // Collects the fragments in the frame in which they first appear, and that also ends the loop.
    for (int i = 0; i < 30 && frags.empty(); ++i) {
        w.Frames(1);
        for (auto* f : GlassWorld::Fragments())
            frags.push_back(engine::RefTo(f));
    }
    ASSERT_FALSE(frags.empty());
    w.Frames(3);
    // The mean is used since single fragments may be knocked about by each other or the ball.
    // Asking for 1 of the expected 2 units per second leaves room for that.
    Vec2 mean{0, 0};
    for (auto& f : frags)
        mean += f->GetComponent<engine::Rigidbody2D>()->velocity();
    mean /= float(frags.size());
    // 100 N along the hit for one step, on 1 kg each: 2 units per second to the right.
    EXPECT_GT(mean.x, 1.0f);
}

TEST(GlassHints, BreakingAHintPaneFadesTheHints) {
    GlassWorld w;
    auto hint = Rec(EOT_Glass, "hintpane", 0, 0);
    // Marks this record as a hint object, the only difference from the plain pane that matters
    // here.
    hint.bHelpObj = true;
    ASSERT_TRUE(w.Load({Rec(EOT_Helper, "help", 0, 5), hint, Rec(EOT_Glass, "plain", 3, 0)}));
    auto helper = w.Obj<Helper>("help");
    w.Obj<Glass>("plain")->Destructon({0, 0});
    EXPECT_TRUE(helper->hides.empty());
    w.Obj<Glass>("hintpane")->Destructon({0, 0});
    // Comparing the whole vector shows that the helper was told exactly once, with true.
    EXPECT_EQ(helper->hides, std::vector<bool>{true});
}

TEST(GlassSaving, OwnKeysAgainstZeroThenTheBase) {
    GlassWorld w;
    ASSERT_TRUE(w.Load({Rec(EOT_Glass, "a", 0, 0, "gshtm:2|gforce:1"), Rec(EOT_Glass, "b", 2, 0)}));
    auto a = w.Obj<Glass>("a")->GetData();
    ASSERT_TRUE(a);
    // The saved string must start with the pane's own keys in this order, followed by the base's.
    // A key is left out when its value is 0, not when it equals the default: gdestv:5 is written
    // although the record never set it.
    EXPECT_EQ(a->szParams.rfind("gshtm:2|gdestv:5|gforce:1|colltype:1|", 0), 0u) << a->szParams;
    auto b = w.Obj<Glass>("b")->GetData();
    EXPECT_EQ(b->szParams.rfind("gshtm:5|gdestv:5|colltype:1|", 0), 0u)
        << "gforce 0 is the default: " << b->szParams;
}

TEST(GlassShape, AChangedShapeIsAppliedAgain) {
    GlassWorld w;
    ASSERT_TRUE(w.Load({Rec(EOT_Glass, "pane", 0, 0)}));
    auto glass = w.Obj<Glass>("pane");
    auto sr = glass->gameObject()->GetComponent<engine::SpriteRenderer>();
    ASSERT_TRUE(sr->sprite());
    EXPECT_EQ(sr->sprite()->texture()->width(), 150) << "glass0";
    // Nothing was edited, so this call must do nothing; the missing log message is the evidence.
    glass->onAttrChange();
    EXPECT_TRUE(std::find(w.infos.begin(), w.infos.end(), "shape change!!") == w.infos.end()) << "unchanged";
    glass->Shape = EOS_2;
    glass->onAttrChange();
    // The new picture is checked after two frames, to give its loading time to finish.
    w.Frames(2);
    EXPECT_EQ(sr->sprite()->texture()->width(), 100) << "glass2";
    EXPECT_NE(std::find(w.infos.begin(), w.infos.end(), "shape change!!"), w.infos.end());
}

} // namespace
} // namespace glasstest
