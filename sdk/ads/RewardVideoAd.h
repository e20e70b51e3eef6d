#pragma once
#include <map>
#include <memory>
#include <string>

#include "sdk/ads/VideoAd.h"

namespace adsdk {

class IRewardAdInteractionListener;

// A loaded rewarded video. The reward is verified only when the video was watched to its end;
// a skipped video closes unverified. Callbacks on the main thread when asked for.
class RewardVideoAd : public VideoAd<IRewardAdInteractionListener>,
                      public std::enable_shared_from_this<RewardVideoAd> {
public:
    RewardVideoAd(AdSlot slot, HouseAd ad, bool failOnShow, std::map<std::string, std::string> extra,
                  std::string rewardName, int rewardAmount)
        : VideoAd(std::move(slot), std::move(ad), failOnShow, std::move(extra)),
          _rewardName(std::move(rewardName)), _rewardAmount(rewardAmount) {}

    void SetRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> l,
                                        bool callbackOnMainThread = true) {
        SetListener(std::move(l), callbackOnMainThread);
    }
    // Kept for a second viewing offered by the advert; our house adverts offer none.
    void SetAgainRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> l, bool = true) {
        _again = std::move(l);
    }
    void ShowRewardVideoAd();
    void Dispose() {
        VideoAd::Dispose();
        _again = nullptr;
    }

private:
    std::string _rewardName;
    int _rewardAmount = 0;
    std::shared_ptr<IRewardAdInteractionListener> _again;
};

} // namespace adsdk
