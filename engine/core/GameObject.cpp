/*
 * Builds scene objects, moves them between owners and finds them by path, name or tag. An object
 * is held by its parent's child list or, as a root, by its scene, while the parent and scene
 * pointers are plain back links kept in step with that. Changes to the active flag or the place in
 * the tree end in the application's RefreshActive, which a detached object skips until it joins a
 * scene. Searches walk the loaded scenes in order and pass over destroyed objects.
 */
#include "engine/core/GameObject.h"

#include <algorithm>
#include <functional>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

std::shared_ptr<GameObject> GameObject::CreateDetached(const std::string& name,
                                                       std::shared_ptr<Transform> transform) {
    auto go = std::shared_ptr<GameObject>(new GameObject());
    go->setName(name);
    go->transform_ = transform ? std::move(transform) : std::make_shared<Transform>();
    go->transform_->gameObject_ = go.get();
    // The transform is also the first entry in the component list, so GetComponent finds it like
    // any other component.
    go->components_.push_back(go->transform_);
    return go;
}

Ref<GameObject> GameObject::Create(const std::string& name, Transform* parent) {
    auto go = CreateDetached(name);
    // The new object has no world placement worth keeping, so its local values simply apply under
    // the parent.
    if (parent) go->SetParent(parent->gameObject(), false);
    else Application::Current().activeScene().AddRoot(go);
    return Ref<GameObject>(go);
}

GameObject::~GameObject() = default;

GameObject* GameObject::root() {
    GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g;
}

bool GameObject::AddComponentInstance(const std::shared_ptr<Component>& component) {
    // A component has one owner for good: a second add, even to the same object, is refused.
    if (!component || component->gameObject_) return false;
    component->gameObject_ = this;
    components_.push_back(component);
    if (activeInHierarchy_) Application::Current().ActivateComponent(*component);
    return true;
}

void GameObject::RemoveComponent(Component* c) {
    auto it = std::find_if(components_.begin(), components_.end(), [&](auto& p) { return p.get() == c; });
    if (it != components_.end()) components_.erase(it);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // On an object in no scene only the flag is stored.
    if (isLive()) Application::Current().RefreshActive(*this);
}

void GameObject::SetSceneRecursive(Scene* scene) {
    scene_ = scene;
    for (auto& c : children_) c->SetSceneRecursive(scene);
}

// Takes the object out of its parent's or scene's list and hands back a shared pointer. The copy
// made before the erase keeps the object alive while no list holds it. On the parent path scene_
// stays set, and SetParent relies on that to pick the scene for a new root.
std::shared_ptr<GameObject> GameObject::DetachFromOwner() {
    if (parent_) {
        auto& sibs = parent_->children_;
        auto it = std::find_if(sibs.begin(), sibs.end(), [&](auto& p) { return p.get() == this; });
        if (it == sibs.end()) return nullptr;
        auto keep = *it;
        sibs.erase(it);
        parent_ = nullptr;
        return keep;
    }
    if (scene_) return scene_->RemoveRoot(this);
    return std::static_pointer_cast<GameObject>(shared_from_this());
}

void GameObject::SetParent(GameObject* newParent, bool worldPositionStays) {
    // A null parent on an object that is in no scene is not a no-op: it goes on to become a root
    // of the active scene.
    if (newParent == parent_ && (newParent || scene_)) return;
    // The walk starts at the new parent itself, so making an object its own child is refused too.
    // A cycle would make every walk up the parents endless.
    for (GameObject* g = newParent; g; g = g->parent_)
        if (g == this) {
            Log::Error("SetParent: '" + name() + "' cannot become a child of its own descendant");
            return;
        }
    // World values depend on the current parent chain, so they must be read before the object is
    // detached.
    Vec3 worldPos = transform_->position();
    Quat worldRot = transform_->rotation();
    Vec3 worldScale = transform_->lossyScale();

    auto keep = DetachFromOwner();
    if (!keep) return;
    if (newParent) {
        newParent->children_.push_back(keep);
        parent_ = newParent;
        SetSceneRecursive(newParent->scene_);
    } else {
        Scene* target = scene_ ? scene_ : &Application::Current().activeScene();
        target->AddRoot(keep); // refreshes activity itself
    }
    // The local values are unchanged but the parent is not, so cached world values no longer hold.
    transform_->InvalidateWorld();
    if (worldPositionStays) {
        transform_->setPosition(worldPos);
        transform_->setRotation(worldRot);
        Vec3 parentScale = parent_ ? parent_->transform().lossyScale() : Vec3(1.0f);
        // Local scale is the wanted world scale over the parent's: world 2 under a parent of 4
        // gives 0.5. A parent scale of 0 cannot be divided out, so the world value is used as it
        // is.
        auto safeDiv = [](float a, float b) { return b == 0.0f ? a : a / b; };
        transform_->setLocalScale({safeDiv(worldScale.x, parentScale.x), safeDiv(worldScale.y, parentScale.y),
                                   safeDiv(worldScale.z, parentScale.z)});
    }
    Application::Current().RefreshActive(*this);
}

