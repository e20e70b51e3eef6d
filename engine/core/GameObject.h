#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class Scene;

// A scene object: a name, a tag, an active flag, a transform, components and ordered children,
// which it owns. An object is "live" once it is in a scene; only live, active objects get
// lifecycle calls, physics and drawing.
class GameObject : public Object {
public:
    BP_TYPE_NAME("GameObject")

    // A live object at the root of the active scene, or under `parent`.
    static Ref<GameObject> Create(const std::string& name, Transform* parent = nullptr);
    // An object in no scene, for builders that assemble a tree before it goes live; the
    // transform may be a subclass (a RectTransform).
    static std::shared_ptr<GameObject> CreateDetached(const std::string& name,
                                                      std::shared_ptr<Transform> transform = nullptr);
    ~GameObject() override;

    Transform& transform() const { return *transform_; }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    // Builders only: the active flag of an object that is not live yet.
    void SetActiveDetached(bool active) { activeSelf_ = active; }

    GameObject* parent() const { return parent_; }
    const std::vector<std::shared_ptr<GameObject>>& children() const { return children_; }
    void SetParent(GameObject* parent, bool worldPositionStays = true);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    Scene* scene() const { return scene_; }
    bool isLive() const { return scene_ != nullptr; }
    GameObject* root();

    // Below this object by relative path "a/b/c" (inactive objects included); nullptr if none.
    GameObject* Find(const std::string& path) const;
    // From a root of any loaded scene, by full path "Canvas/ui"; nullptr if none.
    static GameObject* FindByPath(const std::string& path);
    // The first active object with this name in the loaded scenes; nullptr if none.
    static GameObject* FindActiveByName(const std::string& name);
    static GameObject* FindWithTag(const std::string& tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

    template <class T>
    Ref<T> AddComponent() {
        auto c = std::make_shared<T>();
        AddComponentInstance(c);
        return Ref<T>(c);
    }
    // Adds an existing, unowned component (from the registry). Returns false if it has an owner.
    bool AddComponentInstance(const std::shared_ptr<Component>& component);

    // The first component of type T (or a subclass); empty if none.
    template <class T>
    Ref<T> GetComponent() const {
        // Cast the raw pointer; only a match pays for a reference count.
        for (auto& c : components_)
            if (T* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return Ref<T>(std::shared_ptr<T>(c, t));
        return {};
    }
    // The first component of type T (or a subclass) that `accept` takes; empty if none.
    template <class T, class Accept>
    Ref<T> GetComponentWhere(Accept accept) const {
        for (auto& c : components_)
            if (T* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed() && accept(*t))
                return Ref<T>(std::shared_ptr<T>(c, t));
        return {};
    }
    template <class T>
    std::vector<Ref<T>> GetComponents() const {
        std::vector<Ref<T>> out;
        for (auto& c : components_)
            if (T* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.emplace_back(std::shared_ptr<T>(c, t));
        return out;
    }
    // This object first, then its descendants depth-first; inactive ones only when asked.
    template <class T>
    Ref<T> GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && isLive()) return {};
        if (auto c = GetComponent<T>()) return c;
        for (auto& child : children_)
            if (auto c = child->GetComponentInChildren<T>(includeInactive)) return c;
        return {};
    }
    template <class T>
    std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<Ref<T>> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    Ref<T> GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->parent_)
            if (auto c = g->GetComponent<T>()) return c;
        return {};
    }
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

private:
    friend class Application;
    friend class Scene;
    GameObject() = default;

    template <class T>
    void CollectInChildren(std::vector<Ref<T>>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_ && isLive()) return;
        for (auto& c : GetComponents<T>()) out.push_back(c);
        for (auto& child : children_) child->CollectInChildren<T>(out, includeInactive);
    }
    void SetSceneRecursive(Scene* scene);
    std::shared_ptr<GameObject> DetachFromOwner();
    void RemoveComponent(Component* c);

    std::shared_ptr<Transform> transform_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::shared_ptr<GameObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
};

} // namespace engine
