#pragma once
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SerializeContext.h"

namespace engine {

// Scenes are JSON files "<folder>/<name>.json": {"name": …, "objects": [object, …]} with
// objects in the template format. An object with errors is logged and left out; the rest load.
class SceneFile {
public:
    // Makes SceneManager read scenes from this folder.
    static void Install(const std::string& folder, SerializeContext::AssetResolver resolver = nullptr);
    // Builds the scene's objects into `into`; false when the file is missing or not a scene.
    static bool Load(const std::string& path, Scene& into, const SerializeContext::AssetResolver& resolver);
};

} // namespace engine
