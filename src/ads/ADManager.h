#pragma once
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "src/libCommon/MySingleinst.h"
#include "src/progress/ILocalAd.h"
#include "src/resmgr/ConfigTables.h"

namespace adsdk {
class AdNative;
}
namespace resmgr {
class ResLoader;
}
class BaseAd;

// Starts the advertising layer once, makes one placement per configured slot, keeps them loaded
// in the background and offers load and show by slot number. In the desktop editor (our
// development play) there is no advertising layer: loads answer 0 and shows go to the local
// provider.
//
// States: 0 not started or start failed, 1 starting, 2 started and slot 3 loading, 3 ready
// (slot 3 loaded; background loading runs).
class ADManager : public libCommon::MySingleinst<ADManager> {
public:
    BP_TYPE_NAME("ADManager")

    // The slot loaded first; the manager is ready once it has loaded.
    static constexpr int kFirstSlot = 3;

    // Development play has no advertising layer. Set before the manager's first Create.
    static void SetEditorMode(bool on);
    static bool IsEditorMode();

    void Awake() override;
    void Update() override;

    // Starts advertising; onFinsih once when start-up has ended, whatever its outcome.
    void Create(ILocalAd* localAd, resmgr::ResLoader* loader, std::function<void()> onFinsih);
    // The same with the tables at hand (a missing one: start-up ends at once, logged).
    void Create(ILocalAd* localAd, std::shared_ptr<resmgr::AdConfigSet> cfgs,
                std::shared_ptr<resmgr::AdTypeConfigSet> tpCfgs, std::function<void()> onFinsih);
    // onFinish(0) when the slot's advert is ready, -1 on failure or for an unknown slot.
    void LoadAd(int nId, std::function<void(int)> onFinish);
    // Result codes of BaseAd; an unknown slot is logged and answered -1.
    void ShowAd(int nId, std::function<void(int)> onFinish);

    const resmgr::AdConfig& Cfg() const { return _cfg; }
    std::thread::id MainID() const { return mainThreadId; }
    // The layer's ad loader, made on first use; each access asks for missing permissions.
    std::shared_ptr<adsdk::AdNative> adNative();
    int State() const { return _nAdMgrState; }
    bool HasLocalAd() const { return _localAd != nullptr; }
    std::shared_ptr<BaseAd> Placement(int nId) const;

    static std::shared_ptr<BaseAd> CreateAdObj(ADManager* mgr, const resmgr::AdConfig& cfg,
                                               const resmgr::AdTypeConfig& slotCfg);

private:
    void RegAdObjs();
    void OnSdkStarted(bool success, const std::string& message, std::function<void()> onFinsih);

    std::shared_ptr<adsdk::AdNative> _adNative;
    ILocalAd* _localAd = nullptr;
    resmgr::AdConfig _cfg;
    std::shared_ptr<resmgr::AdTypeConfigSet> _tpCfgs;
    int _nAdMgrState = 0;
    std::map<int, std::shared_ptr<BaseAd>> _mapAd;
    std::vector<int> _order; // registration order of _mapAd's keys
    std::thread::id mainThreadId;
};
