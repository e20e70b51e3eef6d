/*
 * Emits, moves and draws particles held in one vector. Play seeds the generator, opens a cycle,
 * emits the first burst and starts a routine that calls Simulate once a frame; Simulate ages and
 * moves the particles, then emits new ones, and Draw turns each into a screen quad. emitting_ says
 * whether the cycle still produces particles, while playing_ normally lasts until the remaining
 * ones have died. The routine ends by itself once nothing is playing or alive, so Play and Emit
 * call EnsureStepping to start it again.
 */
#include "engine/render/ParticleSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kMinDuration = 0.01f; // a shorter cycle would loop without end within one frame

// A soft white dot, for systems whose material has no texture.
Texture* DefaultDot() {
    static std::shared_ptr<Texture> dot = [] {
        constexpr int n = 32;
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, n, n, 32, SDL_PIXELFORMAT_RGBA32);
        if (!s) return std::shared_ptr<Texture>();
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                const float a = std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
                // The square root lifts the falloff: at half the radius alpha is about 0.71 rather
                // than 0.5.
                const Uint32 px = SDL_MapRGBA(s->format, 255, 255, 255, static_cast<Uint8>(std::sqrt(a) * 255.0f));
                std::memcpy(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4, &px, 4);
            }
        }
        auto t = Texture::FromSurface(s, "particle-dot");
        SDL_FreeSurface(s);
        return t;
    }();
    return dot.get();
}

} // namespace

ParticleSystem::ParticleSystem() = default;

// OnDestroy has already dropped the routine if it ran; this covers the case where it did not.
ParticleSystem::~ParticleSystem() {
    if (routine_) routine_->Stop();
}

// An xorshift step with a multiplied output. The top 24 bits are kept because a float holds that
// many exactly, so the result cannot round up to 1.
float ParticleSystem::NextRandom() {
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    return static_cast<float>((rng_ * 0x2545F4914F6CDD1DULL) >> 40) / static_cast<float>(1ULL << 24);
}

void ParticleSystem::Awake() {
    if (playOnAwake) Play(false);
}

void ParticleSystem::OnDestroy() {
    if (routine_) routine_->Stop();
    routine_.reset();
}

