#include "engine/physics/Rigidbody2D.h"
#include "tests/objects_motion/MotionFixture.h"

namespace motiontest {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A run of frames in which the object did not move.
struct Pause {
    float x;    // where it held still
    int frames; // how many frames it held still
};

class MoverTest : public MotionFixture {
protected:
    // Positions of the object after each of n frames.
    std::vector<engine::Vec3> Track(const std::string& name, int n, const std::string& alsoName = "",
                                    std::vector<engine::Vec3>* also = nullptr) {
        std::vector<engine::Vec3> out;
        for (int i = 0; i < n; ++i) {
            Frame();
            out.push_back(Pos(name));
            if (also) also->push_back(Pos(alsoName));
        }
        return out;
    }
    // Positions of the objects "m0" … "m<count-1>" after each of n frames.
    std::vector<std::vector<engine::Vec3>> TrackAll(size_t count, int n) {
        std::vector<std::vector<engine::Vec3>> out(count);
        for (int f = 0; f < n; ++f) {
            Frame();
            for (size_t i = 0; i < count; ++i)
                out[i].push_back(Pos("m" + std::to_string(i)));
        }
        return out;
    }
    static std::vector<Pause> Pauses(const std::vector<engine::Vec3>& track, engine::Vec3 start) {
        std::vector<Pause> out;
        engine::Vec3 prev = start;
        int still = 0;
        for (const auto& p : track) {
            if (glm::length(p - prev) < 1e-6f) {
                ++still;
            } else {
                if (still > 0) out.push_back({prev.x, still});
                still = 0;
            }
            prev = p;
        }
        if (still > 0) out.push_back({prev.x, still});
        return out;
    }
};

TEST_F(MoverTest, NoTypeKeyMeansNoMoverAndSavesZero) {
    ASSERT_TRUE(
        Load({Rec(EOT_Stone, "none", 0, 0, ""), Rec(EOT_Stone, "zero", 1, 0, "move_tp:0|move_len:3")}));
    for (const char* name : {"none", "zero"}) {
        EXPECT_EQ(MotionOf<Mover>(name), nullptr) << name;
        EXPECT_EQ(From(Saved(name), "move_tp"), "move_tp:0|rot_mt:0|anima_tp:0") << name;
    }
    Frames(10);
    EXPECT_EQ(Pos("zero"), engine::Vec3(1, 0, 0));
}

TEST_F(MoverTest, PingpangWithDefaultsRunsTenLeftInASecondAndBackWithoutPauses) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "m", 0, 0, "move_tp:2")}));
    Mover* m = MotionOf<Mover>("m");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->moveType(), Mover::EOMT_Pingpang);
    EXPECT_FLOAT_EQ(m->speed(), 10);
    EXPECT_EQ(m->targetPoint(), engine::Vec2(-10, 0));

    auto track = Track("m", 250);
    const float step = 10 * kFrame;
    int turnOut = -1, turnBack = -1;
    for (size_t i = 1; i < track.size(); ++i) {
        const float dx = track[i].x - track[i - 1].x;
        EXPECT_NEAR(std::fabs(dx), step, 1e-3) << "a move every frame, frame " << i;
        const float before = i >= 2 ? track[i - 1].x - track[i - 2].x : -step;
        if (before < 0 && dx > 0 && turnOut < 0) turnOut = static_cast<int>(i);
        if (before > 0 && dx < 0 && turnBack < 0) turnBack = static_cast<int>(i);
        EXPECT_EQ(track[i].y, 0);
    }
    ASSERT_GT(turnOut, 0);
    ASSERT_GT(turnBack, 0);
    // The turn comes once the end is reached or passed, so it overshoots by less than a frame.
    EXPECT_LE(track[turnOut - 1].x, -10 + 1e-4);
    EXPECT_GE(track[turnOut - 1].x, -10 - step - 1e-4);
    EXPECT_NEAR(turnOut, 60, 1);
    EXPECT_GE(track[turnBack - 1].x, -1e-4);
    EXPECT_LE(track[turnBack - 1].x, step + 1e-4);
    EXPECT_NEAR(turnBack, 120, 2);
    // The end points stay fixed: the overshoot does not build up over the runs.
    float minX = 0, maxX = 0;
    for (auto& p : track) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    EXPECT_GE(minX, -10 - step - 1e-3);
    EXPECT_LE(maxX, step + 1e-3);
}

