#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class Spring;

// On a spring's head: pieces whose colliders enter the head's trigger are listed by the spring
// as the ones its release pushes, and unlisted when they leave.
class SpringHead : public engine::Behaviour {
public:
    BP_TYPE_NAME("SpringHead")

    engine::Ref<Spring> mgr;

    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;
};
