#pragma once
#include "engine/core/Component.h"

namespace engine {

class GameObject;

// Settings for a whole UI subtree: alpha (0–1) multiplies the opacity of everything below it
// (nested groups multiply, unless ignoreParentGroups); interactable false turns every button
// below it off; blocksRaycasts false lets the pointer pass through the subtree.
class CanvasGroup : public Component {
public:
    BP_TYPE_NAME("CanvasGroup")

    float alpha() const { return alpha_; }
    // Clamped to 0–1; NaN is logged and ignored.
    void setAlpha(float a);
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // The opacity the groups at and above this object give it (1 without groups).
    static float AlphaAt(const GameObject* object);
    // False when an enabled group at or above the object is not interactable.
    static bool InteractableAt(const GameObject* object);

    void Reflect(FieldVisitor& v) override;

private:
    float alpha_ = 1.0f;
};

} // namespace engine
