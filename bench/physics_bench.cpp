// physics_step_ratio: one fixed step of the engine's physics (transforms to bodies, b2World::Step,
// poses back to transforms, contact messages) against b2World::Step alone, on the same 300
// circles and boxes piled in a walled box. The pieces sit under one parent object, as a chapter's
// pieces do. Both worlds are built alike and stepped alike, so they go through the same states;
// the bodies have settled into contact before timing starts.
//
// The figure is measured side by side: each step of the one pile is timed next to the same step
// of the other, in turns, so a busy machine slows both alike. The benchmarks below time each pile
// on its own, for reference.
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchFigures.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody2D.h"

namespace {
constexpr int kBodies = 300;
constexpr int kWarmupSteps = 100;
constexpr int kMeasuredSteps = 400;
constexpr float kRadius = 0.25f;
constexpr float kBoxSide = 0.45f;

struct Piece {
    float x, y, mass;
    bool circle;
};
struct Wall {
    float x, y, w, h;
};

std::vector<Piece> Pieces() {
    std::vector<Piece> out;
    for (int i = 0; i < kBodies; ++i)
        out.push_back({-4.2f + (i % 15) * 0.6f + (i / 15 % 2) * 0.2f, 1.0f + (i / 15) * 0.6f, 0.5f + 0.25f * (i % 4),
                       i % 2 == 0});
    return out;
}
const Wall kWalls[] = {{0, -0.5f, 11, 1}, {-5.5f, 8, 1, 18}, {5.5f, 8, 1, 18}};

// The engine's pile: scene objects with a Rigidbody2D and a collider each, walls as colliders.
struct EnginePile {
    explicit EnginePile(bool underParent) {
        engine::Clock::UseVirtual(true);
        physics = &engine::PhysicsSystem::Install(app);
        engine::Transform* parent = underParent ? &engine::GameObject::Create("chapter")->transform() : nullptr;
        for (const Piece& p : Pieces()) {
            auto g = engine::GameObject::Create("piece", parent);
            g->transform().setLocalPosition({p.x, p.y, 0});
            g->AddComponent<engine::Rigidbody2D>()->setMass(p.mass);
            if (p.circle) g->AddComponent<engine::CircleCollider2D>()->setRadius(kRadius);
            else g->AddComponent<engine::BoxCollider2D>()->setSize({kBoxSide, kBoxSide});
        }
        for (const Wall& w : kWalls) {
            auto g = engine::GameObject::Create("wall", parent);
            g->transform().setLocalPosition({w.x, w.y, 0});
            g->AddComponent<engine::BoxCollider2D>()->setSize({w.w, w.h});
        }
        for (int i = 0; i < kWarmupSteps; ++i) Step();
    }
    void Step() { physics->OnFixedStep(); }
    engine::Application app;
    engine::PhysicsSystem* physics;
};

// The same pile made directly in Box2D, in the same order and with the same mass data.
struct RawPile {
    RawPile() : world(b2Vec2(0.0f, -9.81f)) {
        for (const Piece& p : Pieces()) {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(p.x, p.y);
            def.angularDamping = 0.05f;
            b2Body* body = world.CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = kRadius;
            b2PolygonShape box;
            const float h = kBoxSide * 0.5f;
            b2Vec2 corners[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
            box.Set(corners, 4);
            b2FixtureDef fd;
            fd.shape = p.circle ? static_cast<const b2Shape*>(&circle) : &box;
            fd.density = 1.0f;
            fd.friction = 0.4f;
            body->CreateFixture(&fd);
            b2MassData area;
            body->GetMassData(&area);
            b2MassData md;
            md.mass = p.mass;
            float c2 = b2Dot(area.center, area.center);
            md.center = area.center;
            md.I = (area.I - area.mass * c2) * (md.mass / area.mass) + md.mass * c2;
            body->SetMassData(&md);
            bodies.push_back(body);
        }
        for (const Wall& w : kWalls) {
            b2BodyDef def;
            def.position.Set(w.x, w.y);
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            b2Vec2 corners[4] = {{-w.w / 2, -w.h / 2}, {w.w / 2, -w.h / 2}, {w.w / 2, w.h / 2}, {-w.w / 2, w.h / 2}};
            box.Set(corners, 4);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.friction = 0.4f;
            body->CreateFixture(&fd);
        }
        for (int i = 0; i < kWarmupSteps; ++i) Step();
    }
    void Step() {
        world.Step(engine::Time::kFixedDeltaTime, engine::PhysicsSystem::kVelocityIterations,
                   engine::PhysicsSystem::kPositionIterations);
    }
    b2World world;
    std::vector<b2Body*> bodies;
};

void EngineStep(benchmark::State& state) {
    EnginePile pile(true);
    for (auto _ : state) pile.Step();
}

// The same with every piece at the root of the scene.
void EngineStepRoots(benchmark::State& state) {
    EnginePile pile(false);
    for (auto _ : state) pile.Step();
}

void RawStep(benchmark::State& state) {
    RawPile pile;
    for (auto _ : state) pile.Step();
}
} // namespace

// A fixed number of steps, so both piles cover the same stretch of their (identical) motion.
BENCHMARK(EngineStep)->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineStepRoots)->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(RawStep)->Iterations(kMeasuredSteps)->Unit(benchmark::kMicrosecond);

// Whether the two piles really are the same simulation: after the same steps every body must
// be in the same place to the last bit.
bool PilesMatch() {
    EnginePile engine(true);
    RawPile raw;
    for (int i = 0; i < 50; ++i) {
        engine.Step();
        raw.Step();
    }
    auto bodies = engine.app.activeScene().roots().front()->GetComponentsInChildren<engine::Rigidbody2D>();
    if (bodies.size() != raw.bodies.size()) return false;
    for (size_t i = 0; i < bodies.size(); ++i) {
        b2Vec2 p = raw.bodies[i]->GetPosition();
        engine::Vec3 t = bodies[i]->gameObject()->transform().position();
        if (bodies[i]->position() != engine::Vec2(p.x, p.y) || t.x != p.x || t.y != p.y) return false;
    }
    return true;
}

// Engine time over raw time for the same steps of two fresh piles, timed in turns.
double SideBySideRatio() {
    using Clock = std::chrono::steady_clock;
    EnginePile engine(true);
    RawPile raw;
    Clock::duration engineTime{}, rawTime{};
    for (int i = 0; i < kMeasuredSteps; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool engineNow = (turn == 0) == (i % 2 == 0); // who goes first alternates
            auto start = Clock::now();
            if (engineNow) engine.Step();
            else raw.Step();
            (engineNow ? engineTime : rawTime) += Clock::now() - start;
        }
    }
    return std::chrono::duration<double>(engineTime).count() / std::chrono::duration<double>(rawTime).count();
}

int main(int argc, char** argv) {
    std::printf("engine and raw piles match bit for bit: %s\n", PilesMatch() ? "yes" : "NO");
    bench::RunWithFigures(argc, argv, {});
    // The median of a few rounds, each from fresh piles.
    std::vector<double> ratios;
    for (int round = 0; round < 5; ++round) ratios.push_back(SideBySideRatio());
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios[ratios.size() / 2];
    std::printf("side by side, %d steps per round, rounds:", kMeasuredSteps);
    for (double r : ratios) std::printf(" %.3f", r);
    std::printf("\n");
    constexpr double kTarget = 1.25;
    std::printf("figure physics_step_ratio %.3f ratio target <= %g %s\n", ratio, kTarget, ratio <= kTarget ? "PASS" : "FAIL");
    return 0;
}
