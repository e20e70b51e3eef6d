/*
 * Turns object references into path strings and back while a tree is built or copied, and finds
 * the assets it names. Targets inside the tree become index paths; others are kept in externals_
 * and named by position, so such a string has meaning only within the same context. Fixes that
 * need the finished tree wait until RunDeferred.
 */
#include "engine/core/SerializeContext.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {

void SerializeContext::Fail(const std::string& where, const std::string& what) {
    std::string msg = source_ + ": " + where + ": " + what;
    Log::Error(msg);
    errors_.push_back(std::move(msg));
}

std::shared_ptr<Asset> SerializeContext::FindAsset(const std::string& key, const std::type_info& type) {
    if (auto it = assets_.find(key); it != assets_.end()) return it->second;
    if (!resolver_) return nullptr;
    auto asset = resolver_(key, type);
    // Only successes are stored, so a missing asset is asked for again next time.
    if (asset) assets_[key] = asset;
    return asset;
}

namespace {
// "@2/0" names children by index, which stays exact when names repeat.
bool IndexPath(const GameObject* root, const GameObject* target, std::string& out) {
    std::vector<int> steps;
    for (const GameObject* g = target; g != root; g = g->parent()) {
        // Running out of parents before meeting root means the target lies outside the tree.
        if (!g) return false;
        steps.push_back(g->siblingIndex());
    }
    out = "@";
    // Steps were gathered from target up to root, so they are written in reverse. The root itself
    // yields just "@".
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (out.size() > 1) out += "/";
        out += std::to_string(*it);
    }
    return true;
}
} // namespace

std::string SerializeContext::PathOf(const Object* target) {
    const GameObject* go = dynamic_cast<const GameObject*>(target);
    if (!go)
        if (auto* c = dynamic_cast<const Component*>(target)) go = c->gameObject();
    // A component is written as the path of its game object. A null target, or a context without a
    // root, ends up as an external.
    std::string path;
    if (root_ && go && IndexPath(root_, go, path)) return path;
    return AddExternal(RefTo(const_cast<Object*>(target)));
}

std::string SerializeContext::AddExternal(Ref<Object> target) {
    externals_.push_back(std::move(target));
    return "$ext:" + std::to_string(externals_.size() - 1);
}

Ref<Object> SerializeContext::ResolveObject(const std::string& path, bool& found) {
    found = false;
    if (path.rfind("$ext:", 0) == 0) {
        size_t i = std::stoul(path.substr(5));
        if (i >= externals_.size()) return {};
        // Tells a known reference from a bad path: found is true even if the external object has
        // since been destroyed.
        found = true;
        return externals_[i];
    }
    if (!root_) return {};
    GameObject* cur = root_;
    if (!path.empty() && path[0] == '@') {
        size_t pos = 1;
        // For "@2/0" the first pass takes child 2 and moves pos to 3, the second takes child 0 and
        // ends. An index out of range makes cur null, which leaves found false.
        while (cur && pos < path.size()) {
            size_t slash = path.find('/', pos);
            int idx = std::atoi(path.substr(pos, slash - pos).c_str());
            const auto& kids = cur->children();
            cur = idx >= 0 && idx < static_cast<int>(kids.size()) ? kids[idx].get() : nullptr;
            pos = slash == std::string::npos ? path.size() : slash + 1;
        }
    } else if (!path.empty() && path != ".") {
        cur = root_->Find(path);
    }
    if (!cur) return {};
    found = true;
    return RefTo<Object>(cur);
}

void SerializeContext::RunDeferred() {
    // The list is moved out first, so a fix that calls Defer queues for the next run instead of
    // growing the vector being iterated.
    auto fixes = std::move(deferred_);
    deferred_.clear();
    for (auto& f : fixes) f();
}

} // namespace engine