void ParticleSystem::Play(bool withChildren) {
    // A system already playing keeps its cycle; only its children are still asked to play.
    if (!playing_) {
        // Two draws give the generator 48 bits; the shared stream moves the same amount each Play.
        const uint64_t hi = static_cast<uint64_t>(Random::value() * 16777216.0f);
        const uint64_t lo = static_cast<uint64_t>(Random::value() * 16777216.0f);
        // The + 1 matters when both draws are 0: a zero state would yield 0 forever.
        rng_ = ((hi << 24) | lo) * 0x9E3779B97F4A7C15ull + 1;
        playing_ = true;
        emitting_ = true;
        cycleTime_ = 0;
        emitCarry_ = 0;
        Emit(burstCount);
        EnsureStepping();
    }
    if (withChildren && gameObject()) {
        for (auto& child : gameObject()->GetComponentsInChildren<ParticleSystem>())
            if (child.Get() != this) child->Play(false);
    }
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    // The routine is left running so that live particles go on moving; it ends at a step that
    // leaves none.
    playing_ = false;
    emitting_ = false;
    if (clear) particles_.clear();
    if (withChildren && gameObject()) {
        for (auto& child : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
            if (child.Get() != this) child->Stop(false, clear);
    }
}

void ParticleSystem::Clear(bool withChildren) {
    particles_.clear();
    if (withChildren && gameObject()) {
        for (auto& child : gameObject()->GetComponentsInChildren<ParticleSystem>(true))
            if (child.Get() != this) child->Clear(false);
    }
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne();
    if (count > 0) EnsureStepping();
}

void ParticleSystem::EmitOne() {
    // At the limit the particle is dropped, not postponed, and no random numbers are drawn.
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    // With direction 90 and spread 360, a draw of 0.75 gives 180 degrees.
    const float angle = (direction + (NextRandom() - 0.5f) * spread) * kDeg2Rad;
    // The square root spreads the points evenly over the disc; without it they would crowd at the
    // centre.
    const float r = shapeRadius * std::sqrt(NextRandom());
    const float at = NextRandom() * 2.0f * 3.14159265f;
    Vec3 offset{r * std::cos(at), r * std::sin(at), 0.0f};
    Vec3 dir{std::cos(angle), std::sin(angle), 0.0f};
    // The lifetime floor keeps Draw from dividing by zero.
    Particle p{offset, dir * startSpeed, 0.0f, std::max(startLifetime, 1e-3f), startSize, startColor};
    // World-space particles take the object's transform once, here; the others get it at each
    // Draw.
    if (simulateInWorldSpace && transform()) {
        p.position = transform()->TransformPoint(offset);
        p.velocity = transform()->TransformDirection(dir) * startSpeed;
    }
    particles_.push_back(p);
}

void ParticleSystem::EnsureStepping() {
    if (routine_ && !routine_->done()) return;
    if (!Application::HasCurrent()) {
        Log::Error("ParticleSystem '" + name() + "': no running application; call Simulate to advance it");
        return;
    }
    Ref<ParticleSystem> self = RefTo(this);
    routine_ = Routine::Start(Ref<Object>(self), [self]() {
        ParticleSystem* ps = self.Get();
        if (!ps) return RoutineWait::Done;
        if (!ps->isActiveAndEnabled()) return RoutineWait::NextFrame; // paused while hidden
        ps->Simulate(Time::deltaTime());
        return ps->playing_ || !ps->particles_.empty() ? RoutineWait::NextFrame : RoutineWait::Done;
    });
}

void ParticleSystem::Simulate(float dt) {
    // Written this way round to reject NaN too.
    if (!(dt > 0)) return;
    const float fall = kGravity * gravityModifier * dt;
    size_t out = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        // Survivors are moved down over the dead ones in place, which keeps their order and so the
        // drawing order.
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity.y -= fall;
        p.position += p.velocity * dt;
        particles_[out++] = p;
    }
    particles_.resize(out);

    if (emitting_) {
        const float cycle = std::max(duration, kMinDuration);
        float remaining = dt;
        while (remaining > 0 && emitting_) {
            // Steps are cut at the cycle's end, so a long frame loses no burst: a looping system
            // with duration 1 runs a dt of 2.5 as 1, 1 and 0.5, with two bursts.
            const float step = std::min(remaining, cycle - cycleTime_);
            // The fraction is carried over: at 10 per second, a dt of 0.016 adds 0.16, so the
            // seventh step emits one particle and keeps 0.12.
            emitCarry_ += std::max(rateOverTime, 0.0f) * step;
            const int n = static_cast<int>(emitCarry_);
            emitCarry_ -= static_cast<float>(n);
            for (int i = 0; i < n; ++i) EmitOne();
            cycleTime_ += step;
            remaining -= step;
            // The margin absorbs rounding in the summed steps.
            if (cycleTime_ >= cycle - 1e-6f) {
                if (looping) {
                    cycleTime_ = 0;
                    for (int i = 0; i < burstCount; ++i) EmitOne();
                } else {
                    cycleTime_ = cycle;
                    emitting_ = false;
                }
            }
        }
    }
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::Draw(Renderer& renderer, const Mat4& worldToScreen) {
    if (particles_.empty()) return;
    Transform* t = transform();
    const Mat4 m = simulateInWorldSpace ? worldToScreen : worldToScreen * t->localToWorldMatrix();
    const float pixelsPerUnit = glm::length(Vec3(worldToScreen[0]));
    const float scale = simulateInWorldSpace ? 1.0f : std::abs(t->lossyScale().x);
    Texture* texture = material_ && material_->texture ? material_->texture.get() : DefaultDot();
    const Color tint = material_ ? material_->color : Color::White();
    const BlendMode blend = material_ ? material_->blend : BlendMode::Alpha;
    for (const Particle& p : particles_) {
        const float life = p.age / p.lifetime;
        // Size 0.2 at 100 pixels per unit and scale 1 gives 10; with endSizeScale 0 it is 5 at
        // half life.
        const float half = 0.5f * p.size * (1.0f + (endSizeScale - 1.0f) * life) * pixelsPerUnit * scale;
        const Vec4 c = m * Vec4(p.position, 1.0f);
        Color col{p.color.r * tint.r, p.color.g * tint.g, p.color.b * tint.b, p.color.a * tint.a};
        if (fadeOut) col.a *= 1.0f - life;
        // The corners are offset along the screen axes, so the squares do not turn with the
        // object.
        renderer.DrawQuad(texture, {Vec2{c.x - half, c.y - half}, Vec2{c.x + half, c.y - half},
                                    Vec2{c.x + half, c.y + half}, Vec2{c.x - half, c.y + half}},
                          col, blend);
    }
}

void ParticleSystem::Reflect(FieldVisitor& v) {
    RenderComponent::Reflect(v);
    v("startColor", startColor);
    v("startLifetime", startLifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("gravityModifier", gravityModifier);
    v("duration", duration);
    v("looping", looping);
    v("playOnAwake", playOnAwake);
    v("burstCount", burstCount);
    v("rateOverTime", rateOverTime);
    v("maxParticles", maxParticles);
    v("shapeRadius", shapeRadius);
    v("direction", direction);
    v("spread", spread);
    v("fadeOut", fadeOut);
    v("endSizeScale", endSizeScale);
    v("simulateInWorldSpace", simulateInWorldSpace);
    v("material", material_);
}

} // namespace engine
