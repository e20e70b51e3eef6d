/*
 * Follows a rewarded load from request to cached video. The load event equips the video with its
 * listeners and stores it in the placement; the cached event then makes it showable.
 */
#include "src/ads/RewardVideoAdListener.h"

#include "engine/core/Log.h"
#include "sdk/ads/RewardVideoAd.h"
#include "src/ads/AppDownloadListener.h"
#include "src/ads/RewardAdInteractionListener.h"
#include "src/libCommon/CommTrace.h"

void RewardVideoAdListener::OnError(int, const std::string& message) {
    engine::Log::Error(Fmt("OnRewardError: {0}  on main thread: {1}", {message}));
    if (!OnMain()) return;
    // The code is dropped, so only text reaches the placement: "ad native is null" ends as
    // "RewAdError:OnRewardError: ad native is null" in the trace.
    const std::string text = "OnRewardError: " + message;
    Act([text](RewardAd& ad) { ad.OnError(text); });
}

void RewardVideoAdListener::OnRewardVideoAdLoad(std::shared_ptr<adsdk::RewardVideoAd> video) {
    // Calls the video directly, so it must not be null.
    libCommon::CommTrace::debug(
        "OnRewardVideoAdLoad info:  expireTimestamp=" + video->GetMediaExtraInfo("expireTimestamp") +
        ",materialMetaIsFromPreload=" + video->GetMediaExtraInfo("materialMetaIsFromPreload"));
    libCommon::CommTrace::debug(Fmt("OnRewardVideoAdLoad on main thread: {0}"));
    if (OnMain()) libCommon::CommTrace::Log("OnRewardVideoAdLoad");
    // Local copies, since the function may outlive this listener; capturing video also keeps the
    // video alive until then.
    const std::thread::id mainId = _mainThreadId;
    const bool main = _main;
    std::weak_ptr<RewardAd> weak = _ad;
    Act([video, mainId, main, weak](RewardAd& ad) {
        video->SetRewardAdInteractionListener(std::make_shared<RewardAdInteractionListener>(weak, mainId, 1),
                                              main);
        // A separate listener for playing again has reward fields of its own, so the two plays do
        // not overwrite each other's result.
        video->SetAgainRewardAdInteractionListener(
            std::make_shared<RewardAdInteractionListener>(weak, mainId, 2), main);
        video->SetDownloadListener(std::make_shared<AppDownloadListener>(weak, mainId), main);
        // Comes after the listeners are set, so that a stored video can already report its events.
        ad.SetAd(video);
    });
}

// Does not mark anything ready; the overload with the video does that.
void RewardVideoAdListener::OnRewardVideoCached() {
    libCommon::CommTrace::debug(Fmt("OnRewardVideoCached  on main thread: {0}"));
    if (OnMain()) libCommon::CommTrace::Log("OnRewardVideoCached");
}

// Works on the placement's stored video and not on the argument, so the load event has to be
// handled first.
void RewardVideoAdListener::OnRewardVideoCached(std::shared_ptr<adsdk::RewardVideoAd>) {
    libCommon::CommTrace::Log(Fmt("OnRewardVideoCached RewardVideoAd ad on main thread: {0}"));
    Act([](RewardAd& ad) { ad.onCached(); });
}
