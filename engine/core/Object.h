#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// Base of everything the engine owns: scene objects, components and assets. Owned through
// std::shared_ptr; everyone else holds a Ref, which tests false once the object is destroyed.
class Object : public std::enable_shared_from_this<Object> {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    uint64_t instanceId() const { return instanceId_; }

    // True once the engine has destroyed the object (not merely marked it for the end of frame).
    bool IsDestroyed() const { return destroyed_; }

    // The registered type name, as written in templates and registries.
    virtual const char* TypeName() const { return "Object"; }

protected:
    friend class Application;
    friend class GameObject;
    void MarkDestroyed() { destroyed_ = true; }

private:
    std::string name_;
    uint64_t instanceId_;
    bool destroyed_ = false;
};

// Declares a class's registered type name. Put it in the public part of every concrete class
// that templates, registries or singletons name.
#define BP_TYPE_NAME(NameText)                                                                     \
    static constexpr const char* kTypeName = NameText;                                             \
    const char* TypeName() const override { return kTypeName; }

} // namespace engine
