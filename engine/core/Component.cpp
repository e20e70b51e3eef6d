/*
 * Derives a component's effective state from its own flag and its owner's, and reports flag
 * changes to the application.
 */
#include "engine/core/Component.h"

#include "engine/core/Application.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"

namespace engine {

Transform* Component::transform() const { return gameObject_ ? &gameObject_->transform() : nullptr; }

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !IsDestroyed();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // On an inactive object only the flag changes, because the component is not in effect there
    // either way.
    if (gameObject_ && gameObject_->activeInHierarchy()) Application::Current().SyncEnabled(*this);
}

void Component::Reflect(FieldVisitor& v) { v("enabled", enabled_); }

} // namespace engine
