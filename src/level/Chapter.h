#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/level/BaseObject.h"
#include "src/level/GameMgr.h"
#include "src/level/SUseBonusInfo.h"
#include "src/level_records/ChapterCfg.h"

// The manager of the chapter being played: builds the level objects of a ChapterCfg one by one
// under its own object, keeps them in lists by role, wires them once all exist, counts ball
// arrivals, opens the success window ("UISucess" through the application's OpenUI) 1000 ms
// after the arrivals reach the number of aims, grades the play in stars and tears the board
// down for a restart or the next chapter. The pieces reach each other through it.
//
// A record that cannot become an object (a kind outside 1–17, a missing template, a template
// without the kind's component) is logged with its position and name and skipped; loading goes
// on with the next record, so a load always finishes.
class Chapter : public GameMgr {
public:
    BP_TYPE_NAME("Chapter")

    const std::shared_ptr<ChapterCfg>& Cfg() const { return _cfg; }

    // _cfg = cfg, then builds the board; onFinish (may be empty) once every record is done.
    void Load(std::shared_ptr<ChapterCfg> cfg, std::function<void()> onFinish);
    // CloseCh, then 300 ms later the same chapter again.
    void Restart();
    // Destroys every "destpiece" fragment in the scene and every child of the chapter's object
    // (at the end of the frame). A load still running is abandoned.
    void CloseCh();

    // A ball entered a matching aim: the ball's onSucess with the arrival count as its callback.
    void onSucess(BaseObject& aim, BaseObject& ball);
    // The ids of the coins collected, in order; nXinCount = earned ÷ total × 3, truncated.
    std::vector<int> DoSucess(int& nXinCount);
    // Counts a coin as collected: {its Id(), its GetScore(fBaseScore)}.
    void UseCoins(BaseObject& bonus);
    // _fTotalScore = fBaseScore + every coin's GetScore(fBaseScore).
    void ComputeTotalSocre();

    // Every loaded object in record order, including those that destroyed themselves since.
    const std::vector<engine::Ref<BaseObject>>& GetAllObj() const { return _objLst; }
    // The action on every loaded object that still exists, in record order.
    void ForEach(const std::function<void(BaseObject&)>& action);
    void ForEachBonus(const std::function<void(BaseObject&)>& action);
    // doHide(true) on every hint picture.
    void HideHelps();
    // Drops the object's entry from the list and destroys it.
    void DelObj(engine::GameObject* obj);
    // DoLoadEnd(chapter's transform) on every object, in order.
    void OnLoadEnd();

    const std::vector<engine::Ref<BaseObject>>& AimList() const { return _aimLst; }
    const std::vector<engine::Ref<BaseObject>>& BallList() const { return _ballLst; }
    const std::vector<engine::Ref<BaseObject>>& BonusList() const { return _bonuslst; }
    const std::vector<engine::Ref<BaseObject>>& HelpList() const { return _helplst; }
    const std::vector<SUseBonusInfo>& UsedCoins() const { return _useCoins; }
    float TotalScore() const { return _fTotalScore; }
    int SucessCount() const { return _nSucessCount; }
    // True while records are being built.
    bool IsLoading() const { return _bLoading; }

    // The half-height of the visible world when there is no main camera.
    static constexpr float kDefaultOrthoSize = 9.6f;

private:
    struct LoadRun;
    void LoadObjs(std::function<void()> onFinish);
    void LoadRecords(const std::shared_ptr<LoadRun>& run);
    static void OnRecordBuilt(const std::shared_ptr<LoadRun>& run, engine::Ref<BaseObject> obj);
    void TakeObject(size_t index, BaseObject& obj);
    void FinishLoad(std::function<void()> onFinish);
    void AddDownPanel();
    void OnArrival(uint64_t gen);

    std::shared_ptr<ChapterCfg> _cfg;
    std::vector<engine::Ref<BaseObject>> _objLst;
    std::vector<engine::Ref<BaseObject>> _helplst;
    std::vector<engine::Ref<BaseObject>> _bonuslst;
    std::vector<engine::Ref<BaseObject>> _aimLst;
    std::vector<engine::Ref<BaseObject>> _ballLst;
    int _nTeleportID = 1;
    std::vector<SUseBonusInfo> _useCoins;
    float _fTotalScore = 0;
    int _nSucessCount = 0;

    // Each load (and each close) starts a new generation; callbacks of an older one do nothing.
    uint64_t _nGen = 0;
    bool _bLoading = false;
    bool _bWinScheduled = false;
};
