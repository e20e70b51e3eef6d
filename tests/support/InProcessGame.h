#pragma once
// The whole game in this process: frames run by the test, which reads the event log as it grows
// and answers with input, as a player would. `Game` opens the session on a real game server itself
// and loads the home scene; other starts derive from InProcessRun the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/SceneFile.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UIGraph.h"
#include "src/main/GameComponents.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResManager.h"

namespace playtest {

namespace fs = std::filesystem;

// An object below `root` by name, depth first; null when there is none.
inline engine::GameObject* FindNamed(engine::GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->name() == name) return root;
    for (auto& child : root->children())
        if (engine::GameObject* found = FindNamed(child.get(), name)) return found;
    return nullptr;
}

// The centre of an object's graphic on the screen (reference pixels), where the pointer finds it;
// none when it is not laid out.
inline std::optional<engine::Vec2> ScreenPointOf(const engine::GameObject* object) {
    engine::UIGraph::Shared().Rebuild();
    for (const engine::UIElement& e : engine::UIGraph::Shared().elements())
        if (e.ref && e.graphic->gameObject() == object)
            return engine::Vec2(e.bounds.x + e.bounds.w * 0.5f, e.bounds.y + e.bounds.h * 0.5f);
    return std::nullopt;
}

// One run of the game in this process on the data folder and event log given, from the
// construction to the end of the object's life.
class InProcessRun {
public:
    InProcessRun(const fs::path& dataDir, const fs::path& events, engine::RenderSystem::Mode mode)
        : events_(events) {
        engine::Paths::SetDataFolder(dataDir.string());
        engine::Paths::SetPackagedFolder(std::string(BP_BUILD_DIR) + "/StreamingAssets");
        engine::Paths::SetResourcesFolder(std::string(BP_BUILD_DIR) + "/Resources");
        engine::Prefs::SetFolder(dataDir.string());
        RegisterGameComponents();
        engine::SceneFile::Install(std::string(BP_BUILD_DIR) + "/Resources/scenes");
        EXPECT_TRUE(engine::EventLog::Open(events.string()));
        engine::RuntimeOptions o;
        o.mode = mode;
        runtime_ = std::make_unique<engine::Runtime>(o);
    }
    virtual ~InProcessRun() {
        runtime_.reset();
        engine::EventLog::Close();
        engine::Paths::Reset();
    }
    InProcessRun(const InProcessRun&) = delete;
    InProcessRun& operator=(const InProcessRun&) = delete;

    engine::Runtime& runtime() { return *runtime_; }
    void Frame() {
        if (beforeFrame_) beforeFrame_();
        runtime_->app().Frame();
        ReadEvents();
    }
    // Runs before every frame (input that goes in through the window's event queue).
    void SetBeforeFrame(std::function<void()> hook) { beforeFrame_ = std::move(hook); }
    // Frames until `done` holds (asked once per frame), at most `limit`.
    bool Until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    void Frames(int n) {
        Until([] { return false; }, n);
    }
    // Frames until an event of this name (whose `key` is `value`, when given) arrives; it is
    // taken with those before it of the same name.
    std::optional<nlohmann::json> Await(const std::string& name, int limit, const std::string& key = "",
                                        const nlohmann::json& value = nullptr) {
        std::optional<nlohmann::json> got;
        Until(
            [&] {
                for (auto& e : Take(name))
                    if (key.empty() || (e.contains(key) && e[key] == value)) got = e;
                return got.has_value();
            },
            limit);
        return got;
    }
    int64_t frame() const { return engine::Time::frameCount(); }
    // Input lines ("F press X Y" …) with F moved on by `shift`; replaces what is left of the last.
    void Play(const std::string& lines, int64_t shift) {
        std::istringstream in(lines);
        std::ostringstream out;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream l(line);
            int64_t f = 0;
            l >> f;
            std::string rest;
            std::getline(l, rest);
            out << f + shift << rest << "\n";
        }
        runtime_->input().SetScript(engine::InputScript::Parse(out.str(), "loop"));
    }
    void Click(int x, int y) {
        const int64_t f = frame() + 1;
        Play(std::to_string(f) + " press " + std::to_string(x) + " " + std::to_string(y) + "\n" +
                 std::to_string(f + 2) + " release " + std::to_string(x) + " " + std::to_string(y) + "\n",
             0);
    }
    // Clicks the graphic of the object of this name below `root`; false when it is not on screen.
    bool ClickOn(engine::GameObject* root, const std::string& name) {
        engine::GameObject* target = FindNamed(root, name);
        std::optional<engine::Vec2> p = target ? ScreenPointOf(target) : std::nullopt;
        if (!p) return false;
        Click(static_cast<int>(p->x), static_cast<int>(p->y));
        return true;
    }
    void Key(const std::string& key) {
        Play(std::to_string(frame() + 1) + " key " + key + "\n", 0);
    }
    // Events of this name that arrived since they were last taken.
    std::vector<nlohmann::json> Take(const std::string& name) {
        std::vector<nlohmann::json> out;
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->value("event", "") == name) {
                out.push_back(*it);
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        return out;
    }
    std::string Describe() const {
        std::string out;
        for (const auto& e : all)
            out += e.dump() + "\n";
        return out;
    }
    std::vector<nlohmann::json> all;

private:
    void ReadEvents() {
        std::ifstream in(events_);
        in.seekg(read_);
        std::string line;
        while (std::getline(in, line)) {
            if (in.eof()) break; // a line still being written
            read_ += static_cast<std::streamoff>(line.size() + 1);
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded()) continue;
            all.push_back(j);
            pending_.push_back(j);
        }
    }
    fs::path events_;
    std::unique_ptr<engine::Runtime> runtime_;
    std::function<void()> beforeFrame_;
    std::streamoff read_ = 0;
    std::vector<nlohmann::json> pending_;
};

// The game on a real game server, with the resource manager on the packaged bundles and the
// session opened by the test, then the home scene.
class Game : public InProcessRun {
public:
    // beforeHome runs once the session is open, before the home scene loads.
    Game(const fs::path& dataDir, const std::string& serverUrl, const fs::path& events,
         const std::function<void(Game&)>& beforeHome = nullptr)
        : InProcessRun(dataDir, events, engine::RenderSystem::Mode::None) {
        bool ready = false;
        resmgr::ResManager::Instance()->Create([&](resmgr::ResLoader*) { ready = true; },
                                               "file://" + engine::Paths::PackagedFolder() + "/BundelRes",
                                               [](const std::string&, float, int, int) {});
        Until([&] { return ready; }, 300);
        bool open = false;
        GameData::Instance()->Create(
            serverUrl, "", "", [&](const svrInfo&) { open = true; },
            [&](const std::string& e) { ADD_FAILURE() << "no session: " << e; });
        EXPECT_TRUE(Until([&] { return open; }, 600));
        if (beforeHome) beforeHome(*this);
        runtime().app().LoadScene("GameMain");
    }
};

} // namespace playtest
