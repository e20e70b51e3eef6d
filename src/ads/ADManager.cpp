/*
 * Brings the advertising layer up in stages and routes load and show calls by slot number to
 * placement objects. Create keeps the tables and starts the SDK, whose callback enters
 * OnSdkStarted; that builds the placements and loads the first slot. Success there moves the state
 * to 3, which lets Update drive background loading. _nAdMgrState guards the sequence: it turns
 * away repeated starts and returns to 0 when the SDK fails. Editor mode bypasses the SDK
 * altogether.
 */
#include "src/ads/ADManager.h"

#include <set>

#include "engine/core/Log.h"
#include "sdk/ads/AdNative.h"
#include "sdk/ads/AdSdk.h"
#include "src/ads/BannerAd.h"
#include "src/ads/FullScreenAd.h"
#include "src/ads/InitAdSdk.h"
#include "src/ads/RewardAd.h"
#include "src/libCommon/CommTrace.h"
#include "src/resmgr/ResLoader.h"

namespace {
bool g_editor = false;

engine::Ref<ADManager> Self(ADManager* m) {
    return engine::Ref<ADManager>(std::static_pointer_cast<ADManager>(m->shared_from_this()));
}
} // namespace

void ADManager::SetEditorMode(bool on) {
    g_editor = on;
}
bool ADManager::IsEditorMode() {
    return g_editor;
}

void ADManager::Awake() {
    // Listeners compare their calling thread with this id through MainID, so Awake has to run on
    // the main thread and before placements load.
    mainThreadId = std::this_thread::get_id();
}

void ADManager::Create(ILocalAd* localAd, resmgr::ResLoader* loader, std::function<void()> onFinsih) {
    // A null loader is logged only when a start was really due; the state stays 0, so a later
    // Create can still succeed.
    if (g_editor || _nAdMgrState > 0 || !loader) {
        _localAd = localAd;
        if (!g_editor && _nAdMgrState == 0) libCommon::CommTrace::Error("loader is null by ADManager.Create");
        if (onFinsih) onFinsih();
        return;
    }
    Create(localAd, loader->LoadCfg<resmgr::AdConfigSet>(), loader->LoadCfg<resmgr::AdTypeConfigSet>(),
           std::move(onFinsih));
}

void ADManager::Create(ILocalAd* localAd, std::shared_ptr<resmgr::AdConfigSet> cfgs,
                       std::shared_ptr<resmgr::AdTypeConfigSet> tpCfgs, std::function<void()> onFinsih) {
    // Stored ahead of the checks, so a repeated call still replaces the local provider even though
    // it starts nothing.
    _localAd = localAd;
    if (g_editor || _nAdMgrState > 0) {
        if (onFinsih) onFinsih();
        return;
    }
    engine::Log::Info("create AdMinager @!!!!");
    // The emptiness check protects front() below, which is undefined on an empty table. The state
    // is still 0 here, so Create may be called again with good tables.
    if (!cfgs || cfgs->dataSet.empty() || !tpCfgs) {
        libCommon::CommTrace::Error("ad cfg is null by ADManager.Create");
        if (onFinsih) onFinsih();
        return;
    }
    _cfg = cfgs->dataSet.front();
    _tpCfgs = std::move(tpCfgs);
    // Set before the SDK call: if the callback ran inside InitAdSdk::Create, a later assignment
    // would overwrite its 2 or 0 with 1.
    _nAdMgrState = 1;
    engine::Ref<ADManager> self = Self(this);
    InitAdSdk::Create(_cfg, [self, onFinsih](bool success, const std::string& message) {
        // The caller gets its answer even when the manager no longer exists.
        if (self) {
            self->OnSdkStarted(success, message, onFinsih);
        } else if (onFinsih) {
            onFinsih();
        }
    });
}

