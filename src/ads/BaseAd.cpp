/*
 * Holds the placement logic that does not depend on the advert type. Update counts down and calls
 * StartLoad, which runs the subclass's LoadAd from an engine routine. _loadstate blocks a second
 * background load, while _bLoading, kept by the subclass, also covers loads asked for directly.
 */
#include "src/ads/BaseAd.h"

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "src/ads/ADManager.h"
#include "src/progress/GameData.h"

void BaseAd::Init(ADManager* mgr, const resmgr::AdConfig& cfg, const resmgr::AdTypeConfig& slotCfg) {
    _Mgr = mgr;
    _cfg = cfg;
    _slotCfg = slotCfg;
    _fUpdateTime = 0;
    _loadstate = false;
}

void BaseAd::ShowAd(OnFinish onFinish) {
    // onFinish is passed as a copy because it is still needed here after a refusal.
    if (!DoShowAd(onFinish) && onFinish) onFinish(-2);
}

void BaseAd::Update() {
    if (!_slotCfg.autoload || !canLoad()) return;
    // Starts at 0, so the first call checks at once; afterwards a check comes about every 2
    // seconds, whether or not it started a load.
    _fUpdateTime -= engine::Time::deltaTime();
    if (_fUpdateTime > 0) return;
    if (isNullHandel() && !_bLoading) StartLoad();
    _fUpdateTime = 2;
}

void BaseAd::StartLoad() {
    if (_loadstate || !_Mgr) return;
    _loadstate = true;
    // Held weakly, so neither the routine nor the load callback keeps the placement alive.
    std::weak_ptr<BaseAd> weak = weak_from_this();
    auto step = std::make_shared<int>(0);
    engine::Routine::Start(engine::Ref<engine::Object>(_Mgr->gameObject()->shared_from_this()), [weak, step] {
        std::shared_ptr<BaseAd> self = weak.lock();
        // The first step loads and waits a frame; the second finds the counter at 1 and ends the
        // routine.
        if (self && (*step)++ == 0) {
            self->LoadAd([weak](int) {
                // Cleared on success and failure alike, since a flag left set would block later
                // background loads.
                if (auto s = weak.lock()) s->_loadstate = false;
            });
            return engine::RoutineWait::NextFrame;
        }
        return engine::RoutineWait::Done;
    });
}

std::map<std::string, std::string> BaseAd::parseParam() const {
    std::map<std::string, std::string> out;
    const std::string& s = _slotCfg.szParam;
    size_t start = 0;
    // "t:30|x:1" gives t=30 and x=1. Pieces without exactly one colon are dropped, including the
    // empty one after a trailing bar, and a repeated key keeps its last value.
    while (!s.empty() && start <= s.size()) {
        size_t bar = s.find('|', start);
        if (bar == std::string::npos) bar = s.size();
        const std::string piece = s.substr(start, bar - start);
        const size_t colon = piece.find(':');
        if (colon != std::string::npos && piece.find(':', colon + 1) == std::string::npos)
            out[piece.substr(0, colon)] = piece.substr(colon + 1);
        start = bar + 1;
    }
    return out;
}

void BaseAd::AddRecord(int nType) {
    // Without a GameData instance the record is dropped.
    if (GameData* gd = GameData::Instance()) gd->AddAdRecord(_szSlotID, nType);
}
