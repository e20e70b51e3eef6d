/*
 * Receives a rewarded load's events, holding the placement weakly so that a pending request does
 * not keep it alive.
 */
#pragma once
#include "sdk/ads/AdListeners.h"
#include "src/ads/AdListenerBase.h"
#include "src/ads/RewardAd.h"

// The rewarded video's load callbacks.
class RewardVideoAdListener : public adsdk::IRewardVideoAdListener, AdListenerBase<RewardAd> {
public:
    RewardVideoAdListener(std::weak_ptr<RewardAd> ad, std::thread::id mainId, bool mainThreadCallbacks)
        : AdListenerBase(std::move(ad), mainId), _main(mainThreadCallbacks) {}
    void OnError(int code, const std::string& message) override;
    void OnRewardVideoAdLoad(std::shared_ptr<adsdk::RewardVideoAd> ad) override;
    void OnRewardVideoCached() override;
    void OnRewardVideoCached(std::shared_ptr<adsdk::RewardVideoAd> ad) override;
    // Ignores an express video: nothing is stored and the load stays open.
    void OnExpressRewardVideoAdLoad(std::shared_ptr<adsdk::ExpressAd>) override {}

private:
    // Decides the last argument of each listener setter called on the video.
    bool _main;
};
