#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/Component.h"

namespace engine {

class Collider2D;
struct Collision2D;

// A component with per-frame calls. Start runs once, before the first frame in which the
// behaviour is active and enabled; Update/LateUpdate once per frame, FixedUpdate once per
// physics step (0.02 s), all only while active and enabled.
class Behaviour : public Component {
public:
    bool IsBehaviour() const override { return true; }
    const char* TypeName() const override { return "Behaviour"; }

    // The per-frame calls the application's loops make, in the order of their lists there.
    enum Phase : uint8_t { kFixedUpdate, kUpdate, kLateUpdate, kPhaseCount };

    virtual void Start() {}
    // Reaching one of these means the class has nothing to do in that phase: the loops stop
    // calling it there (most pieces have no Update or LateUpdate at all).
    virtual void Update() { idle_ |= 1u << kUpdate; }
    virtual void FixedUpdate() { idle_ |= 1u << kFixedUpdate; }
    virtual void LateUpdate() { idle_ |= 1u << kLateUpdate; }

    // Contacts of this object's colliders (and of colliders that belong to this object's body).
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}

    bool started() const { return started_; }

private:
    friend class Application;
    bool started_ = false;
    bool startQueued_ = false;
    bool listed_ = false;                     // in the application's live lists
    uint8_t idle_ = 0;                        // phases found to do nothing, a bit each
    std::array<size_t, kPhaseCount> slots_{   // index in each phase's live list
        static_cast<size_t>(-1), static_cast<size_t>(-1), static_cast<size_t>(-1)};
};

} // namespace engine
