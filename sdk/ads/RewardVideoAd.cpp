#include "sdk/ads/RewardVideoAd.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "sdk/ads/AdListeners.h"
#include "sdk/ads/AdSdk.h"
#include "sdk/ads/VideoAdView.h"

namespace adsdk {

void RewardVideoAd::SetRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> l,
                                                   bool callbackOnMainThread) {
    _listener = std::move(l);
    _mainThread = callbackOnMainThread;
}

void RewardVideoAd::SetAgainRewardAdInteractionListener(std::shared_ptr<IRewardAdInteractionListener> l,
                                                        bool) {
    _again = std::move(l);
}

void RewardVideoAd::SetDownloadListener(std::shared_ptr<IAppDownloadListener> l, bool) {
    _download = std::move(l);
}

void RewardVideoAd::ShowRewardVideoAd() {
    // The listener goes with the showing: an advert shows once, and keeps no cycle with its listener.
    auto listener = _listener ? std::move(_listener) : _shownListener.lock();
    _shownListener = listener;
    const bool main = _mainThread;
    auto call = [listener, main](std::function<void(IRewardAdInteractionListener&)> f) {
        if (!listener) return;
        if (main)
            f(*listener);
        else
            AdSdk::Deliver(false, [listener, f] { f(*listener); });
    };
    if (_failOnShow || _shown) {
        call([](auto& l) { l.OnVideoError(); });
        return;
    }
    _shown = true;
    const std::string name = _rewardName;
    const int amount = _rewardAmount;
    const AdSettings& s = AdSdk::Settings();
    // The reward is verified just before the close, and only for a video watched to its end.
    auto watched = std::make_shared<bool>(false);
    _view = VideoAdView::Show(
        _ad, true, s.videoSeconds, s.skipAfterSeconds, [call, watched, name, amount](VideoAdView::Event e) {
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
    if (!_view) call([](auto& l) { l.OnVideoError(); });
}

std::string RewardVideoAd::GetMediaExtraInfo(const std::string& key) const {
    auto it = _extra.find(key);
    return it == _extra.end() ? "" : it->second;
}

void RewardVideoAd::Dispose() {
    if (_view) engine::Destroy(_view->gameObject());
    _view = nullptr;
    _listener = nullptr;
    _again = nullptr;
    _download = nullptr;
}

} // namespace adsdk
