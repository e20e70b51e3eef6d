#pragma once
#include <memory>

#include "sdk/ads/VideoAd.h"

namespace adsdk {

class IFullScreenVideoAdInteractionListener;

// A loaded full-screen video. Its interaction callbacks come on the main thread when asked for.
class FullScreenVideoAd : public VideoAd<IFullScreenVideoAdInteractionListener>,
                          public std::enable_shared_from_this<FullScreenVideoAd> {
public:
    using VideoAd::VideoAd;

    void SetFullScreenVideoAdInteractionListener(std::shared_ptr<IFullScreenVideoAdInteractionListener> l,
                                                 bool callbackOnMainThread = true) {
        SetListener(std::move(l), callbackOnMainThread);
    }
    // Covers the screen with the video; a video error when the advert cannot be shown.
    void ShowFullScreenVideoAd();
};

} // namespace adsdk
