/*
 * Maintains a scene's ordered root list, and attaches new roots to the scene before their active
 * state is refreshed.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Application.h"

namespace engine {

void Scene::AddRoot(const std::shared_ptr<GameObject>& object) {
    roots_.push_back(object);
    object->parent_ = nullptr;
    object->SetSceneRecursive(this);
    object->transform().InvalidateWorld();
    // Comes last so that the refresh sees the object with its scene set and no parent.
    Application::Current().RefreshActive(*object);
}

std::shared_ptr<GameObject> Scene::RemoveRoot(GameObject* object) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == object; });
    if (it == roots_.end()) return nullptr;
    // This copy keeps the object alive when erase drops the list's reference.
    auto keep = *it;
    roots_.erase(it);
    return keep;
}

int Scene::IndexOf(const GameObject* object) const {
    for (size_t i = 0; i < roots_.size(); ++i)
        if (roots_[i].get() == object) return static_cast<int>(i);
    return -1;
}

void Scene::MoveRoot(GameObject* object, int index) {
    auto keep = RemoveRoot(object);
    if (!keep) return;
    // The index counts positions after removal: moving A in [A, B, C] to 5 clamps to 2 and gives
    // [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(roots_.size()));
    roots_.insert(roots_.begin() + index, keep);
}

} // namespace engine