TEST_F(MoverTest, LengthTimeAndDirectionSetTheFarEndAndTheTimeToReachIt) {
    struct Case {
        const char* params;
        engine::Vec2 farEnd; // from the birth point (1, 1)
        float seconds;       // to run the segment once
    };
    const std::vector<Case> cases = {
        {"move_tp:2|move_len:3|move_time:2|move_dir:0,1", {1, 4}, 2},
        {"move_tp:2|move_len:5|move_time:1|move_dir:3,4", {4, 5}, 1}, // a direction of any length
        {"move_tp:2|move_len:1|move_time:0.5|move_dir:-1,-1", {1 - 0.70710678f, 1 - 0.70710678f}, 0.5f},
        {"move_tp:1|move_len:2|move_time:0.5|move_dir:0.5", {3, 1}, 0.5f}, // one number: y is 0
    };
    std::vector<ChapterData> recs;
    for (size_t i = 0; i < cases.size(); ++i)
        recs.push_back(Rec(EOT_Stone, "m" + std::to_string(i), 1, 1, cases[i].params));
    ASSERT_TRUE(Load(recs));

    const auto tracks = TrackAll(cases.size(), 240);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        Mover* m = MotionOf<Mover>("m" + std::to_string(i));
        ASSERT_TRUE(m) << c.params;
        EXPECT_EQ(m->startMovePoint(), engine::Vec2(1, 1)) << c.params;
        EXPECT_NEAR(m->targetPoint().x, c.farEnd.x, 1e-5) << c.params;
        EXPECT_NEAR(m->targetPoint().y, c.farEnd.y, 1e-5) << c.params;
        // After the segment's time it is at the far end, give or take a frame's move.
        const int runFrames = static_cast<int>(std::lround(c.seconds * 60));
        const float step = m->speed() * kFrame;
        const engine::Vec2 at(tracks[i][runFrames - 1]);
        EXPECT_LE(glm::length(at - c.farEnd), step + 1e-4) << c.params;
        // Going on for as long again: back at the start, or twice as far for a loop.
        const engine::Vec2 later(tracks[i][2 * runFrames - 1]);
        const engine::Vec2 expected =
            m->moveType() == Mover::EOMT_Loop ? 2.0f * c.farEnd - engine::Vec2(1, 1) : engine::Vec2(1, 1);
        EXPECT_LE(glm::length(later - expected), 2 * step + 1e-4) << c.params;
    }
}

TEST_F(MoverTest, SettingsThatGiveNoPositiveSpeedNeverMove) {
    const std::vector<const char*> cases = {
        "move_tp:2|move_len:0",   "move_tp:2|move_len:-2", "move_tp:2|move_time:-1",
        "move_tp:1|move_dir:0,0", "move_tp:2|move_time:0",
    };
    std::vector<ChapterData> recs;
    for (size_t i = 0; i < cases.size(); ++i)
        recs.push_back(Rec(EOT_Stone, "m" + std::to_string(i), 2, 3, cases[i]));
    ASSERT_TRUE(Load(recs));
    Frames(40);
    for (size_t i = 0; i < cases.size(); ++i) {
        Mover* m = MotionOf<Mover>("m" + std::to_string(i));
        ASSERT_TRUE(m) << cases[i];
        EXPECT_TRUE(m->isStart()) << cases[i];
        EXPECT_EQ(Pos("m" + std::to_string(i)), engine::Vec3(2, 3, 0)) << cases[i];
    }
    // A zero time would be an infinite speed: reported, and the object stays.
    EXPECT_TRUE(ErrorMentions("m4", "move_time 0"));
}

TEST_F(MoverTest, UnknownMoveTypeIsReportedAndNeverTurns) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "m", 0, 0, "move_tp:5|move_len:1|move_time:0.25|move_dir:1,0")}));
    EXPECT_TRUE(ErrorMentions("'m'", "move_tp 5"));
    Frames(60);
    EXPECT_GT(Pos("m").x, 3.5f) << "runs on like a loop";
}

