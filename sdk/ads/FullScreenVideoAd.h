#pragma once
#include <map>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "sdk/ads/AdSlot.h"
#include "sdk/ads/HouseAd.h"

namespace adsdk {

class IAppDownloadListener;
class IFullScreenVideoAdInteractionListener;
class VideoAdView;

// A loaded full-screen video. Its interaction callbacks come on the main thread when asked for.
class FullScreenVideoAd : public std::enable_shared_from_this<FullScreenVideoAd> {
public:
    FullScreenVideoAd(AdSlot slot, HouseAd ad, bool failOnShow, std::map<std::string, std::string> extra)
        : _slot(std::move(slot)), _ad(std::move(ad)), _failOnShow(failOnShow), _extra(std::move(extra)) {}

    void SetFullScreenVideoAdInteractionListener(std::shared_ptr<IFullScreenVideoAdInteractionListener> l,
                                                 bool callbackOnMainThread = true);
    void SetDownloadListener(std::shared_ptr<IAppDownloadListener> l, bool callbackOnMainThread = true);
    // Covers the screen with the video; a video error when the advert cannot be shown.
    void ShowFullScreenVideoAd();
    // Media-extra values ("expireTimestamp", "materialMetaIsFromPreload"); "" for other keys.
    std::string GetMediaExtraInfo(const std::string& key) const;
    void Dispose();

    const HouseAd& Advert() const { return _ad; }
    engine::Ref<VideoAdView> View() const { return _view; }

private:
    AdSlot _slot;
    HouseAd _ad;
    bool _failOnShow = false, _mainThread = true, _shown = false;
    std::map<std::string, std::string> _extra;
    std::shared_ptr<IFullScreenVideoAdInteractionListener> _listener;
    std::shared_ptr<IAppDownloadListener> _download;
    std::weak_ptr<IFullScreenVideoAdInteractionListener> _shownListener;
    engine::Ref<VideoAdView> _view;
};

} // namespace adsdk
