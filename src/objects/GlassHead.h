#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class Spring;

// On a spring's glass latch: a collision that begins faster than Spring::kGlassBreakSpeed
// (exactly that speed is not enough) shatters the latch and fires the spring.
class GlassHead : public engine::Behaviour {
public:
    BP_TYPE_NAME("GlassHead")

    engine::Ref<Spring> mgr;

    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
};
