#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"

namespace engine {

// A loaded scene: its root objects, which it owns, in order.
class Scene {
public:
    explicit Scene(std::string name, bool persistent = false)
        : name_(std::move(name)), persistent_(persistent) {}

    const std::string& name() const { return name_; }
    bool persistent() const { return persistent_; }
    const std::vector<std::shared_ptr<GameObject>>& roots() const { return roots_; }

    // Puts a detached object at the end of the roots and makes it live.
    void AddRoot(const std::shared_ptr<GameObject>& object);
    // Takes a root out; returns it (null if it was not a root here).
    std::shared_ptr<GameObject> RemoveRoot(GameObject* object);
    int IndexOf(const GameObject* object) const;
    void MoveRoot(GameObject* object, int index);

private:
    std::string name_;
    bool persistent_;
    std::vector<std::shared_ptr<GameObject>> roots_;
};

} // namespace engine
