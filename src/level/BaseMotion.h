#pragma once
#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"

class BaseObject;

// Base of the motion components a level object may carry: Mover, Rotater and Animer. The level
// object base knows them only by their type names ("Mover", "Rotater", "Animer") and through
// the hooks below, so they can live in the objects' own module.
//
// Each motion class registers its static operations once (BaseMotion::Register<Mover>() in the
// objects' registration function):
//   static void Load(BaseObject& obj);                          // from the parameters, in onLoadData
//   static void Save(BaseObject& obj);                          // into the parameters, in onMakeData
//   static void AttachObj(BaseObject& obj, engine::Transform* tsParent); // optional, in DoLoadEnd
// The base calls Load and Save in the order Mover, Rotater, Animer and AttachObj in the order
// Rotater, Mover. A motion that is not registered is skipped.
class BaseMotion : public engine::Behaviour {
public:
    const char* TypeName() const override { return "BaseMotion"; }

    // Its per-frame step is Update(); the editing preview calls Update() directly.

    // Mover: carry the linked objects by a world displacement; birth point of the links.
    virtual void MoveLinkObjs(const engine::Vec3& /*vecDir*/) {}
    virtual void ResetPirthPoint() {}
    virtual void MoveToBirthPoint() {}
    // Animer: the object was tapped.
    virtual void onTouch() {}

    struct Hooks {
        std::function<void(BaseObject&)> Load;
        std::function<void(BaseObject&)> Save;
        std::function<void(BaseObject&, engine::Transform*)> AttachObj;
    };
    static void Register(const std::string& szName, Hooks hooks);
    template <class T> static void Register() {
        Hooks h;
        h.Load = [](BaseObject& o) { T::Load(o); };
        h.Save = [](BaseObject& o) { T::Save(o); };
        if constexpr (requires(BaseObject & o, engine::Transform * t) { T::AttachObj(o, t); })
            h.AttachObj = [](BaseObject& o, engine::Transform* t) { T::AttachObj(o, t); };
        Register(T::kTypeName, std::move(h));
    }
    // Null when nothing is registered under the name.
    static const Hooks* Find(const std::string& szName);
    static void RunLoad(const std::string& szName, BaseObject& obj);
    static void RunSave(const std::string& szName, BaseObject& obj);
    static void RunAttach(const std::string& szName, BaseObject& obj, engine::Transform* tsParent);

    // The motion component of that type name on the object; null when it has none.
    static BaseMotion* Of(const BaseObject& obj, const std::string& szName);
};
