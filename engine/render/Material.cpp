/*
 * Builds materials from values or from JSON and writes them back as JSON. Parse turns text into
 * JSON and leaves the field checks to FromJson, which fills a fresh material and returns null at
 * the first malformed field, so no half-read material gets out. Textures travel as keys: ToJson
 * writes the key, and the caller's resolver turns it back into a texture.
 */
#include "engine/render/Material.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// These names must match the ones FromJson accepts, or a written material would not read back.
const char* BlendName(BlendMode b) {
    switch (b) {
    case BlendMode::Additive: return "additive";
    case BlendMode::Opaque: return "opaque";
    case BlendMode::Alpha: break;
    }
    return "alpha";
}

} // namespace

// The key comes from the instance id, so a clone does not take over its source's key.
Material::Material() { setKey("material#" + std::to_string(instanceId())); }

std::shared_ptr<Material> Material::Create(const Color& color, std::shared_ptr<Texture> texture, BlendMode blend) {
    auto m = std::make_shared<Material>();
    m->color = color;
    m->texture = std::move(texture);
    m->blend = blend;
    return m;
}

std::shared_ptr<Material> Material::FromJson(const nlohmann::json& data, const std::string& source,
                                             const TextureResolver& resolveTexture) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<Material> {
        Log::Error("material '" + source + "': " + what);
        return nullptr;
    };
    if (!data.is_object()) return fail("not a JSON object");
    // A missing $type is accepted; one that is present must be the string Material.
    if (auto t = data.find("$type"); t != data.end() && !(t->is_string() && *t == "Material"))
        return fail("\"$type\" is " + t->dump() + ", not \"Material\"");
    auto m = std::make_shared<Material>();
    m->setName(source);
    if (auto c = data.find("color"); c != data.end()) {
        if (!c->is_array() || c->size() < 3 || c->size() > 4) return fail("\"color\" is not [r, g, b(, a)]");
        for (auto& x : *c)
            if (!Json::ToFloat(x)) return fail("\"color\" is not [r, g, b(, a)]");
        m->color = c->get<Color>();
    }
    if (auto b = data.find("blend"); b != data.end()) {
        if (!b->is_string()) return fail("\"blend\" is not a string");
        const std::string name = b->get<std::string>();
        if (name == "alpha") m->blend = BlendMode::Alpha;
        else if (name == "additive") m->blend = BlendMode::Additive;
        else if (name == "opaque") m->blend = BlendMode::Opaque;
        else return fail("unknown \"blend\" '" + name + "'");
    }
    if (auto t = data.find("texture"); t != data.end() && !t->is_null()) {
        if (!t->is_string()) return fail("\"texture\" is not a key string");
        const std::string key = t->get<std::string>();
        // Without a resolver the texture stays null, so a given key is reported as not found and
        // the material is still returned.
        if (resolveTexture) m->texture = resolveTexture(key);
        if (!m->texture) Log::Error("material '" + source + "': texture '" + key + "' not found; drawn untextured");
    }
    return m;
}

std::shared_ptr<Material> Material::Parse(const std::string& text, const std::string& source,
                                          const TextureResolver& resolveTexture) {
    nlohmann::json j = Json::Parse(text, "material '" + source + "'");
    // A discarded value is how nlohmann::json marks text that failed to parse without throwing.
    if (j.is_discarded()) return nullptr;
    return FromJson(j, source, resolveTexture);
}

nlohmann::json Material::ToJson() const {
    nlohmann::json j{{"$type", "Material"}, {"color", color}, {"blend", BlendName(blend)}};
    if (texture) j["texture"] = texture->key();
    return j;
}

// The texture is shared with the copy, not duplicated.
std::shared_ptr<Material> Material::Clone() const {
    auto m = Create(color, texture, blend);
    m->setName(name());
    return m;
}

} // namespace engine
