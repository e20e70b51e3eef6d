#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"

namespace engine {

class GameObject;

// State shared by every field read or written while one object tree is built or copied:
// where the data came from (for error messages), the assets it names, and references between
// objects of the tree, which can only be resolved once the whole tree exists.
class SerializeContext {
public:
    using AssetResolver = std::function<std::shared_ptr<Asset>(const std::string& key, const std::type_info&)>;

    explicit SerializeContext(std::string source) : source_(std::move(source)) {}

    const std::string& source() const { return source_; }

    // Errors are collected and logged; a tree with any error is thrown away by its builder.
    void Fail(const std::string& where, const std::string& what);
    bool ok() const { return errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }

    // Assets: looked up in the table first (filled by whoever loaded the template), then
    // through the resolver.
    void SetResolver(AssetResolver resolver) { resolver_ = std::move(resolver); }
    void AddAsset(const std::string& key, std::shared_ptr<Asset> asset) { assets_[key] = std::move(asset); }
    std::shared_ptr<Asset> FindAsset(const std::string& key, const std::type_info& type);

    // Object references, as paths from the root of the tree. Writing a reference to an object
    // outside the tree keeps the reference itself.
    void SetRoot(GameObject* root) { root_ = root; }
    std::string PathOf(const Object* target);
    std::string AddExternal(Ref<Object> target);
    Ref<Object> ResolveObject(const std::string& path, bool& found);
    void Defer(std::function<void()> fix) { deferred_.push_back(std::move(fix)); }
    void RunDeferred();

private:
    std::string source_;
    std::vector<std::string> errors_;
    AssetResolver resolver_;
    std::map<std::string, std::shared_ptr<Asset>> assets_;
    GameObject* root_ = nullptr;
    std::vector<Ref<Object>> externals_;
    std::vector<std::function<void()>> deferred_;
};

} // namespace engine
