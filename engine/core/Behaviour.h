#pragma once
#include <cstddef>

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

    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // Contacts of this object's colliders (and of colliders that belong to this object's body).
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}

    bool started() const { return started_; }

private:
    friend class Application;
    bool started_ = false;
    bool startQueued_ = false;
    size_t slot_ = static_cast<size_t>(-1); // index in the application's list of live behaviours
};

} // namespace engine
