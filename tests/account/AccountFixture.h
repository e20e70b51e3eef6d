/*
 * Runs account tests against a real engine loop and a local HTTP server. The server's handlers
 * answer from the reply and status fields and record what they were asked, so a test sets the
 * fields, drives frames and taps, then checks the records. Nothing advances by itself: logins and
 * screens progress only while a test runs frames through RunUntil, Frames or Tap.
 */
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/io/Paths.h"
#include "engine/runtime/Runtime.h"
#include "sdk/account/LoginScreen.h"
#include "tests/engine_web/TestServer.h"
#include "tests/support/TempDir.h"

// A headless engine, a temporary data folder and an account service on 127.0.0.1 that speaks
// the service's protocol; what the service answers can be changed per test.
struct AccountFixture : ::testing::Test {
    static constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

    TempDir dir;
    TestServer server;
    std::unique_ptr<engine::Runtime> runtime;
    // Held by the request handlers and the log sink, which can run on other threads than the test.
    // A test that changes a reply while the server runs takes it too.
    std::mutex mutex;
    std::string guestReply =
        std::string(R"({"accessToken":")") + kToken + R"(","openID":"p-1","expiresAt":4102444800})";
    int guestStatus = 200;
    std::string profileReply = R"({"openID":"p-1","nickName":"游客1","avatar":""})";
    int profileStatus = 200;
    std::atomic<int> guestCalls{0}, profileCalls{0};
    std::vector<std::string> clientKeys, authorizations;
    std::vector<std::string> logLines;
    engine::Log::Sink previousSink;

    // The data folder and log sink are set before the runtime exists, so its start already uses
    // both. The routes are registered before the server starts to listen.
    void SetUp() override {
        engine::Paths::SetDataFolder(dir / "data");
        previousSink = engine::Log::SetSink([this](engine::LogLevel, const std::string& msg) {
            std::lock_guard<std::mutex> lock(mutex);
            logLines.push_back(msg);
        });
        server.http().Get("/Account/Guest", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++guestCalls;
            clientKeys.push_back(req.get_param_value("clientKey"));
            res.status = guestStatus;
            res.set_content(guestReply, "application/json");
        });
        server.http().Get("/Account/Profile", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex);
            ++profileCalls;
            authorizations.push_back(req.get_header_value("Authorization"));
            // A wrong or absent token gets 401 whatever profileStatus says, but the call has
            // already been counted and recorded.
            if (req.get_header_value("Authorization") != std::string("Bearer ") + kToken) {
                res.status = 401;
                return;
            }
            res.status = profileStatus;
            res.set_content(profileReply, "application/json");
        });
        ASSERT_TRUE(server.Start());
        runtime = std::make_unique<engine::Runtime>(engine::RuntimeOptions{});
    }

    // The runtime goes first, while the server and the sink it may still use exist. The sink
    // captures this fixture, so the previous one must be back before the fixture is destroyed.
    void TearDown() override {
        runtime.reset();
        server.Stop();
        engine::Log::SetSink(previousSink);
        engine::Paths::Reset();
    }

    std::string serviceUrl() const { return server.url("/"); }

    // Frames until `done` holds (at most `limit`); false when it never did.
    bool RunUntil(const std::function<bool()>& done, int limit = 600) {
        // The condition is tested before each frame and once more after the last, so a result
        // produced by the final frame still counts.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            runtime->app().Frame();
        }
        return done();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            runtime->app().Frame();
    }

    // A tap at a point of the 1080 × 1920 reference screen in the next frames.
    void Tap(float x, float y) {
        // At frame 10 the script presses at 11 and releases at 12; the three frames run afterwards
        // cover both.
        const int64_t f = engine::Time::frameCount() + 1;
        std::string line = std::to_string(f) + " press " + std::to_string(x) + " " + std::to_string(y) +
                           "\n" + std::to_string(f + 1) + " release " + std::to_string(x) + " " +
                           std::to_string(y) + "\n";
        runtime->input().SetScript(engine::InputScript::Parse(line));
        Frames(3);
    }
    void TapGuest() { Tap(540, 1000); }
    void TapCancel() { Tap(540, 1200); }

    static bool LoginScreenShown() {
        return engine::GameObject::FindByPath(account::LoginScreen::kObjectName) != nullptr;
    }

    // Takes the mutex, so it must not be called by a test that already holds it.
    bool LogMentions(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& l : logLines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};
