#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "src/resmgr/ConfigTables.h"

class ADManager;

// The game's object for one configured ad slot: builds the request, loads, keeps and shows the
// advert, and turns the advertising layer's callbacks into one load and one show result.
// Load results: 0 ready, -1 failed. Show results: -2 nothing to show, -1 error, 0 closed (a
// rewarded video also 1 unverified, 2 another reward name, before its 0).
class BaseAd : public std::enable_shared_from_this<BaseAd> {
public:
    using OnFinish = std::function<void(int)>;

    virtual ~BaseAd() = default;

    void Init(ADManager* mgr, const resmgr::AdConfig& cfg, const resmgr::AdTypeConfig& slotCfg);
    // DoShowAd; -2 at once when it refuses.
    void ShowAd(OnFinish onFinish);
    // A background load, unless one is in flight.
    void StartLoad();
    std::map<std::string, std::string> parseParam() const;
    // Ad records to the game server: 0 loaded, 1 shown, 2 clicked, 3 skipped.
    void onLoad() { AddRecord(0); }
    void onShow() { AddRecord(1); }
    void onClick() { AddRecord(2); }
    void onSkip() { AddRecord(3); }

    virtual void OnFailed(const std::string& /*szError*/) {}
    virtual bool canLoad() { return true; }
    // Background loading; the manager calls it each frame in its ready state.
    virtual void Update();
    virtual bool LoadAd(OnFinish /*onFinish*/) { return true; }
    virtual bool isNullHandel() { return false; }
    virtual bool DoShowAd(OnFinish /*onFinish*/) { return false; }

    ADManager* Mgr() const { return _Mgr; }
    const resmgr::AdTypeConfig& slotCfg() const { return _slotCfg; }
    const resmgr::AdConfig& Cfg() const { return _cfg; }
    int AdType() const { return _slotCfg.nType; }
    const std::string& SlotID() const { return _szSlotID; }
    bool loadInFlight() const { return _loadstate; }
    float updateTime() const { return _fUpdateTime; }

protected:
    void AddRecord(int nType);

    resmgr::AdConfig _cfg;
    resmgr::AdTypeConfig _slotCfg;
    ADManager* _Mgr = nullptr;
    std::string _szSlotID;
    bool _loadstate = false;
    float _fUpdateTime = 0;
    // A load (background or asked for) awaits its answer; a background check then starts none,
    // which would take over the asker's load callback.
    bool _bLoading = false;
};
