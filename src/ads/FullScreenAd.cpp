/*
 * Loads, shows and disposes of one full-screen video at a time. LoadAd drops the old video and
 * sends the request; the listener then calls SetAd and, once the video is cached, onCached, after
 * which DoShowAd works. OnClose or OnError drops the video again, so another show needs a new
 * load.
 */
#include "src/ads/FullScreenAd.h"

#include "engine/core/Log.h"
#include "sdk/ads/AdNative.h"
#include "sdk/ads/FullScreenVideoAd.h"
#include "src/ads/ADManager.h"
#include "src/ads/AdSlotBuilder.h"
#include "src/ads/FullScreenAdListener.h"
#include "src/libCommon/CommTrace.h"
#include "src/progress/GameData.h"

namespace {
constexpr int kFromChapter = 6; // the full-screen video loads only after this chapter
}

bool FullScreenAd::canLoad() {
    GameData* gd = GameData::Instance();
    // Chapter 6 itself is still too early; 7 is the first that passes.
    return gd && gd->SelChID() > kFromChapter;
}

bool FullScreenAd::LoadAd(OnFinish onFinish) {
    if (_AdObj) _AdObj->Dispose();
    _AdObj = nullptr;
    _bIsCached = false;
    _onLoaded = std::move(onFinish);
    _bLoading = true;
    _szSlotID = _slotCfg.nSlotID;
    engine::Log::Info("fsAdSOlid :" + _szSlotID);
    // shared_from_this needs the placement to be owned by a shared_ptr already.
    auto self = std::static_pointer_cast<FullScreenAd>(shared_from_this());
    auto listener = std::make_shared<FullScreenAdListener>(self, _Mgr->MainID(), _cfg.bMainThID);
    // Without a native object the listener's own OnError ends the load: on the main thread
    // onFinish gets -1, although LoadAd returns true.
    if (auto native = _Mgr->adNative())
        native->LoadFullScreenVideoAd(AdSlotBuilder::Build(_cfg, _slotCfg), listener, _cfg.bMainThID);
    else
        listener->OnError(-1, "ad native is null");
    return true;
}

void FullScreenAd::onCached() {
    _bIsCached = true;
    _bLoading = false;
    // Both flags are set first, so the callback can already show the video.
    if (_onLoaded) _onLoaded(0);
    onLoad();
}

bool FullScreenAd::DoShowAd(OnFinish onFinish) {
    if (!_bIsCached) return false;
    if (!_AdObj) {
        libCommon::CommTrace::Error("请先加载广告");
        return false;
    }
    // Stored only after both checks: a refused show answers false and drops onFinish uncalled.
    _onShowEnd = std::move(onFinish);
    _AdObj->ShowFullScreenVideoAd();
    return true;
}

void FullScreenAd::OnClose() {
    if (_AdObj) _AdObj->Dispose();
    _AdObj = nullptr;
    _bIsCached = false;
    if (_onShowEnd) _onShowEnd(0);
}

void FullScreenAd::OnError(const std::string& szError) {
    _bLoading = false;
    if (_AdObj) _AdObj->Dispose();
    _AdObj = nullptr;
    _bIsCached = false;
    libCommon::CommTrace::Error("FSAdError:" + szError);
    if (_onShowEnd) _onShowEnd(-1);
    if (_onLoaded) _onLoaded(-1);
}
