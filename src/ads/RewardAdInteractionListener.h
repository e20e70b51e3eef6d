/*
 * Receives one play's events and keeps its reward. The object is copied as a whole at the close,
 * so a new field must be copyable to travel with it.
 */
#pragma once
#include "sdk/ads/AdListeners.h"
#include "src/ads/AdListenerBase.h"
#include "src/ads/RewardAd.h"

// A rewarded video's play callbacks; it records the reward for the placement's close.
class RewardAdInteractionListener : public adsdk::IRewardAdInteractionListener, AdListenerBase<RewardAd> {
public:
    RewardAdInteractionListener(std::weak_ptr<RewardAd> ad, std::thread::id mainId, int type)
        : AdListenerBase(std::move(ad), mainId), _type(type) {}
    void OnAdShow() override;
    void OnAdVideoBarClick() override;
    void OnAdClose() override;
    void OnVideoSkip() override;
    void OnVideoComplete() override;
    void OnVideoError() override;
    void OnRewardVerify(bool verified, int amount, const std::string& name) override;

    // RewardVideoAdListener gives 1 to the normal listener and 2 to the one for playing again.
    int type() const { return _type; }
    // Stays false until OnRewardVerify comes, so a close without it counts as unverified.
    bool rewardVerify = false;
    int rewardAmount = 0;
    std::string rewardName;
    bool bIsClick = false, bIsSkip = false;

private:
    int _type;
};