TEST_F(MoverTest, MotionStartsOnlyAfterTheWholeChapterHasLoaded) {
    asyncTemplates = true; // one object arrives per frame
    cfg = std::make_shared<ChapterCfg>();
    cfg->dataSet = {Rec(EOT_Stone, "m", 0, 0, "move_tp:1"), Rec(EOT_Stone, "a", 5, 0),
                    Rec(EOT_Stone, "b", 6, 0), Rec(EOT_Stone, "c", 7, 0)};
    bool done = false;
    chapter->Load(cfg, [&] { done = true; });
    int framesUntilLoaded = 0;
    while (!done && framesUntilLoaded < 20) {
        Frame();
        ++framesUntilLoaded;
        if (Mover* m = MotionOf<Mover>("m"); m && !done) {
            EXPECT_FALSE(m->isStart());
            EXPECT_EQ(Pos("m"), engine::Vec3(0, 0, 0)) << "frame " << framesUntilLoaded;
        }
    }
    ASSERT_TRUE(done);
    EXPECT_GE(framesUntilLoaded, 4);
    EXPECT_TRUE(MotionOf<Mover>("m")->isStart());
    // The load ends inside a frame; the first move comes in that frame or the next.
    const float atLoad = Pos("m").x;
    EXPECT_TRUE(atLoad == 0 || std::fabs(atLoad + 10 * kFrame) < 1e-5) << atLoad;
    Frame();
    EXPECT_NEAR(Pos("m").x, atLoad - 10 * kFrame, 1e-5);
}

TEST_F(MoverTest, StopKindsInPingpang) {
    // Length 2 in 1 s along +x, pauses of 0.25 s (15 frames of count-down after the frame that
    // stops): where the object holds still over 2.5 runs out and back.
    struct Case {
        const char* st;
        std::vector<float> pattern; // positions of the pauses, repeating
    };
    const std::vector<Case> cases = {
        {"0", {}},       {"1", {0}},        {"2", {2}}, {"3", {2, 0}},
        {"0.5", {1, 1}}, {"-0.25", {0.5f}}, {"-1", {}}, {"1.5", {}},
    };
    std::vector<ChapterData> recs;
    for (size_t i = 0; i < cases.size(); ++i)
        recs.push_back(
            Rec(EOT_Stone, "m" + std::to_string(i), 0, 0,
                std::string("move_tp:2|move_len:2|move_time:1|move_dir:1,0|move_stm:0.25|move_st:") +
                    cases[i].st));
    ASSERT_TRUE(Load(recs));
    const auto tracks = TrackAll(cases.size(), 300);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        auto pauses = Pauses(tracks[i], {0, 0, 0});
        if (c.pattern.empty()) {
            EXPECT_TRUE(pauses.empty()) << "st " << c.st << " paused at " << pauses[0].x;
            continue;
        }
        EXPECT_GE(pauses.size(), 2u) << "st " << c.st;
        for (size_t k = 0; k < pauses.size(); ++k) {
            EXPECT_NEAR(pauses[k].x, c.pattern[k % c.pattern.size()], 0.05)
                << "st " << c.st << " pause " << k;
            if (k + 1 < pauses.size()) { // the last may still be running
                EXPECT_NEAR(pauses[k].frames, 16, 1) << "st " << c.st << " pause " << k;
            }
        }
    }
}

TEST_F(MoverTest, StopKindsInLoopComeToRestOrTravelOn) {
    struct Case {
        const char* st;
        float restX;                 // where it comes to rest; 0: it travels on
        std::vector<float> pausesAt; // part-way pauses before the rest
    };
    const std::vector<Case> cases = {
        {"0", 0, {}}, {"1", 0, {}},    {"1.5", 0, {}},   {"2", 2, {}},
        {"3", 2, {}}, {"0.5", 2, {1}}, {"-0.5", 2, {1}}, {"-1.5", 3, {}},
    };
    std::vector<ChapterData> recs;
    for (size_t i = 0; i < cases.size(); ++i)
        recs.push_back(
            Rec(EOT_Stone, "m" + std::to_string(i), 0, 0,
                std::string("move_tp:1|move_len:2|move_time:1|move_dir:1,0|move_stm:0.1|move_st:") +
                    cases[i].st));
    ASSERT_TRUE(Load(recs));
    const auto tracks = TrackAll(cases.size(), 240);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto& t = tracks[i];
        if (c.restX == 0) {
            EXPECT_GT(t.back().x, 7.5f) << "st " << c.st;
            EXPECT_TRUE(Pauses(t, {0, 0, 0}).empty()) << "st " << c.st;
            continue;
        }
        // At rest: every pause ends in the next one, just past its point (a part-way pause
        // taken before re-arms there, one frame later).
        EXPECT_EQ(t.back(), t[180]) << "st " << c.st;
        EXPECT_GE(t.back().x, c.restX - 1e-4) << "st " << c.st;
        EXPECT_LT(t.back().x, c.restX + 2 * (2.0f / 60) + 1e-4) << "st " << c.st;
        auto pauses = Pauses(t, {0, 0, 0});
        ASSERT_EQ(pauses.size(), c.pausesAt.size() + 1) << "st " << c.st;
        for (size_t k = 0; k < c.pausesAt.size(); ++k)
            EXPECT_NEAR(pauses[k].x, c.pausesAt[k], 0.05) << "st " << c.st;
    }
}

