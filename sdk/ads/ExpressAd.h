#pragma once
#include <memory>

#include "engine/core/Ref.h"
#include "sdk/ads/AdSlot.h"
#include "sdk/ads/HouseAd.h"

namespace adsdk {

class BannerView;
class IAppDownloadListener;

// A loaded express advert, shown as a banner (AdSdk::ShowExpressBannerAd).
class ExpressAd {
public:
    ExpressAd(AdSlot slot, std::vector<HouseAd> adverts)
        : _slot(std::move(slot)), _adverts(std::move(adverts)) {}

    // Milliseconds between two house adverts of the banner; below 1000 keeps one advert.
    void SetSlideIntervalTime(int ms) { _slideMs = ms; }
    int SlideIntervalTime() const { return _slideMs; }
    void SetDownloadListener(std::shared_ptr<IAppDownloadListener> listener) {
        _download = std::move(listener);
    }

    const AdSlot& Slot() const { return _slot; }
    const std::vector<HouseAd>& Adverts() const { return _adverts; }
    bool Disposed() const { return _disposed; }
    // The banner on screen, if shown.
    engine::Ref<BannerView> View() const { return _view; }

private:
    friend class AdSdk;
    AdSlot _slot;
    std::vector<HouseAd> _adverts;
    int _slideMs = 0;
    bool _disposed = false;
    std::shared_ptr<IAppDownloadListener> _download;
    engine::Ref<BannerView> _view;
};

} // namespace adsdk
