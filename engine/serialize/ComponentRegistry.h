#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

// Component types by their registered name, so templates and scenes can create them.
// Every module registers its types in one function (e.g. RegisterPhysicsComponents()) that the
// program and the tests call at start-up; registering a name twice keeps the first.
class ComponentRegistry {
public:
    using Factory = std::function<std::shared_ptr<Component>()>;

    template <class T>
    static void Register() {
        Add(T::kTypeName, [] { return std::make_shared<T>(); }, std::is_base_of_v<Transform, T>);
    }
    static void Add(const std::string& name, Factory factory, bool isTransform = false);

    // A new component of that type; null when the name is unknown.
    static std::shared_ptr<Component> Create(const std::string& name);
    static bool Has(const std::string& name);
    static bool IsTransform(const std::string& name);
    static std::vector<std::string> Names();
};

} // namespace engine
