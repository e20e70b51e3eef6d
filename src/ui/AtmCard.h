#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

// One card of the achievements strip: its inner child "card" shrinks and slides towards the
// centre with the card's distance from the middle of the scroll view's viewport (its
// grand-parent), so the middle card stands out. Distances are in world units of a camera canvas
// (100 reference pixels a unit); under an overlay canvas they are converted to the same units.
class AtmCard : public engine::Behaviour {
public:
    BP_TYPE_NAME("AtmCard")

    // Finds "card" and applies the effect; cards out of reach get the smallest look at once.
    void initMove();
    // Applies the effect to a card within reach; one out of reach keeps its look.
    void ProcMove();

    engine::Vec3 _parentPos{0, 0, 0};
    engine::Vec3 _posDist{0, 0, 0};
    engine::Ref<engine::Transform> _tsCard;
    float _fWidth = 4.1f;
    float _fPosMove = 70;

    void Start() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    // Updates _posDist and answers its length; false without an inner card.
    bool Measure(float& d);
    void Apply(float d);
};
