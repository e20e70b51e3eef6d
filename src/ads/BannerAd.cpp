/*
 * Loads, shows and releases the express banner. LoadAd discards the previous advert and requests
 * another; SetExpressAd stores the arriving one and calls onCached, which answers the load.
 * DoShowAd then attaches the listeners and shows it. OnClose and OnError destroy the advert, which
 * makes isNullHandel true again so that the background check in BaseAd::Update can request the
 * next one.
 */
#include "src/ads/BannerAd.h"

#include <cmath>

#include "engine/core/Log.h"
#include "sdk/ads/AdNative.h"
#include "sdk/ads/AdSdk.h"
#include "sdk/ads/ExpressAd.h"
#include "src/ads/ADManager.h"
#include "src/ads/AdSlotBuilder.h"
#include "src/ads/AppDownloadListener.h"
#include "src/ads/DislikeInteractionListener.h"
#include "src/ads/ExpressAdInteractionListener.h"
#include "src/ads/ExpressAdListener.h"
#include "src/libCommon/CommTrace.h"

namespace {
// Handed to the express listeners; it is not the slot table's nType, where a banner is 3.
constexpr int kType = 1;

float ReadSeconds(const std::map<std::string, std::string>& params) {
    auto it = params.find("t");
    if (it == params.end()) return 15;
    try {
        size_t used = 0;
        // stof stops at the first character it cannot use, so "30s" gives 30 with used 2 of 3 and
        // is refused. Text without a number throws and also ends at 15.
        const float v = std::stof(it->second, &used);
        // Beyond a day the banner would never change; a bad value keeps the default.
        if (used == it->second.size() && std::isfinite(v) && v >= 0 && v <= 86400) return v;
    } catch (...) {
    }
    libCommon::CommTrace::Error("bad banner interval t:" + it->second);
    return 15;
}
} // namespace

bool BannerAd::LoadAd(OnFinish onFinish) {
    _intervalTime = ReadSeconds(parseParam());
    // The old advert has to be destroyed through the layer before its handle is replaced.
    ReleaseHandle();
    _bIsCached = false;
    _onLoaded = std::move(onFinish);
    // Set before the request, so an answer arriving during the call can clear it without being
    // overwritten.
    _bLoading = true;
    // Ad records are sent under this id, which stays empty until the first load.
    _szSlotID = _slotCfg.nSlotID;
    engine::Log::Info("BannerAd !!" + _szSlotID);
    adsdk::AdSlot slot = AdSlotBuilder::Build(_cfg, _slotCfg);
    slot.expressWidth = 600;
    slot.expressHeight = 90;
    slot.adCount = 1;
    auto self = std::static_pointer_cast<BaseExpressAd>(shared_from_this());
    auto listener = std::make_shared<ExpressAdListener>(self, _Mgr->MainID(), kType);
    if (auto native = _Mgr->adNative())
        native->LoadExpressBannerAd(slot, listener, _cfg.bMainThID);
    else
        listener->OnError(-1, "ad native is null");
    // True even when the request failed at once; the result travels through the callback.
    return true;
}

void BannerAd::onCached() {
    _bIsCached = true;
    _bLoading = false;
    if (_onLoaded) _onLoaded(0);
    onLoad();
}

bool BannerAd::DoShowAd(OnFinish onFinish) {
    // Both refusals return before onFinish is stored, and ShowAd turns them into -2.
    if (!_bIsCached) return false;
    if (!_AdObj) {
        libCommon::CommTrace::Error("请先加载广告");
        return false;
    }
    _onShowEnd = std::move(onFinish);
    // The layer takes milliseconds: 2.5 becomes 2500, and 0 is replaced by the 15-second default.
    _AdObj->SetSlideIntervalTime(_intervalTime == 0 ? 15000 : static_cast<int>(_intervalTime * 1000));
    auto self = std::static_pointer_cast<BaseExpressAd>(shared_from_this());
    const std::thread::id mainId = _Mgr->MainID();
    _AdObj->SetDownloadListener(std::make_shared<AppDownloadListener>(self, mainId));
    adsdk::AdSdk::ShowExpressBannerAd(_AdObj,
                                      std::make_shared<ExpressAdInteractionListener>(self, mainId, kType),
                                      std::make_shared<DislikeInteractionListener>(self, mainId, kType));
    return true;
}

void BannerAd::OnClose(ExpressAdInteractionListener*) {
    ReleaseHandle();
    _bIsCached = false;
    // Answered last, so a callback that loads again starts from an emptied placement and its new
    // state is not wiped afterwards.
    if (_onShowEnd) _onShowEnd(0);
}

void BannerAd::OnError(const std::string& szError) {
    // With the flag cleared and the handle gone, a later background check may load again.
    _bLoading = false;
    ReleaseHandle();
    _bIsCached = false;
    libCommon::CommTrace::Error("bannerAdError:" + szError);
    if (_onShowEnd) _onShowEnd(-1);
    if (_onLoaded) _onLoaded(-1);
}
