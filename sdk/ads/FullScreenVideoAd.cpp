#include "sdk/ads/FullScreenVideoAd.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "sdk/ads/AdListeners.h"
#include "sdk/ads/AdSdk.h"
#include "sdk/ads/VideoAdView.h"

namespace adsdk {

void FullScreenVideoAd::SetFullScreenVideoAdInteractionListener(
    std::shared_ptr<IFullScreenVideoAdInteractionListener> l, bool callbackOnMainThread) {
    _listener = std::move(l);
    _mainThread = callbackOnMainThread;
}

void FullScreenVideoAd::SetDownloadListener(std::shared_ptr<IAppDownloadListener> l, bool) {
    _download = std::move(l);
}

void FullScreenVideoAd::ShowFullScreenVideoAd() {
    // The listener goes with the showing: an advert shows once, and keeps no cycle with its listener.
    auto listener = _listener ? std::move(_listener) : _shownListener.lock();
    _shownListener = listener;
    const bool main = _mainThread;
    auto call = [listener, main](std::function<void(IFullScreenVideoAdInteractionListener&)> f) {
        if (!listener) return;
        if (main)
            f(*listener);
        else
            AdSdk::Deliver(false, [listener, f] { f(*listener); });
    };
    // An advert is shown once; a failing one reports a video error instead of showing.
    if (_failOnShow || _shown) {
        call([](auto& l) { l.OnVideoError(); });
        return;
    }
    _shown = true;
    const AdSettings& s = AdSdk::Settings();
    _view = VideoAdView::Show(_ad, false, s.videoSeconds, s.skipAfterSeconds, [call](VideoAdView::Event e) {
        switch (e) {
        case VideoAdView::Event::Show:
            return call([](auto& l) { l.OnAdShow(); });
        case VideoAdView::Event::Click:
            return call([](auto& l) { l.OnAdVideoBarClick(); });
        case VideoAdView::Event::Skip:
            return call([](auto& l) { l.OnSkippedVideo(); });
        case VideoAdView::Event::Complete:
            return call([](auto& l) { l.OnVideoComplete(); });
        case VideoAdView::Event::Close:
            return call([](auto& l) { l.OnAdClose(); });
        }
    });
    if (!_view) call([](auto& l) { l.OnVideoError(); });
}

std::string FullScreenVideoAd::GetMediaExtraInfo(const std::string& key) const {
    auto it = _extra.find(key);
    return it == _extra.end() ? "" : it->second;
}

void FullScreenVideoAd::Dispose() {
    if (_view) engine::Destroy(_view->gameObject());
    _view = nullptr;
    _listener = nullptr;
    _download = nullptr;
}

} // namespace adsdk
