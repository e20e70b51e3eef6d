#pragma once
// The game in this process, started the way the program starts it: the embedded game server in
// the data folder, the start-up scene "GameLoader" with the account login, the session, the
// resource update and the hand-over to the home scene.
#include "engine/web/WebRequest.h"
#include "src/ads/ADManager.h"
#include "src/main/PlayLauncher.h"
#include "src/main/StartLauncher.h"
#include "tests/play/PlayRun.h"
#include "tests/support/InProcessGame.h"

namespace playtest {

// The account layer's guest login button (reference pixels of the 1080 × 1920 screen).
constexpr int kGuestX = 540, kGuestY = 1000;

class GameProcess : public InProcessRun {
public:
    GameProcess(const fs::path& dataDir, const fs::path& events,
                engine::RenderSystem::Mode mode = engine::RenderSystem::Mode::None,
                StartLauncher::Settings settings = {})
        : InProcessRun(dataDir, events, mode) {
        // The loop plays with the local advert provider; the advertising layer's own runs are
        // tests/ads_play.
        ADManager::SetEditorMode(true);
        play_ = std::make_shared<PlayLauncher>(PlayLauncher::Settings{});
        runtime().app().AddSystem(play_);
        start_ = std::make_unique<StartLauncher>(std::move(settings), play_);
        EXPECT_TRUE(start_->Begin());
    }
    ~GameProcess() override {
        // As the program ends: requests in flight dropped, then the embedded server stopped.
        engine::WebRequest::Shutdown();
        start_->Finish();
        engine::Prefs::Save();
    }

private:
    std::shared_ptr<PlayLauncher> play_;
    std::unique_ptr<StartLauncher> start_;
};

} // namespace playtest
