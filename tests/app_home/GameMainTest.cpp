/*
 * Runs the home scene against an embedded game server and checks the order of loading, the
 * progress read back from the server and the ways out through Escape. The fixture opens a session
 * while it is constructed, so a test can put passes on the server or stop it before the scene is
 * loaded. Loading then goes on only while frames are stepped, and the tests watch for the loading
 * screen and for children under the Pages object. The waits are bounded by a number of frames, so
 * a reply that does not come ends in a failed expectation and not in a hang.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "HomeHarness.h"
#include "engine/core/SceneManager.h"
#include "engine/input/InputScript.h"
#include "engine/input/InputSystem.h"
#include "engine/serialize/SceneFile.h"
#include "server/lib/GameServer.h"
#include "src/app/GameMain.h"
#include "src/progress/StrengthMgr.h"
#include "src/sound/SoundManager.h"

namespace {

// The home scene itself on a real game server (embedded on 127.0.0.1, anonymous players) with a
// session already open, as the start-up scene leaves it.
struct HomeScene : HomeHarness {
    HomeScene() {
        engine::ComponentRegistry::Register<GameMain>();
        engine::SceneFile::Install(std::string(BP_BUILD_DIR) + "/Resources/scenes");
        gamesvr::ServerOptions so;
        so.allowAnonymous = true;
        so.logFile = (dataDir / "requests.log").string();
        server = std::make_unique<gamesvr::GameServer>(so);
        std::string error;
        EXPECT_TRUE(server->Start(error)) << error;
        bool open = false;
        gd->Create(
            server->BaseUrl(), "", "", [&](const svrInfo&) { open = true; },
            [&](const std::string& e) { ADD_FAILURE() << "no session: " << e; });
        EXPECT_TRUE(FramesUntil([&] { return open; }));
        // The session's trace sinks forward to the server; the test hears the errors as well.
        auto forward = libCommon::CommTrace::OnError;
        // The handler in place is copied before the assignment, so the new one calls the old one
        // and not itself.
        libCommon::CommTrace::OnError = [this, forward](const std::string& msg) {
            errors.push_back(msg);
            if (forward) forward(msg);
        };
    }
    // Runs before the base destructor, so the server has stopped by the time the folder with its
    // request log is removed.
    ~HomeScene() override {
        if (server) server->Stop();
    }
    // Passes chapters 1..stars.size() on the server with these stars.
    void PassOnServer(const std::vector<int>& stars) {
        // The reply to one pass is awaited before the next is sent, so {3, 1} passes chapter 1
        // with 3 stars and then chapter 2 with 1. A failed ASSERT leaves only this helper; the
        // calling test goes on.
        for (size_t i = 0; i < stars.size(); ++i) {
            gd->SetSelChID(static_cast<int>(i) + 1);
            bool done = false;
            gd->PassChapter({}, stars[i], [&] { done = true; });
            ASSERT_TRUE(FramesUntil([&] { return done; })) << "pass of chapter " << i + 1;
        }
    }
    engine::GameObject* LoadingScreen() {
        // Null while there is no Canvas or no Loading below it, so it can be polled from the first
        // frame on.
        engine::GameObject* c = engine::GameObject::FindByPath("Canvas");
        auto lo = c ? c->GetComponentInChildren<Loading>(true) : engine::Ref<Loading>();
        return lo ? lo->gameObject() : nullptr;
    }
    engine::GameObject* Pages() { return engine::GameObject::FindByPath("Canvas/Home/Pages"); }
    // Children under Pages are the sign that the screen is built; a missing scene and one still
    // loading both read as false.
    bool HomeBuilt() {
        engine::GameObject* p = Pages();
        return p && !p->children().empty();
    }
    void LoadHome() {
        // The new scene needs a frame to take over, so the canvas is looked up only after it. Page
        // and ChapterButton search from this reference.
        app().LoadScene("GameMain");
        Frames(1);
        canvas = engine::RefTo(engine::GameObject::FindByPath("Canvas"));
    }
    // Presses Escape in the next frame.
    void Escape() {
        std::ostringstream line;
        // The script names an absolute frame: called at frame 40, it writes "41 key escape".
        line << engine::Time::frameCount() + 1 << " key escape\n";
        runtime.input().SetScript(engine::InputScript::Parse(line.str()));
    }
    std::string RequestLog() {
        std::ifstream in(dataDir / "requests.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::unique_ptr<gamesvr::GameServer> server;
};

TEST_F(HomeScene, LoadsItsStepsAndShowsTheServersProgress) {
    PassOnServer({3, 1});
    // Chapters 1 and 2 are passed, so 3 is the current one. Selecting 2 gives the three buttons
    // three different looks: open, selected and current.
    gd->SetSelChID(2);
    LoadHome();
    ASSERT_TRUE(FramesUntil([&] { return LoadingScreen() != nullptr; }, 10))
        << "the loading screen under Canvas";
    engine::GameObject* loading = LoadingScreen();
    EXPECT_FALSE(HomeBuilt());
    Frames(20);
    EXPECT_FALSE(HomeBuilt()) << "the chapter information is asked for at frame 25";
    ASSERT_TRUE(FramesUntil([&] { return HomeBuilt(); }, 300));
    EXPECT_EQ(gd->CurChID(), 3) << "read back from the server";
    EXPECT_EQ(gd->GetChXing(1), 3);
    EXPECT_EQ(gd->GetChXing(2), 1);
    EXPECT_EQ(gd->GetPageCount(), ShippedPages()) << "every shipped chapter record";
    EXPECT_FALSE(gd->GetPageName(0).empty()) << "the page-name table";
    EXPECT_TRUE(StrengthMgr::Instance()->Cfg()) << "the strength table";
    EXPECT_TRUE(SoundManager::Instance()->effectsSource()) << "the sound manager started";
    Frames(60);
    EXPECT_FALSE(loading->activeSelf()) << "the loading screen has gone";
    // Img then looks in the scene's own map, so the checks below compare texture objects the scene
    // itself loaded.
    images = engine::GameObject::FindByPath("Canvas/GameMain")->GetComponent<GameMain>()->_mapImages;
    EXPECT_EQ(images.size(), 12u) << "the folder imgres/mainPage";
    EXPECT_EQ(ShownTexture(ChapterButton(1)), Img("imgres/mainpage/itemopen"));
    EXPECT_EQ(ShownTexture(ChapterButton(2)), Img("imgres/mainpage/itemsel"));
    EXPECT_EQ(ShownTexture(ChapterButton(3)), Img("imgres/mainpage/itemcur"));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(HomeScene, EscapeReportsTheExitAndQuitsOnTheReply) {
    LoadHome();
    ASSERT_TRUE(FramesUntil([&] { return HomeBuilt(); }, 300));
    Escape();
    Frames(1);
    EXPECT_FALSE(app().quitRequested()) << "waits for the server's answer";
    ASSERT_TRUE(FramesUntil([&] { return app().quitRequested(); }, 120));
    // The entry carries the status 200, so it shows that the request was answered and not merely
    // sent.
    EXPECT_NE(RequestLog().find("GET /Start/UserExit 200"), std::string::npos);
}

TEST_F(HomeScene, EscapeQuitsAlsoWhenTheServerHasGone) {
    LoadHome();
    ASSERT_TRUE(FramesUntil([&] { return HomeBuilt(); }, 300));
    // Stopped only after the home screen is built, so that the exit request is the one that fails.
    // The limit is longer than in the test above to leave time for the failure.
    server->Stop();
    Escape();
    ASSERT_TRUE(FramesUntil([&] { return app().quitRequested(); }, 600));
}

TEST_F(HomeScene, AFailedChapterInformationRequestKeepsTheLoadingScreenUp) {
    // The session is already open from the constructor; what fails here is the request made during
    // loading.
    server->Stop();
    LoadHome();
    // Well past frame 25, at which the chapter information is asked for.
    Frames(200);
    EXPECT_FALSE(HomeBuilt());
    engine::GameObject* loading = LoadingScreen();
    ASSERT_TRUE(loading);
    EXPECT_TRUE(loading->activeSelf());
    EXPECT_TRUE(Logged("GetChInfo:"));
}

} // namespace
