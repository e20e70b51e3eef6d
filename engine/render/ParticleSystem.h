#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/RenderComponent.h"

namespace engine {

class Routine;

// A simple particle effect. Each cycle of `duration` seconds emits `burstCount` particles at
// its start and `rateOverTime` per second throughout; a looping system starts a new cycle at
// the end of each, a non-looping one stops emitting after one. Particles start at the object
// (anywhere within `shapeRadius`), fly at `startSpeed` in a direction within `spread` degrees
// around `direction`, live `startLifetime` seconds and are squares `startSize` across (world
// units) in `startColor`. Randomness comes from a generator seeded from engine::Random at Play,
// so a seeded run repeats. It simulates once per frame (frame time) while its object is active,
// with or without a render system.
class ParticleSystem : public RenderComponent {
public:
    BP_TYPE_NAME("ParticleSystem")

    ParticleSystem();
    ~ParticleSystem() override;

    Color startColor = Color::White();
    float startLifetime = 1.0f; // seconds
    float startSpeed = 2.0f;    // world units per second
    float startSize = 0.2f;     // world units
    float gravityModifier = 0;  // × 9.81 world units per second², downwards
    float duration = 1.0f;      // seconds per cycle
    bool looping = false;
    bool playOnAwake = true;
    int burstCount = 0;         // particles at the start of each cycle
    float rateOverTime = 10.0f; // particles per second
    int maxParticles = 1000;
    float shapeRadius = 0;      // world units
    float direction = 90;       // degrees, counter-clockwise from +x (90 = up)
    float spread = 360;         // degrees
    bool fadeOut = true;        // alpha falls to 0 over each particle's life
    float endSizeScale = 1.0f;  // size at the end of a life, as a multiple of startSize
    // Particles stay where they were emitted when the object moves (else they move with it).
    bool simulateInWorldSpace = false;

    const std::shared_ptr<Material>& sharedMaterial() const { return material_; }
    void setSharedMaterial(std::shared_ptr<Material> material) { material_ = std::move(material); }

    // Starts (or restarts the cycle of) the system, and its child systems with it.
    void Play(bool withChildren = true);
    // Stops emitting; live particles fly on and fade unless `clear`.
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    // Emits `count` particles now, playing or not.
    void Emit(int count);
    // True from Play until Stop, or until a non-looping system's last particle has died.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle.
    float time() const { return cycleTime_; }

    // Advances the simulation by `dt` seconds (what the per-frame step calls).
    void Simulate(float dt);

    void Awake() override;
    void OnDestroy() override;
    void Draw(Renderer& renderer, const Mat4& worldToScreen) override;
    void Reflect(FieldVisitor& v) override;

    struct Particle {
        Vec3 position; // world or local units, see simulateInWorldSpace
        Vec3 velocity; // units per second
        float age;
        float lifetime;
        float size;
        Color color;
    };
    const std::vector<Particle>& particles() const { return particles_; }

private:
    void EnsureStepping();
    float NextRandom(); // [0, 1)
    void EmitOne();

    std::shared_ptr<Material> material_;
    std::vector<Particle> particles_;
    std::shared_ptr<Routine> routine_;
    uint64_t rng_ = 0x9E3779B97F4A7C15ull;
    float cycleTime_ = 0;
    float emitCarry_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
};

} // namespace engine
