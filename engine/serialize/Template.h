#pragma once
#include <map>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/SerializeContext.h"

namespace engine {

// An object template ("prefab"): the JSON of one object tree
// {"name", "tag", "active", "transform"|"rect", "components": [{"type", …fields}], "children": [...]}
// and the assets it names, resolved by whoever loaded it. Instantiate builds live copies.
class Template : public Asset {
public:
    BP_TYPE_NAME("Template")

    // Null (and a logged error naming `source`) when the text is not JSON or not an object.
    static std::shared_ptr<Template> Parse(const std::string& text, const std::string& source);
    static std::shared_ptr<Template> FromJson(nlohmann::json data, const std::string& source);

    const nlohmann::json& data() const { return data_; }
    const std::string& source() const { return source_; }

    // Assets the template names, resolved in advance; anything else goes to the resolver.
    void AddAsset(const std::string& key, std::shared_ptr<Asset> asset) { assets_[key] = std::move(asset); }
    const std::map<std::string, std::shared_ptr<Asset>>& assets() const { return assets_; }
    void SetResolver(SerializeContext::AssetResolver resolver) { resolver_ = std::move(resolver); }
    const SerializeContext::AssetResolver& resolver() const { return resolver_; }

private:
    nlohmann::json data_;
    std::string source_;
    std::map<std::string, std::shared_ptr<Asset>> assets_;
    SerializeContext::AssetResolver resolver_;
};

} // namespace engine
