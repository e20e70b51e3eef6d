/*
 * Reads a scene's JSON, builds each entry of its "objects" array as a detached tree and adds the
 * trees that came out without errors to the scene. Every entry has its own context and builder, so
 * a bad one costs only itself.
 */
#include "engine/serialize/SceneFile.h"

#include <fstream>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/serialize/ObjectBuilder.h"

namespace engine {

void SceneFile::Install(const std::string& folder, SerializeContext::AssetResolver resolver) {
    SceneManager::SetLoader([folder, resolver](const std::string& name, Scene& into) {
        return Load(folder + "/" + name + ".json", into, resolver);
    });
}

bool SceneFile::Load(const std::string& path, Scene& into, const SerializeContext::AssetResolver& resolver) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error(path + ": scene file not found");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json data = Json::Parse(text.str(), path);
    if (data.is_discarded() || !data.is_object() || !data.contains("objects") || !data["objects"].is_array()) {
        Log::Error(path + ": not a scene (expected {\"objects\": [...]})");
        return false;
    }
    int index = 0;
    for (const auto& node : data["objects"]) {
        SerializeContext ctx(path);
        ctx.SetResolver(resolver);
        ObjectBuilder builder(ctx);
        // The index advances before the null check, so a label such as "objects[2]/" names the
        // entry's place in the file even after failures.
        auto root = builder.Build(node, "objects[" + std::to_string(index++) + "]/");
        if (!root) continue;
        ctx.SetRoot(root.get());
        ctx.RunDeferred();
        // Asked after the deferred work, so errors reported there also keep the tree out.
        if (!ctx.ok()) continue;
        into.AddRoot(root);
    }
    return true;
}

} // namespace engine
