#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "sdk/ads/AdSdk.h"
#include "sdk/ads/AdSlot.h"
#include "sdk/ads/HouseAd.h"
#include "sdk/ads/VideoAdView.h"

namespace adsdk {

class IAppDownloadListener;

// What full-screen and rewarded videos share: the loaded advert, its media-extra values, the
// interaction listener L and the once-only showing.
template <class L> class VideoAd {
public:
    VideoAd(AdSlot slot, HouseAd ad, bool failOnShow, std::map<std::string, std::string> extra)
        : _slot(std::move(slot)), _ad(std::move(ad)), _failOnShow(failOnShow), _extra(std::move(extra)) {}

    void SetDownloadListener(std::shared_ptr<IAppDownloadListener> l, bool = true) {
        _download = std::move(l);
    }
    // Media-extra values ("expireTimestamp", "materialMetaIsFromPreload"); "" for other keys.
    std::string GetMediaExtraInfo(const std::string& key) const {
        auto it = _extra.find(key);
        return it == _extra.end() ? "" : it->second;
    }
    void Dispose() {
        if (_view) engine::Destroy(_view->gameObject());
        _view = nullptr;
        _listener = nullptr;
        _download = nullptr;
    }

    const HouseAd& Advert() const { return _ad; }
    engine::Ref<VideoAdView> View() const { return _view; }

protected:
    using Call = std::function<void(std::function<void(L&)>)>;

    void SetListener(std::shared_ptr<L> l, bool callbackOnMainThread) {
        _listener = std::move(l);
        _mainThread = callbackOnMainThread;
    }
    // The listener's calls for this showing, on the thread it asked for. The listener goes with the
    // showing: an advert shows once, and keeps no cycle with its listener.
    Call TakeCaller() {
        auto listener = _listener ? std::move(_listener) : _shownListener.lock();
        _shownListener = listener;
        const bool main = _mainThread;
        return [listener, main](std::function<void(L&)> f) {
            if (!listener) return;
            if (main)
                f(*listener);
            else
                AdSdk::Deliver(false, [listener, f] { f(*listener); });
        };
    }
    // False, after a video error, when the advert may not be shown (failing, or shown before).
    bool BeginShow(const Call& call) {
        if (_failOnShow || _shown) {
            call([](L& l) { l.OnVideoError(); });
            return false;
        }
        _shown = true;
        return true;
    }
    // Covers the screen; a video error when the view cannot be made.
    void ShowView(bool rewarded, const Call& call, std::function<void(VideoAdView::Event)> onEvent) {
        const AdSettings& s = AdSdk::Settings();
        _view = VideoAdView::Show(_ad, rewarded, s.videoSeconds, s.skipAfterSeconds, std::move(onEvent));
        if (!_view) call([](L& l) { l.OnVideoError(); });
    }

private:
    AdSlot _slot;
    HouseAd _ad;
    bool _failOnShow = false, _mainThread = true, _shown = false;
    std::map<std::string, std::string> _extra;
    std::shared_ptr<L> _listener;
    std::weak_ptr<L> _shownListener;
    std::shared_ptr<IAppDownloadListener> _download;
    engine::Ref<VideoAdView> _view;
};

} // namespace adsdk
