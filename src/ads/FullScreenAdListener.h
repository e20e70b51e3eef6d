/*
 * Receives a load's events and carries what the play listeners need later: the placement, the main
 * thread's id and the flag for main-thread callbacks.
 */
#pragma once
#include "sdk/ads/AdListeners.h"
#include "src/ads/AdListenerBase.h"
#include "src/ads/FullScreenAd.h"

// The full-screen video's load callbacks.
class FullScreenAdListener : public adsdk::IFullScreenVideoAdListener, AdListenerBase<FullScreenAd> {
public:
    FullScreenAdListener(std::weak_ptr<FullScreenAd> ad, std::thread::id mainId, bool mainThreadCallbacks)
        : AdListenerBase(std::move(ad), mainId), _main(mainThreadCallbacks) {}
    void OnError(int code, const std::string& message) override;
    void OnFullScreenVideoAdLoad(std::shared_ptr<adsdk::FullScreenVideoAd> ad) override;
    void OnFullScreenVideoCached() override;
    void OnFullScreenVideoCached(std::shared_ptr<adsdk::FullScreenVideoAd> ad) override;
    // An express video is ignored: it is neither stored nor does it end the load.
    void OnExpressFullScreenVideoAdLoad(std::shared_ptr<adsdk::ExpressAd>) override {}

private:
    // Passed to the video along with each listener set on it.
    bool _main;
};
