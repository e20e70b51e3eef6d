#pragma once
#include <memory>

#include "src/ads/BaseAd.h"

namespace adsdk {
class RewardVideoAd;
}
class RewardAdInteractionListener;

// The rewarded video: its show callback gets 1 (not verified) or 2 (another reward name) and
// then 0, or 0 alone for a reward verified under the slot's name.
class RewardAd : public BaseAd {
public:
    bool LoadAd(OnFinish onFinish) override;
    bool isNullHandel() override { return !_rewardAd; }
    bool DoShowAd(OnFinish onFinish) override;

    void SetAd(std::shared_ptr<adsdk::RewardVideoAd> ad) { _rewardAd = std::move(ad); }
    void onCached();
    void OnClose(const RewardAdInteractionListener& result);
    void OnError(const std::string& szError);
    void OnFailed(const std::string& szError) override { OnError(szError); }
    bool isCached() const { return _bIsCached; }

private:
    void Drop();

    std::shared_ptr<adsdk::RewardVideoAd> _rewardAd;
    bool _bIsCached = false;
    OnFinish _onLoaded, _onShowEnd;
};
