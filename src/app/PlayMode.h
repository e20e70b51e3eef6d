#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Ref.h"
#include "src/app/BaseApp.h"

class Chapter;
class Loading;

// The application object of the play scene in development play (`ballpuzzle --play-chapter N`):
// it plays the selected chapter of the game data and nothing else — no windows, no adverts, no
// server. It starts the way the game's own play scene does: a 20-frame loading screen whose steps
// prepare the result display (frame 5), warm up the shattering (frame 10) and build the chapter
// (frame 15); then it pumps the shared delayed events and the tweens once per frame.
//
// The windows the chapter and the balls ask for end the play instead: "UISucess" reports
// {"event":"won","chapter":N,"coins":[ids],"stars":S,"balls":[…]} and "UIFail"
// {"event":"lost","chapter":N,"balls":[…]} to the event log (each ball: name, number, "arrived",
// "on board" or "gone", and where it is), shows
// "过关!" or "失败" with the chapter number over the board, which stays as it ended so that the
// developer sees how. Only the first result of a play counts.
//
// Scene contract: the root objects "Main Camera" (Camera, MoveCamera), "Canvas" (Canvas,
// CanvasScaler; children "Scroll" with a ScrollRect over "Scroll/Content", and "ui") and
// "GameApp" with the child "Chapter"; this component goes on "GameApp". A missing result display
// "Canvas/ui/PlayResult" is made in code.
class PlayMode : public BaseApp {
public:
    BP_TYPE_NAME("PlayMode")

    // The result display in the scene, below "Canvas".
    static constexpr const char* kResultPath = "ui/PlayResult";

    void Start() override;
    void Update() override;
    bool OpenUI(const std::string& szWinName, float fTime) override;

    // The loading screen's steps.
    void LoadUI(Loading* lobj);
    void InitDestructon(Loading* lobj);
    void LoadChapter(Loading* lobj);

    // The chapter being played (empty before frame 15 of the loading screen).
    engine::Ref<Chapter> GetChapter() const;
    // Writes {"event":szEvent,"chapter":N,"result":"playing"|"won"|"lost","balls":[…]}: how the
    // play stands, e.g. when the run ends.
    void ReportState(const std::string& szEvent);
    // "" while playing, else "won" or "lost".
    const std::string& Result() const { return _szResult; }

private:
    // Wires the camera's scroller to the scene's scroll view and canvas where the scene left
    // them unset.
    void WireCamera();
    void ShowResult(const std::string& szTitle);
    engine::GameObject* EnsureResultDisplay();
    int ChapterId() const;
    static nlohmann::ordered_json BallStates(Chapter& ch);

    std::string _szResult;
    engine::Ref<engine::GameObject> _goResult;
};
