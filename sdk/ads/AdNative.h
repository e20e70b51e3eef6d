#pragma once
#include <memory>

#include "sdk/ads/AdSlot.h"

namespace adsdk {

class IExpressAdListener;
class IFullScreenVideoAdListener;
class IRewardVideoAdListener;

// The ad loader. A load takes the layer's load time (frame time), then picks a house advert and
// reports it; scripted outcomes or the failure rate make it fail instead. Callbacks come on the
// main thread when `callbackOnMainThread`, otherwise on the worker thread.
class AdNative {
public:
    void LoadExpressBannerAd(const AdSlot& slot, std::shared_ptr<IExpressAdListener> listener,
                             bool callbackOnMainThread = true);
    void LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<IFullScreenVideoAdListener> listener,
                               bool callbackOnMainThread = true);
    void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<IRewardVideoAdListener> listener,
                           bool callbackOnMainThread = true);
};

} // namespace adsdk