TEST_F(MoverTest, LinkedObjectsMoveByTheMoversDisplacementAndStopAtAMissingName) {
    ASSERT_TRUE(
        Load({Rec(EOT_Stone, "m", 0, 0,
                  "move_tp:2|move_len:1|move_time:0.5|move_dir:1,0|move_st:3|move_stm:0.2|linkObjs:a&b&c"),
              Rec(EOT_Stone, "a", 0, 2), Rec(EOT_Stone, "c", 0, 4)}));
    Mover* m = MotionOf<Mover>("m");
    ASSERT_TRUE(m);
    ASSERT_EQ(m->linkObjs.size(), 1u);
    EXPECT_EQ(m->linkObjs[0]->gameObject()->name(), "a");
    EXPECT_TRUE(ErrorMentions("'b'", "LoadLinkObjs"));

    std::vector<engine::Vec3> a;
    auto mt = Track("m", 120, "a", &a);
    for (size_t i = 0; i < mt.size(); ++i) {
        // Overshoots, reversals and pauses included: the link moves only when the mover does.
        EXPECT_FLOAT_EQ(a[i].x, mt[i].x) << "frame " << i;
        EXPECT_EQ(a[i].y, 2);
    }
    EXPECT_FALSE(Pauses(mt, {0, 0, 0}).empty());
    EXPECT_EQ(Pos("c"), engine::Vec3(0, 4, 0));
}

TEST_F(MoverTest, ALinkedMoverPassesTheDisplacementToItsOwnLinks) {
    ASSERT_TRUE(
        Load({Rec(EOT_Stone, "m", 0, 0, "move_tp:1|move_len:5|move_time:1|move_dir:0,1|linkObjs:a"),
              Rec(EOT_Stone, "a", 3, 0, "move_tp:2|move_dir:0,0|linkObjs:d"), Rec(EOT_Stone, "d", 6, 0)}));
    Frames(30);
    EXPECT_NEAR(Pos("m").y, 2.5f, 1e-4);
    EXPECT_EQ(Pos("a").y, Pos("m").y);
    EXPECT_EQ(Pos("d").y, Pos("m").y);
    EXPECT_EQ(Pos("d").x, 6);
}

TEST_F(MoverTest, ADestroyedLinkIsSkippedWhenMovingAndSaving) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "m", 0, 0, "move_tp:2|move_len:2|move_time:1|move_dir:1,0|linkObjs:a&c"),
                      Rec(EOT_Stone, "a", 0, 2), Rec(EOT_Stone, "c", 0, 4),
                      Rec(EOT_Stone, "solo", 0, 6, "move_tp:2|linkObjs:gone")}));
    EXPECT_EQ(From(Saved("m"), "linkObjs"), "linkObjs:a&c|move_tp:2|move_len:2|move_time:1|move_dir:1,0|move_"
                                            "st:0|move_stm:0|rot_mt:0|anima_tp:0");
    engine::Destroy(Tr("a").gameObject());
    Frames(20);
    EXPECT_FALSE(Obj("a"));
    EXPECT_FLOAT_EQ(Pos("c").x, Pos("m").x);
    EXPECT_GT(Pos("c").x, 0.5f);
    EXPECT_EQ(
        From(Saved("m"), "linkObjs"),
        "linkObjs:c|move_tp:2|move_len:2|move_time:1|move_dir:1,0|move_st:0|move_stm:0|rot_mt:0|anima_tp:0");

    // With every link gone nothing is written for them.
    engine::Destroy(Tr("c").gameObject());
    Frame();
    EXPECT_EQ(From(Saved("m"), "move_tp"),
              "move_tp:2|move_len:2|move_time:1|move_dir:1,0|move_st:0|move_stm:0|rot_mt:0|anima_tp:0");
    EXPECT_EQ(Saved("m").find("linkObjs"), std::string::npos);
    EXPECT_EQ(Saved("solo").find("linkObjs"), std::string::npos);
}

