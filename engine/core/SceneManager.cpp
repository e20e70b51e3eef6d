/*
 * Forwards scene requests to the current Application and keeps the one installed loader. LoadInto
 * is where a scene's content is actually filled in, through that loader.
 */
#include "engine/core/SceneManager.h"

#include "engine/core/Application.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
SceneManager::Loader& CurrentLoader() {
    static SceneManager::Loader loader;
    return loader;
}
} // namespace

void SceneManager::LoadScene(const std::string& name) { Application::Current().LoadScene(name); }
Scene& SceneManager::GetActiveScene() { return Application::Current().activeScene(); }
void SceneManager::SetLoader(Loader loader) { CurrentLoader() = std::move(loader); }

bool SceneManager::LoadInto(const std::string& name, Scene& into) {
    // Without a loader the load fails with an error and leaves the scene untouched.
    if (!CurrentLoader()) {
        Log::Error("no scene loader is installed; cannot load '" + name + "'");
        return false;
    }
    return CurrentLoader()(name, into);
}

} // namespace engine
