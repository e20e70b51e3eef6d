#pragma once
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/Ref.h"
#include "src/app/BaseApp.h"
#include "src/ui/IGameFlow.h"

class Chapter;
class ChapterCfg;
class Loading;

// The application object of the play scene "GameScene": plays one chapter at a time. Its start
// is a 20-frame loading screen whose steps create the windows (frame 5), warm up the shattering
// (frame 10) and build the selected chapter (frame 15); then it pumps the shared delayed events
// and the tweens once per frame and carries the flow the windows call: restart, next chapter,
// skip, home. Escape opens the pause menu once the windows exist; R restarts the chapter.
//
// Only the first result of a play counts: the success or fail window that opens first is the
// result, later ones are ignored until the chapter is built again. Each result is reported to the
// event log: {"event":"won","chapter":N,"coins":[ids],"stars":S,"balls":[…]} or
// {"event":"lost","chapter":N,"balls":[…]} (each ball: name, number, "arrived", "on board" or
// "gone", and where it is).
//
// Scene contract: the root objects "Main Camera" (Camera, MoveCamera), "Canvas" (Canvas,
// CanvasScaler; children "Scroll" with a ScrollRect over "Scroll/Content", and "ui") and
// "GameApp" with the child "Chapter" (this component goes on "GameApp"), and "Background"
// (PageBackground, SpriteRenderer).
class GameApp : public BaseApp, public IGameFlow {
public:
    BP_TYPE_NAME("GameApp")

    static constexpr const char* kHomeScene = "GameMain";
    static constexpr float kFade = 0.5f;
    static constexpr int kNextChDelayMs = 200;
    static constexpr int kLoadedAdId = 3;

    void Start() override;
    void Update() override;
    bool OpenUI(const std::string& szWinName, float fTime) override;

    // The loading screen's steps.
    void LoadUI(Loading* lobj);
    void InitDestructon(Loading* lobj);
    void LoadChapter(Loading* lobj);

    void ToHome() override;
    void Restart() override;
    void NextCh() override;
    void Skip() override;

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
    // The R key: the restart button of the window that is up (none after the last chapter).
    void RestartKey();
    void OnChapterLoaded();
    // The picture of the chapter's page behind the board.
    void ShowBackground(const ChapterCfg& cfg);
    int ChapterId() const;
    static nlohmann::ordered_json BallStates(Chapter& ch);

    std::string _szResult;
};
