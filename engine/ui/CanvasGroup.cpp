/*
 * Answers what opacity and interactability canvas groups give an object by walking from it up
 * through its parents, skipping disabled and destroyed groups. Nothing is cached, so a change to a
 * group shows in the next query.
 */
#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/ComponentCast.h"

namespace engine {

void CanvasGroup::setAlpha(float a) {
    if (std::isnan(a)) {
        Log::Error("CanvasGroup: alpha NaN ignored");
        return;
    }
    alpha_ = std::clamp(a, 0.0f, 1.0f);
}

float CanvasGroup::AlphaAt(const GameObject* object) {
    float alpha = 1.0f;
    for (const GameObject* g = object; g; g = g->parent()) {
        bool stop = false;
        for (auto& comp : g->components()) {
            auto* c = ComponentCast::To<CanvasGroup>(comp.get());
            if (!c || !c->enabled() || c->IsDestroyed()) continue;
            alpha *= c->alpha_;
            // The flag ends the walk only after the object's remaining components have been seen.
            // Groups of 0.5 on the object and its parent give 0.25; with the flag set on the
            // object's group the result is 0.5.
            stop = stop || c->ignoreParentGroups;
        }
        if (stop) break;
    }
    return alpha;
}

bool CanvasGroup::InteractableAt(const GameObject* object) {
    for (const GameObject* g = object; g; g = g->parent()) {
        bool stop = false;
        for (auto& comp : g->components()) {
            auto* c = ComponentCast::To<CanvasGroup>(comp.get());
            if (!c || !c->enabled() || c->IsDestroyed()) continue;
            // Checked before ignoreParentGroups: that flag shields from groups above, not from the
            // group's own setting.
            if (!c->interactable) return false;
            stop = stop || c->ignoreParentGroups;
        }
        if (stop) break;
    }
    return true;
}

void CanvasGroup::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    float a = alpha_;
    v("alpha", a);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
    v("ignoreParentGroups", ignoreParentGroups);
    if (v.reading()) setAlpha(a);
}

} // namespace engine
