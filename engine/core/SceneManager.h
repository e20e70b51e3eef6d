#pragma once
#include <functional>
#include <string>

namespace engine {

class Scene;

// Scenes by name. A load takes effect at the end of the current frame: every object that is not
// persistent is destroyed, then the named scene's objects are created (Awake and OnEnable at
// once, Start before their first frame).
class SceneManager {
public:
    // Fills a fresh scene from its file; returns false (scene stays empty) when it cannot.
    using Loader = std::function<bool(const std::string& name, Scene& into)>;

    static void LoadScene(const std::string& name);
    static Scene& GetActiveScene();
    static void SetLoader(Loader loader);
    static bool LoadInto(const std::string& name, Scene& into);
};

} // namespace engine
