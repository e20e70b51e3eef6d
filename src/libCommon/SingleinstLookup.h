#pragma once
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Ref.h"

namespace libCommon {

// The accessor behind MySingleinst and MySingleinstNoDontDestry: the instance in `slot` while it
// lives, else the T on the first active object named T::kTypeName, else a new object of that
// name with a new T (marked to survive scene loads when `persistent`).
template <class T> class SingleinstLookup {
public:
    // nullptr only when no Application runs (logged).
    static T* Get(engine::Ref<T>& slot, bool persistent) {
        static_assert(
            requires { T::kTypeName; },
            "a singleton class names its object with BP_TYPE_NAME(\"namespace.Class\")");
        if (T* live = slot.Get()) return live;
        const std::string name = T::kTypeName;
        if (!engine::Application::HasCurrent()) {
            engine::Log::Error("no running application for singleton " + name + " by Instance");
            return nullptr;
        }
        if (engine::GameObject* found = engine::GameObject::FindActiveByName(name)) {
            slot = found->GetComponent<T>();
            if (T* live = slot.Get()) return live;
        }
        // The slot is filled before the object goes live, so T's Awake and OnEnable, which run
        // then, already get this instance from the accessor.
        std::shared_ptr<engine::GameObject> go = engine::GameObject::CreateDetached(name);
        slot = go->AddComponent<T>();
        engine::Application& app = engine::Application::Current();
        (persistent ? app.persistentScene() : app.activeScene()).AddRoot(go);
        return slot.Get();
    }
};

} // namespace libCommon
