/*
 * Follows a full-screen load from request to cached video. A loaded video first gets its
 * interaction and download listeners and is then stored in the placement; the later cached event
 * marks it ready to show.
 */
#include "src/ads/FullScreenAdListener.h"

#include "engine/core/Log.h"
#include "sdk/ads/FullScreenVideoAd.h"
#include "src/ads/AppDownloadListener.h"
#include "src/ads/FullScreenAdInteractionListener.h"
#include "src/libCommon/CommTrace.h"

void FullScreenAdListener::OnError(int, const std::string& message) {
    engine::Log::Error(Fmt("OnFullError: {0}  on main thread: {1}", {message}));
    if (!OnMain()) return;
    // "ad native is null" from LoadAd is finally traced as "FSAdError:OnFullError: ad native is
    // null".
    const std::string text = "OnFullError: " + message;
    Act([text](FullScreenAd& ad) { ad.OnError(text); });
}

void FullScreenAdListener::OnFullScreenVideoAdLoad(std::shared_ptr<adsdk::FullScreenVideoAd> video) {
    // The video is used at once, so it must not be null.
    libCommon::CommTrace::debug(
        "OnFullVideoAdLoad info:  expireTimestamp=" + video->GetMediaExtraInfo("expireTimestamp") +
        ",materialMetaIsFromPreload=" + video->GetMediaExtraInfo("materialMetaIsFromPreload"));
    libCommon::CommTrace::debug(Fmt("OnFullVideoAdLoad on main thread: {0}"));
    if (OnMain()) libCommon::CommTrace::Log("OnFullVideoAdLoad");
    // Copies for the function, which may run after this listener is gone and so must not capture
    // this.
    const std::thread::id mainId = _mainThreadId;
    const bool main = _main;
    std::weak_ptr<FullScreenAd> weak = _ad;
    Act([video, mainId, main, weak](FullScreenAd& ad) {
        video->SetFullScreenVideoAdInteractionListener(
            std::make_shared<FullScreenAdInteractionListener>(weak, mainId), main);
        video->SetDownloadListener(std::make_shared<AppDownloadListener>(weak, mainId), main);
        // Stored last, so the placement does not get a video that still lacks its listeners.
        ad.SetAd(video);
    });
}

// Only logged; readiness comes from the overload that takes the video.
void FullScreenAdListener::OnFullScreenVideoCached() {
    libCommon::CommTrace::debug(Fmt("OnFullVideoCached  on main thread: {0}"));
    if (OnMain()) libCommon::CommTrace::Log("OnFullVideoCached");
}

// The video passed in is ignored: DoShowAd uses the one stored by the load event, so that event
// has to be handled first.
void FullScreenAdListener::OnFullScreenVideoCached(std::shared_ptr<adsdk::FullScreenVideoAd>) {
    libCommon::CommTrace::Log(Fmt("OnFullVideoCached FullVideoAd ad on main thread: {0}"));
    Act([](FullScreenAd& ad) { ad.onCached(); });
}
