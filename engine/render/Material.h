#pragma once
#include <functional>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"
#include "engine/core/Math.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/Texture.h"

namespace engine {

// How a mesh, a line or particles are coloured: a colour (multiplying the vertex colours), an
// optional texture and a blend mode.
class Material : public Asset {
public:
    BP_TYPE_NAME("Material")

    using TextureResolver = std::function<std::shared_ptr<Texture>(const std::string& key)>;

    Material();
    static std::shared_ptr<Material> Create(const Color& color = Color::White(),
                                            std::shared_ptr<Texture> texture = nullptr,
                                            BlendMode blend = BlendMode::Alpha);
    // {"$type":"Material","color":[r,g,b,a],"texture":"key","blend":"alpha"|"additive"|"opaque"};
    // every field is optional. The texture key goes to `resolveTexture`. Null, with a logged
    // error naming `source`, when the JSON is not a material or a field is malformed; a texture
    // that cannot be found is logged and left out.
    static std::shared_ptr<Material> FromJson(const nlohmann::json& data, const std::string& source,
                                              const TextureResolver& resolveTexture = nullptr);
    static std::shared_ptr<Material> Parse(const std::string& text, const std::string& source,
                                           const TextureResolver& resolveTexture = nullptr);
    nlohmann::json ToJson() const;

    // A new material with the same values (and texture), for per-renderer changes.
    std::shared_ptr<Material> Clone() const;

    Color color = Color::White();
    std::shared_ptr<Texture> texture;
    BlendMode blend = BlendMode::Alpha;
};

} // namespace engine
