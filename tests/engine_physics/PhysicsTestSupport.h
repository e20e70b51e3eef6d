/*
 * Gives the physics tests a fixture that builds an application with a physics system on a virtual
 * clock, short helpers that make objects with bodies and colliders, and ways to advance by steps
 * or by frames. A component attached through Listen writes trigger enters, trigger exits and
 * collision enters into one static journal, so a test can check their order across objects. The
 * fixture empties that journal and redirects the log before each test, then destroys the
 * application before it puts the shared settings back.
 */
#pragma once
#include <functional>
#include <string>
#include <vector>
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"

// Records the contact messages its object receives into a journal shared by all of them, as
// "receiver>kind:other", and can run a hook from inside a message.
class ContactLog : public engine::Behaviour {
public:
    BP_TYPE_NAME("ContactLog")
    static std::vector<std::string>& Journal() {
        // One list for the whole process: it outlives each application, so lines would carry over
        // into the next test if the fixture did not clear it.
        static std::vector<std::string> journal;
        return journal;
    }
    void OnTriggerEnter2D(engine::Collider2D& other) override {
        // Written before the hook runs, so lines the hook itself causes come after this one, and
        // the names are read before the hook can destroy either object.
        Journal().push_back(gameObject()->name() + ">enter:" + other.gameObject()->name());
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit2D(engine::Collider2D& other) override {
        Journal().push_back(gameObject()->name() + ">exit:" + other.gameObject()->name());
        if (onExit) onExit(other);
    }
    void OnCollisionEnter2D(const engine::Collision2D& c) override {
        Journal().push_back(gameObject()->name() + ">hit:" + c.gameObject()->name());
        // A copy is kept, so a test can check the collision after the message has returned.
        collisions.push_back(c);
        if (onCollision) onCollision(c);
    }
    // The body's velocity as the coming step starts.
    void FixedUpdate() override {
        if (auto rb = gameObject()->GetComponent<engine::Rigidbody2D>()) velocityBeforeStep = rb->velocity();
    }
    std::function<void(engine::Collider2D&)> onEnter, onExit;
    std::function<void(const engine::Collision2D&)> onCollision;
    std::vector<engine::Collision2D> collisions;
    engine::Vec2 velocityBeforeStep{0.0f};
};

// A headless application on the virtual clock with physics, collecting logged errors.
class PhysicsTest : public ::testing::Test {
protected:
    PhysicsTest() {
        engine::Clock::UseVirtual(true);
        engine::Clock::Reset();
        ContactLog::Journal().clear();
        // The sink is set before the application is made, so errors from its construction are
        // collected too. It captures this, so it must not outlive the fixture.
        previous_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
        app = std::make_unique<engine::Application>();
        physics = &engine::PhysicsSystem::Install(*app);
    }
    ~PhysicsTest() override {
        app.reset();
        engine::Physics2D::setGravity({0.0f, -9.81f});
        engine::Physics2D::setQueriesHitTriggers(true);
        engine::Log::SetSink(previous_);
    }

    // Runs frames until exactly n more physics steps have run (a 1/60 s frame runs 0 or 1).
    void Steps(int n) {
        // The target is relative: at step 7, Steps(3) runs until step 10, and Steps(0) runs no
        // frame.
        const int64_t target = physics->stepCount() + n;
        while (physics->stepCount() < target) app->Frame();
    }
    void Frames(int n) {
        // At 60 frames to 50 steps a second, a single frame may run no physics step.
        for (int i = 0; i < n; ++i) app->Frame();
    }

    engine::GameObject* Make(const std::string& name, engine::Vec2 pos, engine::GameObject* parent = nullptr) {
        auto g = engine::GameObject::Create(name, parent ? &parent->transform() : nullptr);
        // The position is local: with a parent at (10, 5), {0, 1} lands at (10, 6) if the parent
        // is neither turned nor scaled.
        g->transform().setLocalPosition({pos.x, pos.y, 0.0f});
        return g.Get();
    }
    engine::Rigidbody2D& Body(engine::GameObject* g, float mass = 1.0f) {
        auto rb = g->AddComponent<engine::Rigidbody2D>();
        rb->setMass(mass);
        return *rb;
    }
    engine::BoxCollider2D& Box(engine::GameObject* g, engine::Vec2 size) {
        auto c = g->AddComponent<engine::BoxCollider2D>();
        c->setSize(size);
        return *c;
    }
    engine::CircleCollider2D& Circle(engine::GameObject* g, float r) {
        auto c = g->AddComponent<engine::CircleCollider2D>();
        c->setRadius(r);
        return *c;
    }
    ContactLog& Listen(engine::GameObject* g) { return *g->AddComponent<ContactLog>(); }
    // A static floor whose top is at y = 0.
    engine::GameObject* Ground(float width = 20.0f) {
        // The box is 1 high and centred at -0.5, so it spans y from -1 to 0.
        auto* g = Make("ground", {0.0f, -0.5f});
        Box(g, {width, 1.0f});
        return g;
    }

    bool Logged(const std::string& part) const {
        for (auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string>& journal() { return ContactLog::Journal(); }

    std::vector<std::string> errors;
    std::unique_ptr<engine::Application> app;
    engine::PhysicsSystem* physics = nullptr;

private:
    engine::Log::Sink previous_;
};