void ADManager::OnSdkStarted(bool success, const std::string& message, std::function<void()> onFinsih) {
    if (!success) {
        libCommon::CommTrace::Error(message);
        // Back to 0, so a later Create can try the start again.
        _nAdMgrState = 0;
        if (onFinsih) onFinsih();
        return;
    }
    // The load callback below moves on to 3 only from 2, so this must be set before LoadAd is
    // called.
    _nAdMgrState = 2;
    RegAdObjs();
    engine::Ref<ADManager> self = Self(this);
    auto first = Placement(kFirstSlot);
    if (!first) {
        // Without the first slot there is nothing to wait for; background loading stays off.
        libCommon::CommTrace::Error("ad slot " + std::to_string(kFirstSlot) +
                                    " is not configured by ADManager.Create");
        if (onFinsih) onFinsih();
        return;
    }
    // A placement may answer a load more than once (its error path calls the last load callback).
    auto answered = std::make_shared<bool>(false);
    LoadAd(kFirstSlot, [self, onFinsih, answered](int code) {
        if (*answered) return;
        *answered = true;
        // The caller is answered before the state changes, so State() read inside onFinsih still
        // gives 2.
        if (onFinsih) onFinsih();
        // A failed first load leaves the state at 2: Update then skips background loading, while
        // LoadAd and ShowAd, which do not test the state, keep working.
        if (code == 0 && self && self->_nAdMgrState == 2) self->_nAdMgrState = 3;
    });
}

// Builds the placements in table order. The first row with a key wins, and rows of unknown type
// are dropped: keys 3, 1, 3 give _order {3, 1} and one logged duplicate.
void ADManager::RegAdObjs() {
    _mapAd.clear();
    _order.clear();
    for (const resmgr::AdTypeConfig& slot : _tpCfgs->dataSet) {
        if (_mapAd.count(slot.nAdKey)) {
            libCommon::CommTrace::Error("ad key twice by :" + std::to_string(slot.nAdKey));
            continue;
        }
        std::shared_ptr<BaseAd> ad = CreateAdObj(this, _cfg, slot);
        if (!ad) {
            libCommon::CommTrace::Error("adobj is nullby :" + std::to_string(slot.nAdKey));
            continue;
        }
        _mapAd[slot.nAdKey] = ad;
        _order.push_back(slot.nAdKey);
    }
}

// Maps the table's nType to a class: 1 rewarded, 2 full screen, 3 banner. Another value gives
// null, which RegAdObjs logs and skips.
std::shared_ptr<BaseAd> ADManager::CreateAdObj(ADManager* mgr, const resmgr::AdConfig& cfg,
                                               const resmgr::AdTypeConfig& slotCfg) {
    std::shared_ptr<BaseAd> ad;
    switch (slotCfg.nType) {
    case 3:
        ad = std::make_shared<BannerAd>();
        break;
    case 2:
        ad = std::make_shared<FullScreenAd>();
        break;
    case 1:
        ad = std::make_shared<RewardAd>();
        break;
    default:
        return nullptr;
    }
    ad->Init(mgr, cfg, slotCfg);
    return ad;
}

std::shared_ptr<BaseAd> ADManager::Placement(int nId) const {
    auto it = _mapAd.find(nId);
    return it == _mapAd.end() ? nullptr : it->second;
}

void ADManager::LoadAd(int nId, std::function<void(int)> onFinish) {
    if (g_editor) {
        if (onFinish) onFinish(0);
        return;
    }
    if (auto ad = Placement(nId)) {
        // The returned bool is ignored; the outcome reaches the caller through onFinish.
        ad->LoadAd(std::move(onFinish));
        return;
    }
    if (onFinish) onFinish(-1);
}

void ADManager::ShowAd(int nId, std::function<void(int)> onFinish) {
    if (g_editor) {
        if (_localAd)
            _localAd->ShowAd(nId, std::move(onFinish));
        else
            libCommon::CommTrace::Error("local ad is null by ShowAd");
        return;
    }
    if (auto ad = Placement(nId)) {
        // A placement with nothing to show answers -2 itself, so no check is needed here.
        ad->ShowAd(std::move(onFinish));
        return;
    }
    libCommon::CommTrace::Error("ad Type cfg error by :" + std::to_string(nId));
    // Without an answer the pacing advert's caller would never go on to the next chapter (the
    // advertising layer failed to start, or the table lacks the slot).
    if (onFinish) onFinish(-1);
}

std::shared_ptr<adsdk::AdNative> ADManager::adNative() {
    // If creation yields null, nothing is kept and the next access tries again.
    if (!_adNative) _adNative = adsdk::AdSdk::CreateAdNative();
    adsdk::AdSdk::RequestPermissionIfNecessary();
    return _adNative;
}

void ADManager::Update() {
    if (_nAdMgrState != 3) return;
    // Follows the table's order, not the map's sorted keys: rows 3, 1 are updated as 3 then 1.
    for (int key : _order)
        if (auto ad = Placement(key)) ad->Update();
}
