#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "sdk/ads/AdSlot.h"
#include "sdk/ads/HouseAd.h"

namespace adsdk {

class IAppDownloadListener;
class IRewardAdInteractionListener;
class VideoAdView;

// A loaded rewarded video. The reward is verified only when the video was watched to its end;
// a skipped video closes unverified. Callbacks on the main thread when asked for.
class RewardVideoAd : public std::enable_shared_from_this<RewardVideoAd> {
public:
    RewardVideoAd(AdSlot slot, HouseAd ad, bool failOnShow, std::map<std::string, std::string> extra,
                  std::string rewardName, int rewardAmount)
        : _slot(std::move(slot)), _ad(std::move(ad)), _failOnShow(failOnShow), _extra(std::move(extra)),
          _rewardName(std::move(rewardName)), _rewardAmount(rewardAmount) {}

    void SetRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> l,
                                        bool callbackOnMainThread = true);
    // Kept for a second viewing offered by the advert; our house adverts offer none.
    void SetAgainRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> l,
                                             bool callbackOnMainThread = true);
    void SetDownloadListener(std::shared_ptr<IAppDownloadListener> l, bool callbackOnMainThread = true);
    void ShowRewardVideoAd();
    std::string GetMediaExtraInfo(const std::string& key) const;
    void Dispose();

    const HouseAd& Advert() const { return _ad; }
    engine::Ref<VideoAdView> View() const { return _view; }

private:
    AdSlot _slot;
    HouseAd _ad;
    bool _failOnShow = false, _mainThread = true, _shown = false;
    std::map<std::string, std::string> _extra;
    std::string _rewardName;
    int _rewardAmount = 0;
    std::shared_ptr<IRewardAdInteractionListener> _listener, _again;
    std::shared_ptr<IAppDownloadListener> _download;
    std::weak_ptr<IRewardAdInteractionListener> _shownListener;
    engine::Ref<VideoAdView> _view;
};

} // namespace adsdk