int GameObject::siblingIndex() const {
    if (!parent_) return scene_ ? scene_->IndexOf(this) : 0;
    const auto& sibs = parent_->children_;
    for (size_t i = 0; i < sibs.size(); ++i)
        if (sibs[i].get() == this) return static_cast<int>(i);
    return -1;
}

void GameObject::setSiblingIndex(int index) {
    if (!parent_) {
        if (scene_) scene_->MoveRoot(this, index);
        return;
    }
    auto& sibs = parent_->children_;
    auto it = std::find_if(sibs.begin(), sibs.end(), [&](auto& p) { return p.get() == this; });
    if (it == sibs.end()) return;
    auto keep = *it;
    sibs.erase(it);
    // The range is taken after the removal, so the index means the final position. With three
    // siblings two remain, and an index of 5 becomes 2, the end.
    index = std::clamp(index, 0, static_cast<int>(sibs.size()));
    sibs.insert(sibs.begin() + index, keep);
}

// Takes one path part per pass and steps to the first child of that name, without going back to
// try a later child with the same name. Empty parts are skipped, so "a//b" equals "a/b". A path
// with no names ends where it began, which counts as not found.
GameObject* GameObject::Find(const std::string& path) const {
    const GameObject* cur = this;
    size_t start = 0;
    while (cur) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            auto it = std::find_if(cur->children_.begin(), cur->children_.end(),
                                   [&](auto& c) { return c->name() == part && !c->IsDestroyed(); });
            cur = it == cur->children_.end() ? nullptr : it->get();
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return cur == this ? nullptr : const_cast<GameObject*>(cur);
}

GameObject* GameObject::FindByPath(const std::string& path) {
    std::string trimmed = path;
    while (!trimmed.empty() && trimmed.front() == '/') trimmed.erase(0, 1);
    size_t slash = trimmed.find('/');
    std::string rootName = trimmed.substr(0, slash);
    for (Scene* scene : Application::Current().loadedScenes())
        for (auto& r : scene->roots()) {
            if (r->name() != rootName || r->IsDestroyed()) continue;
            if (slash == std::string::npos) return r.get();
            // Roots may share a name, so a failed search below one goes on to the next.
            if (GameObject* found = r->Find(trimmed.substr(slash + 1))) return found;
        }
    return nullptr;
}

namespace {
// Visits active objects depth-first, parents before children, until the visitor returns true. An
// inactive or destroyed object ends the walk of its whole subtree, but its siblings are still
// visited.
void VisitActive(const std::function<bool(GameObject&)>& visit) {
    std::function<bool(GameObject&)> walk = [&](GameObject& g) {
        if (!g.activeInHierarchy() || g.IsDestroyed()) return false;
        if (visit(g)) return true;
        for (auto& c : g.children())
            if (walk(*c)) return true;
        return false;
    };
    for (Scene* scene : Application::Current().loadedScenes())
        for (auto& r : scene->roots())
            if (walk(*r)) return;
}
} // namespace

GameObject* GameObject::FindActiveByName(const std::string& name) {
    GameObject* found = nullptr;
    // The comma expression stores the match and yields true, which stops the walk at the first
    // hit.
    VisitActive([&](GameObject& g) { return g.name() == name ? (found = &g, true) : false; });
    return found;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
    GameObject* found = nullptr;
    VisitActive([&](GameObject& g) { return g.tag() == tag ? (found = &g, true) : false; });
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
    std::vector<GameObject*> out;
    VisitActive([&](GameObject& g) {
        if (g.tag() == tag) out.push_back(&g);
        // Returning false keeps the walk going, so every match is collected.
        return false;
    });
    return out;
}

} // namespace engine
