/*
 * Shows a reward video and passes its view's events to the listener, adding the reward check
 * before the close when the video completed.
 */
#include "sdk/ads/RewardVideoAd.h"

#include "sdk/ads/AdListeners.h"

namespace adsdk {

void RewardVideoAd::ShowRewardVideoAd() {
    Call call = TakeCaller();
    if (!BeginShow(call)) return;
    // Copied now, so the handler reports the reward as it stood when the show began.
    const std::string name = _rewardName;
    const int amount = _rewardAmount;
    // The reward is verified just before the close, and only for a video watched to its end.
    auto watched = std::make_shared<bool>(false);
    // `watched` is shared, so copies of the handler see one flag, and Complete can set it although
    // the lambda is not mutable.
    ShowView(true, call, [call, watched, name, amount](VideoAdView::Event e) {
        switch (e) {
        case VideoAdView::Event::Show:
            return call([](auto& l) { l.OnAdShow(); });
        case VideoAdView::Event::Click:
            return call([](auto& l) { l.OnAdVideoBarClick(); });
        case VideoAdView::Event::Skip:
            return call([](auto& l) { l.OnVideoSkip(); });
        case VideoAdView::Event::Complete:
            *watched = true;
            return call([](auto& l) { l.OnVideoComplete(); });
        case VideoAdView::Event::Close:
            if (*watched) call([name, amount](auto& l) { l.OnRewardVerify(true, amount, name); });
            return call([](auto& l) { l.OnAdClose(); });
        }
    });
}

} // namespace adsdk
