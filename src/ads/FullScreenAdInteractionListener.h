/*
 * Receives the events of one video's play. FullScreenAdListener makes a new one for a loaded video
 * and installs it before the placement gets that video.
 */
#pragma once
#include "sdk/ads/AdListeners.h"
#include "src/ads/AdListenerBase.h"
#include "src/ads/FullScreenAd.h"

// A full-screen video's play callbacks.
class FullScreenAdInteractionListener : public adsdk::IFullScreenVideoAdInteractionListener,
                                        AdListenerBase<FullScreenAd> {
public:
    // The weak reference avoids an ownership cycle of placement, video and listener.
    FullScreenAdInteractionListener(std::weak_ptr<FullScreenAd> ad, std::thread::id mainId)
        : AdListenerBase(std::move(ad), mainId) {}
    void OnAdShow() override;
    void OnAdVideoBarClick() override;
    void OnAdClose() override;
    void OnVideoComplete() override;
    void OnSkippedVideo() override;
    void OnVideoError() override;
};
