#pragma once
#include <string>

#include "src/app/BaseApp.h"

// The application object of a play-test: pumps the shared delayed events and tweens as the play
// scene does and, instead of opening the result windows, notes which one the chapter asked for.
class PlayTestApp : public BaseApp {
public:
    BP_TYPE_NAME("PlayTestApp")

    void Update() override;
    bool OpenUI(const std::string& szWinName, float fTime) override;
    // "won", "lost" or "" while neither window was asked for.
    const std::string& outcome() const { return _outcome; }

private:
    std::string _outcome;
};
