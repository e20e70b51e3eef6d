#pragma once
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Transform;
class FieldVisitor;

// A part of a scene object. The lifecycle calls come from the engine: Awake once when the object
// first becomes active (or at once when added to an active object), OnEnable/OnDisable as the
// component and its object switch on and off, OnDestroy once when it is destroyed.
class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    const char* TypeName() const override { return "Component"; }

    // The serialized fields, read from templates and copied by Instantiate. Subclasses call
    // their base's Reflect first.
    virtual void Reflect(FieldVisitor& v);

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Behaviours return true; they get the per-frame calls.
    virtual bool IsBehaviour() const { return false; }

private:
    friend class GameObject;
    friend class Application;
    GameObject* gameObject_ = nullptr; // the owner; always outlives the component
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableCalled_ = false; // OnEnable was called and OnDisable not yet
};

} // namespace engine
