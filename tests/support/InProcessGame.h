#pragma once
// The whole game in this process on a real game server: the resource manager on the packaged
// bundles, the session opened, then the home scene; frames, scripted input and the event log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/EventLog.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/io/Paths.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Runtime.h"
#include "engine/serialize/SceneFile.h"
#include "src/main/GameComponents.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResManager.h"

namespace playtest {

namespace fs = std::filesystem;

// One run of the game on the data folder, the server and the event log given.
class Game {
public:
    // beforeHome runs once the session is open, before the home scene loads.
    Game(const fs::path& dataDir, const std::string& serverUrl, const fs::path& events,
         const std::function<void(Game&)>& beforeHome = nullptr)
        : runtime_(Options()), events_(events) {
        engine::Paths::SetDataFolder(dataDir.string());
        engine::Paths::SetPackagedFolder(std::string(BP_BUILD_DIR) + "/StreamingAssets");
        engine::Paths::SetResourcesFolder(std::string(BP_BUILD_DIR) + "/Resources");
        engine::Prefs::SetFolder(dataDir.string());
        RegisterGameComponents();
        engine::SceneFile::Install(std::string(BP_BUILD_DIR) + "/Resources/scenes");
        EXPECT_TRUE(engine::EventLog::Open(events.string()));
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
        runtime_.app().LoadScene("GameMain");
    }
    ~Game() {
        engine::EventLog::Close();
        engine::Paths::Reset();
    }
    static engine::RuntimeOptions Options() {
        engine::RuntimeOptions o;
        o.mode = engine::RenderSystem::Mode::None;
        return o;
    }
    void Frame() {
        runtime_.app().Frame();
        ReadEvents();
    }
    // Frames until `done` holds (asked once per frame), at most `limit`.
    bool Until(const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frame();
        }
        return done();
    }
    int64_t frame() const { return engine::Time::frameCount(); }
    // Input lines ("F press X Y" …) with F counted from `at`; replaces what is left of the last.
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
        runtime_.input().SetScript(engine::InputScript::Parse(out.str(), "loop"));
    }
    void Click(int x, int y) {
        const int64_t f = frame() + 1;
        Play(std::to_string(f) + " press " + std::to_string(x) + " " + std::to_string(y) + "\n" +
                 std::to_string(f + 2) + " release " + std::to_string(x) + " " + std::to_string(y) + "\n",
             0);
    }
    // Events of this name that arrived since the last call.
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
    engine::Runtime runtime_;
    fs::path events_;
    std::streamoff read_ = 0;
    std::vector<nlohmann::json> pending_;
};

} // namespace playtest
