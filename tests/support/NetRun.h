/*
 * Gives network tests an application to step frame by frame and ways to question what happened.
 * The constructor puts the clock, web system, configuration and logs in place, and the destructor
 * takes the logs and configuration down again. Tests send requests, run frames until a condition
 * holds or the web is idle, then look into the event file or the collected log lines.
 */
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebSystem.h"
#include "src/libCommon/CommTrace.h"
#include "src/resmgr/UserCfgDataGetter.h"
#include "tests/support/TempDir.h"

// A headless run on the virtual clock whose frames poll the web, with the user configuration,
// the engine log and the run's event log at hand. Leaves no trace sink behind.
class NetRun : public ::testing::Test {
protected:
    struct Line {
        engine::LogLevel level;
        std::string text;
    };
    struct Event {
        int64_t frame;
        std::string event;
        nlohmann::json fields;
    };

    NetRun() {
        engine::Clock::UseVirtual(true);
        // Proxy settings inherited from the environment would otherwise be able to redirect the
        // test's requests. They are removed for the whole process and not put back.
        for (const char* v : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        app.AddSystem(std::make_shared<engine::WebSystem>(20));
        UserCfgDataGetter::Getter = std::make_shared<UserCfgDataGetter>();
        previous = engine::Log::SetSink([this](engine::LogLevel l, const std::string& m) {
            log.push_back({l, m});
        });
        engine::EventLog::Open(dir / "events.jsonl");
    }
    ~NetRun() override {
        engine::EventLog::Close();
        // The sink writes into this object's log, so it must be replaced before the members are
        // destroyed.
        engine::Log::SetSink(previous);
        libCommon::CommTrace::OnDebug = nullptr;
        libCommon::CommTrace::OnLog = nullptr;
        libCommon::CommTrace::OnInfo = nullptr;
        libCommon::CommTrace::OnError = nullptr;
        UserCfgDataGetter::Getter.reset();
        engine::WebRequest::Shutdown();
    }

    void ShowDebug(bool on) { UserCfgDataGetter::Getter->data.showDebug = on; }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            app.Frame();
    }
    // Runs frames until pred holds, at most maxFrames; answers whether it held.
    bool FramesUntil(const std::function<bool()>& pred, int maxFrames = 3000) {
        // The condition is asked before each frame and once more at the end, so it must bear being
        // asked again after it has held. If it holds at the start, no frame runs.
        for (int i = 0; i < maxFrames && !pred(); ++i)
            app.Frame();
        return pred();
    }
    // Runs frames until no request is in flight and their answers have been handed out.
    bool Settle() {
        bool idle = FramesUntil([] { return engine::WebRequest::ActiveCount() == 0; });
        // The count can reach zero before the answers are handed out; two more frames give them
        // time. They run even when the wait timed out, and the result still tells.
        Frames(2);
        return idle;
    }

    std::vector<Event> Events(const std::string& name) const {
        std::vector<Event> out;
        auto text = engine::FileIO::ReadAllText(dir / "events.jsonl");
        if (!text) return out;
        size_t start = 0;
        while (start < text->size()) {
            size_t end = text->find('\n', start);
            // A last line without a newline is read up to the end of the text.
            if (end == std::string::npos) end = text->size();
            auto j = nlohmann::json::parse(text->substr(start, end - start), nullptr, false);
            // Lines that are not a JSON object are skipped, and an event without a frame gets -1.
            if (j.is_object() && j.value("event", "") == name)
                out.push_back({j.value("frame", int64_t(-1)), name, j});
            start = end + 1;
        }
        return out;
    }
    // Frames in which a request for `path` (the part before "?") went out.
    std::vector<int64_t> SentFrames(const std::string& path) const {
        std::vector<int64_t> frames;
        for (const auto& e : Events("request sent")) {
            std::string p = e.fields.value("path", "");
            // "/a?x=1" is compared as "/a". Without a "?" find gives npos, and substr keeps the
            // whole path.
            if (p.substr(0, p.find('?')) == path) frames.push_back(e.frame);
        }
        return frames;
    }
    bool Logged(engine::LogLevel level, const std::string& part) const {
        for (const auto& l : log)
            if (l.level == level && l.text.find(part) != std::string::npos) return true;
        return false;
    }
    bool LoggedAnywhere(const std::string& part) const {
        for (const auto& l : log)
            if (l.text.find(part) != std::string::npos) return true;
        return false;
    }

    TempDir dir;
    engine::Application app;
    engine::Log::Sink previous;
    std::vector<Line> log;
};
