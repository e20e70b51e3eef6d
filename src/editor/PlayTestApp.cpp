/*
 * Advances the shared delays and tweens and keeps the first result the chapter asks for.
 */
#include "src/editor/PlayTestApp.h"

#include "engine/core/Log.h"
#include "src/libCommon/DelayEvent.h"
#include "src/libCommon/MyTween.h"

void PlayTestApp::Update() {
    libCommon::DelayEvent::Update();
    libCommon::MyTween::Update();
}

bool PlayTestApp::OpenUI(const std::string& szWinName, float /*fTime*/) {
    // The first result stays: UIFail after UISucess answers true but leaves "won".
    if (!_outcome.empty()) return true;
    if (szWinName == "UISucess") _outcome = "won";
    else if (szWinName == "UIFail") _outcome = "lost";
    else return false;
    engine::Log::Info("play-test " + _outcome);
    return true;
}
