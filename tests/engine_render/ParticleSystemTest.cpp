/*
 * Checks the life of a particle system: its burst and steady emission, looping, stopping, child
 * systems, seeded randomness, motion and drawing. Systems are mostly built by one helper with
 * fixed settings, and a RenderApp then advances them frame by frame on a virtual clock, 60 frames
 * to the second, so particle counts can be worked out beforehand. The last test runs no
 * application and steps the simulation by hand.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"

using namespace engine;
using namespace rt;

namespace {

// With these settings one cycle emits 5 particles at once and 10 more over its single second, and
// each lives 2 s. With playOnAwake the burst has already happened on return, so settings changed
// later affect only what is emitted afterwards.
Ref<ParticleSystem> AddSystem(const std::string& name, bool playOnAwake, Transform* parent = nullptr) {
    auto go = GameObject::Create(name, parent);
    // Added inactive so that the settings are in place before Awake.
    go->SetActive(false);
    auto ps = go->AddComponent<ParticleSystem>();
    ps->playOnAwake = playOnAwake;
    ps->startLifetime = 2.0f;
    ps->duration = 1.0f;
    ps->rateOverTime = 10.0f;
    ps->burstCount = 5;
    go->SetActive(true);
    return ps;
}

std::vector<Vec3> Positions(const ParticleSystem& ps) {
    std::vector<Vec3> out;
    for (auto& p : ps.particles()) out.push_back(p.position);
    return out;
}

} // namespace

TEST(ParticleSystem, BurstThenRateForOneCycleThenStops) {
    RenderApp r(RenderSystem::Mode::None);
    auto ps = AddSystem("fx", true);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 5) << "the burst comes with Play";
    for (int i = 0; i < 60; ++i) r.app->Frame(); // 1 s
    // 5 from the burst and 10 from the rate; the margin of 1 allows for an emission falling on
    // either side of the last frame.
    EXPECT_NEAR(ps->particleCount(), 15, 1);
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying()) << "particles of the cycle still fly";
    for (int i = 0; i < 125; ++i) r.app->Frame(); // past every particle's 2 s life
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST(ParticleSystem, LoopingKeepsEmittingAndStopLetsParticlesDie) {
    RenderApp r(RenderSystem::Mode::None);
    auto ps = AddSystem("fx", false);
    ps->looping = true;
    ps->startLifetime = 0.5f;
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    for (int i = 0; i < 150; ++i) r.app->Frame();
    EXPECT_TRUE(ps->isEmitting());
    // Steady state: 0.5 s of rate 10 plus the last burst within 0.5 s.
    EXPECT_GE(ps->particleCount(), 5);
    // 150 frames end at 2.5 s, just as the half second of a burst at 2.0 s runs out. The bounds
    // therefore accept the count without that burst, about 5, and with it, about 10.
    EXPECT_LE(ps->particleCount(), 11);
    ps->Stop();
    // An explicit Stop ends isPlaying at once even though particles remain, unlike a cycle that
    // runs out by itself, which counts as playing until its last particle dies.
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_GT(ps->particleCount(), 0);
    for (int i = 0; i < 40; ++i) r.app->Frame();
    EXPECT_EQ(ps->particleCount(), 0);
    ps->Play();
    ps->Stop(true, true);
    EXPECT_EQ(ps->particleCount(), 0) << "stop with clear";
}

TEST(ParticleSystem, ChildSystemsPlayAndStopWithTheirParent) {
    RenderApp r(RenderSystem::Mode::None);
    auto parent = AddSystem("transPfx", false);
    auto waike = AddSystem("waike", false, parent->transform());
    auto to = AddSystem("to", false, parent->transform());
    EXPECT_FALSE(to->isPlaying());
    parent->Play();
    EXPECT_TRUE(waike->isPlaying());
    EXPECT_TRUE(to->isPlaying());
    parent->Stop();
    EXPECT_FALSE(waike->isPlaying());
    EXPECT_FALSE(to->isPlaying());
    to->Play(); // a child alone
    EXPECT_FALSE(parent->isPlaying());
}

TEST(ParticleSystem, RepeatsUnderTheSameSeed) {
    // The seed must be set before the system is added, because its burst is emitted during
    // AddSystem. A new RenderApp resets the clock, so each run starts from the same time.
    auto run = [](uint64_t seed) {
        RenderApp r(RenderSystem::Mode::None);
        Random::InitState(seed);
        auto ps = AddSystem("fx", true);
        ps->shapeRadius = 0.5f;
        for (int i = 0; i < 30; ++i) r.app->Frame();
        return Positions(*ps);
    };
    auto a = run(42), b = run(42), c = run(7);
    // Two empty lists would also compare equal, so the runs must have produced particles.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(ParticleSystem, MovesByStartSpeedAndGravityAndPausesWhileHidden) {
    RenderApp r(RenderSystem::Mode::None);
    auto ps = AddSystem("fx", false);
    ps->rateOverTime = 0;
    ps->burstCount = 1;
    ps->direction = 0;
    ps->spread = 0;
    ps->startSpeed = 3;
    ps->gravityModifier = 1;
    ps->Play();
    for (int i = 0; i < 30; ++i) r.app->Frame(); // 0.5 s
    ASSERT_EQ(ps->particleCount(), 1);
    Vec3 p = ps->particles()[0].position;
    EXPECT_NEAR(p.x, 1.5f, 1e-3f);
    // Free fall over 0.5 s is about -1.23 units. The wider tolerance leaves room for stepping by
    // frames: at 1/60 s a simple step sum can be off by about 0.04.
    EXPECT_NEAR(p.y, -0.5f * 9.81f * 0.25f, 0.05f);
    ps->gameObject()->SetActive(false);
    for (int i = 0; i < 30; ++i) r.app->Frame();
    ps->gameObject()->SetActive(true);
    // One frame of movement is 3 / 60 = 0.05, which the tolerance allows, while simulating the 30
    // hidden frames would have added 1.5.
    EXPECT_NEAR(ps->particles()[0].position.x, 1.5f, 0.06f) << "no simulation while inactive";
}

TEST(ParticleSystem, StartColourAndSizeShowOnScreen) {
    RenderApp r;
    AddCamera({0, 0, 0, 1});
    auto ps = AddSystem("fx", false);
    ps->transform()->setLocalPosition({2, 3, 0});
    ps->startColor = {1, 0, 0, 1};
    ps->startSpeed = 0;
    ps->startSize = 1;
    ps->fadeOut = false;
    ps->rateOverTime = 0;
    ps->burstCount = 3;
    ps->Play();
    SDL_Surface* shot = r.Frame();
    ASSERT_TRUE(shot);
    Rgba centre = PixelAt(shot, PxX(2), PxY(3));
    EXPECT_GT(centre.r, 200);
    EXPECT_EQ(centre.g, 0);
    // A particle of size 1 centred at x 2 ends at 2.5, so 2.7 must show plain background.
    EXPECT_EQ(Diff(PixelAt(shot, PxX(2.7f), PxY(3)), {0, 0, 0, 255}), 0) << "beyond half the size";
    SDL_FreeSurface(shot);
}

TEST(ParticleSystem, WithoutARunningApplicationItOnlySimulatesByHand) {
    LogCapture log;
    auto go = GameObject::CreateDetached("fx");
    auto ps = go->AddComponent<ParticleSystem>();
    ps->burstCount = 2;
    ps->rateOverTime = 0;
    ps->Play();
    EXPECT_TRUE(log.Has("no running application"));
    EXPECT_EQ(ps->particleCount(), 2);
    ps->Simulate(5.0f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}
