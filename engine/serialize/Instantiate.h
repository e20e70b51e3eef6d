#pragma once
#include "engine/core/GameObject.h"
#include "engine/serialize/Template.h"

namespace engine {

// A live copy of a template under `parent` (local values kept) or at the root of the active
// scene. Every serialized field of every component is set before Awake runs. Returns an empty
// Ref, creating nothing, when the template has any error (each is logged with file and field).
Ref<GameObject> Instantiate(const Template& source, Transform* parent = nullptr);
// A deep copy of a live object tree; references inside the tree point into the copy.
Ref<GameObject> Instantiate(GameObject& original, Transform* parent = nullptr);

// The detached tree of a template, for builders that add it to a scene themselves.
std::shared_ptr<GameObject> BuildFromTemplate(const Template& source);

} // namespace engine
