/*
 * Owns the physics worlds, one per scene, and passes the application's fixed steps, scene unloads
 * and gravity changes on to them. WorldFor makes a world the first time a scene is asked for, with
 * the gravity held here. The latest system made is reachable through Instance, and its constructor
 * enables again the bodies and colliders that were already active.
 */
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine {
namespace {
PhysicsSystem* g_instance = nullptr;
} // namespace

PhysicsSystem::PhysicsSystem() : gravity_(Physics2D::gravity()) {
    if (g_instance) Log::Error("a second PhysicsSystem was made; the first one is no longer used");
    g_instance = this;
    if (!Application::HasCurrent()) return;
    // Components that were enabled before the system existed join now.
    for (Scene* scene : Application::Current().loadedScenes()) {
        for (auto& root : scene->roots()) {
            for (auto& rb : root->GetComponentsInChildren<Rigidbody2D>())
                if (rb->isActiveAndEnabled()) rb->OnEnable();
            for (auto& c : root->GetComponentsInChildren<Collider2D>())
                if (c->isActiveAndEnabled()) c->OnEnable();
        }
    }
}

PhysicsSystem::~PhysicsSystem() {
    // Each world's destructor clears the pointers its components hold to it; this runs while
    // Instance() can still return this system.
    worlds_.clear();
    // A later system may have taken the place; its pointer is left alone.
    if (g_instance == this) g_instance = nullptr;
}

PhysicsSystem* PhysicsSystem::Instance() { return g_instance; }

PhysicsSystem& PhysicsSystem::Install(Application& app) {
    if (auto* s = app.GetSystem<PhysicsSystem>()) return *s;
    auto s = std::make_shared<PhysicsSystem>();
    app.AddSystem(s);
    return *s;
}

void PhysicsSystem::OnFixedStep() {
    ++steps_;
    // By index: a message may bring a new scene's world into being.
    for (size_t i = 0; i < worlds_.size(); ++i)
        worlds_[i]->Step(Time::kFixedDeltaTime, kVelocityIterations, kPositionIterations);
}

void PhysicsSystem::OnSceneUnloading(Scene& old) {
    worlds_.erase(std::remove_if(worlds_.begin(), worlds_.end(), [&](auto& w) { return w->scene() == &old; }),
                  worlds_.end());
}

void PhysicsSystem::setGravity(Vec2 g) {
    gravity_ = g;
    for (auto& w : worlds_) w->setGravity(g);
}

PhysicsWorld* PhysicsSystem::WorldFor(Scene* scene) {
    if (!scene) return nullptr;
    for (auto& w : worlds_)
        if (w->scene() == scene) return w.get();
    // The vector may move its elements as it grows, but the worlds themselves stay put on the
    // heap, so pointers handed out earlier remain valid.
    worlds_.push_back(std::make_unique<PhysicsWorld>(scene, gravity_));
    return worlds_.back().get();
}

} // namespace engine
