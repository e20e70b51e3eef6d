#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/System.h"

namespace engine {

class Application;
class PhysicsWorld;
class Scene;

// Runs 2D physics in the frame: one b2World per scene, stepped once per fixed step (0.02 s,
// 8 velocity and 3 position iterations), gravity (0, −9.81) unless changed. Before each step
// transforms moved by code go to their bodies; after it bodies write their poses back, then
// contact messages are sent. Add one to the Application (Install does it once); physics
// components enabled before it exists join when it is made.
class PhysicsSystem : public System {
public:
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    PhysicsSystem();
    ~PhysicsSystem() override;

    // The system of the running Application, or nullptr when it has none.
    static PhysicsSystem* Instance();
    // The application's system, added first if it has none.
    static PhysicsSystem& Install(Application& app);

    void OnFixedStep() override;
    void OnSceneUnloading(Scene& old) override;

    // World units per second squared.
    Vec2 gravity() const { return gravity_; }
    void setGravity(Vec2 g);

    // The world of a scene, made on first use; nullptr for no scene.
    PhysicsWorld* WorldFor(Scene* scene);
    const std::vector<std::unique_ptr<PhysicsWorld>>& worlds() const { return worlds_; }
    int64_t stepCount() const { return steps_; }

private:
    Vec2 gravity_;
    std::vector<std::unique_ptr<PhysicsWorld>> worlds_;
    int64_t steps_ = 0;
};

} // namespace engine
