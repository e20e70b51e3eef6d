/*
 * Loads, shows and disposes of one rewarded video at a time. LoadAd drops the old video and sends
 * the request; the listener stores the new one through SetAd and reports it cached, which lets
 * DoShowAd pass. A close or an error drops the video, and the stored callbacks carry the outcome
 * to the caller.
 */
#include "src/ads/RewardAd.h"

#include "engine/core/Log.h"
#include "sdk/ads/AdNative.h"
#include "sdk/ads/RewardVideoAd.h"
#include "src/ads/ADManager.h"
#include "src/ads/AdSlotBuilder.h"
#include "src/ads/RewardAdInteractionListener.h"
#include "src/ads/RewardVideoAdListener.h"
#include "src/libCommon/CommTrace.h"

// Leaves _bIsCached alone, so LoadAd, OnClose and OnError each clear it themselves.
void RewardAd::Drop() {
    if (_rewardAd) _rewardAd->Dispose();
    _rewardAd = nullptr;
    // The next background check comes at once.
    _fUpdateTime = 0;
}

bool RewardAd::LoadAd(OnFinish onFinish) {
    Drop();
    _bIsCached = false;
    _onLoaded = std::move(onFinish);
    _bLoading = true;
    _szSlotID = _slotCfg.nSlotID;
    engine::Log::Info("rw nSlotID:" + _szSlotID);
    adsdk::AdSlot slot = AdSlotBuilder::Build(_cfg, _slotCfg);
    slot.mediaExtra = "media_extra";
    // Throws unless a shared_ptr already owns the placement.
    auto self = std::static_pointer_cast<RewardAd>(shared_from_this());
    auto listener = std::make_shared<RewardVideoAdListener>(self, _Mgr->MainID(), _cfg.bMainThID);
    // A missing native object is reported through the listener, like a failed load; the return
    // value stays true, so on the main thread only onFinish shows the failure.
    if (auto native = _Mgr->adNative())
        native->LoadRewardVideoAd(slot, listener, _cfg.bMainThID);
    else
        listener->OnError(-1, "ad native is null");
    return true;
}

void RewardAd::onCached() {
    _bIsCached = true;
    _bLoading = false;
    // Runs after the flags are set, so the callback may call DoShowAd directly.
    if (_onLoaded) _onLoaded(0);
    onLoad();
}

bool RewardAd::DoShowAd(OnFinish onFinish) {
    if (!_bIsCached) return false;
    if (!_rewardAd) {
        libCommon::CommTrace::Error("请先加载广告");
        return false;
    }
    // A show refused above keeps the earlier callback and does not call the new one.
    _onShowEnd = std::move(onFinish);
    _rewardAd->ShowRewardVideoAd();
    return true;
}

void RewardAd::OnClose(const RewardAdInteractionListener& result) {
    Drop();
    _bIsCached = false;
    // A local copy, because the callback may start another show and so replace _onShowEnd while it
    // is still running.
    OnFinish onShowEnd = _onShowEnd;
    if (!onShowEnd) return;
    if (!result.rewardVerify)
        onShowEnd(1);
    else if (result.rewardName != _slotCfg.szName)
        onShowEnd(2);
    onShowEnd(0);
}

void RewardAd::OnError(const std::string& szError) {
    _bLoading = false;
    Drop();
    _bIsCached = false;
    libCommon::CommTrace::Error("RewAdError:" + szError);
    if (_onShowEnd) _onShowEnd(-1);
    if (_onLoaded) _onLoaded(-1);
}