TEST_F(MoverTest, BirthPointResetAndReturnTravelDownTheLinks) {
    ASSERT_TRUE(
        Load({Rec(EOT_Stone, "m", 0, 0, "move_tp:1|move_len:10|move_time:1|move_dir:1,0|linkObjs:a"),
              Rec(EOT_Stone, "a", 0, 2, "move_tp:2|move_dir:0,0|linkObjs:d"), Rec(EOT_Stone, "d", 0, 4)}));
    Frames(12);
    auto m = Obj("m");
    m->ResetPirthPoint();
    EXPECT_EQ(m->GetBirthPoint(), Pos("m"));
    EXPECT_EQ(Obj("a")->GetBirthPoint(), Pos("a"));
    EXPECT_EQ(Obj("d")->GetBirthPoint(), Pos("d"));
    const engine::Vec3 dHome = Pos("d");
    Frames(12);
    ASSERT_NE(Pos("d"), dHome);
    m->MoveToBirthPoint();
    EXPECT_EQ(Pos("m"), m->GetBirthPoint());
    EXPECT_EQ(Pos("d"), dHome);
}

TEST_F(MoverTest, LinksThatLeadBackAreReportedInsteadOfRecursing) {
    ASSERT_TRUE(Load({Rec(EOT_Stone, "m", 0, 0, "move_tp:1|move_len:10|move_time:1|move_dir:1,0|linkObjs:a"),
                      Rec(EOT_Stone, "a", 0, 2, "move_tp:2|move_dir:0,0|linkObjs:m")}));
    Frames(3);
    auto reports = [&] {
        int n = 0;
        for (auto& e : errors)
            n += e.find("lead back") != std::string::npos;
        return n;
    };
    EXPECT_EQ(reports(), 2) << "each mover on the cycle, when its own move comes back to it";
    Frames(10);
    EXPECT_EQ(reports(), 2) << "once, not every frame";
    EXPECT_GT(Pos("a").x, 0);
    EXPECT_TRUE(std::isfinite(Pos("m").x));
}

// Frames of 1/60 s and physics steps of 0.02 s: five steps to six frames, so a step carries the
// moves of one frame or, once in six frames, of two. A kinematic body travels each step's share by
// velocity: between 5/6 and 5/3 of the mover's speed.
constexpr float kSlowStep = 5.0f / 6.0f, kFastStep = 5.0f / 3.0f;

TEST_F(MoverTest, AKinematicPlankCarriesWhatLiesOnItAndItsBodyFollows) {
    // A crate resting on a plank that the mover takes to the right at 1 unit per second.
    ASSERT_TRUE(Load({Rec(EOT_Block, "plank", 0, 0, "move_tp:2|move_len:3|move_time:3|move_dir:1,0"),
                      Rec(EOT_Wood, "crate", 0, 0.5f)}));
    auto plank = Tr("plank").gameObject()->GetComponent<engine::Rigidbody2D>();
    ASSERT_TRUE(plank);
    EXPECT_EQ(plank->bodyType(), engine::RigidbodyType2D::Kinematic);
    Frames(30); // the crate takes up the plank's speed
    const float crateStart = Pos("crate").x;
    for (int i = 0; i < 60; ++i) {
        Frame();
        // After a physics step the body sits where the mover put the transform last.
        if (engine::Time::frameCount() % 6 != 1) {
            EXPECT_NEAR(plank->position().x, Pos("plank").x, 1.0f / 60 + 1e-4);
        }
    }
    EXPECT_NEAR(Pos("plank").x, 1.5f, 0.02f);
    const float carried = Pos("crate").x - crateStart;
    EXPECT_GT(carried, kSlowStep * 1.0f - 0.05f) << "carried by friction";
    EXPECT_LE(carried, 1.0f + 0.02f);
    EXPECT_NEAR(Pos("crate").y, 0.5f, 0.05f) << "still lying on it";
}

TEST_F(MoverTest, ARisingPlankHitsABallAtItsStepSpeedAndPushesItAhead) {
    ASSERT_TRUE(Load({Rec(EOT_Block, "plank", 0, 0, "move_tp:1|move_len:5|move_time:2.5|move_dir:0,1"),
                      Rec(EOT_Ball, "ball", 0, 1.5f, "rigGs:0")}));
    auto ball = Obj<Ball>("ball");
    Frames(60);
    ASSERT_FALSE(ball->hits.empty());
    // Not a placement, which would hit with no speed at all.
    EXPECT_GE(ball->hits[0].y, kSlowStep * 2 - 1e-3) << "the plank's speed, as the ball sees it";
    EXPECT_LE(ball->hits[0].y, kFastStep * 2 + 1e-3);
    EXPECT_NEAR(ball->hits[0].x, 0, 1e-3);
    EXPECT_GT(Pos("ball").y, Pos("plank").y + 0.4f) << "pushed up ahead of the plank";
    EXPECT_NEAR(Pos("ball").x, 0, 1e-3);
}

} // namespace
} // namespace motiontest
