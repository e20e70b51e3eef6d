/*
 * Holds a video object and its cached flag, which change at different moments: SetAd stores the
 * object, and onCached makes it showable.
 */
#pragma once
#include <memory>

#include "src/ads/BaseAd.h"

namespace adsdk {
class FullScreenVideoAd;
}

// The full-screen video; it loads in the background only after chapter 6.
class FullScreenAd : public BaseAd {
public:
    bool canLoad() override;
    bool LoadAd(OnFinish onFinish) override;
    bool isNullHandel() override { return !_AdObj; }
    bool DoShowAd(OnFinish onFinish) override;

    void SetAd(std::shared_ptr<adsdk::FullScreenVideoAd> ad) { _AdObj = std::move(ad); }
    void onCached();
    void OnClose();
    void OnError(const std::string& szError);
    void OnFailed(const std::string& szError) override { OnError(szError); }
    bool isCached() const { return _bIsCached; }

    // Set by the interaction listener just before it calls onClick or onSkip.
    bool bIsClick = false, bIsSkip = false;

private:
    std::shared_ptr<adsdk::FullScreenVideoAd> _AdObj;
    bool _bIsCached = false;
    // Both get 0 on success (video cached, video closed) and -1 from OnError.
    OnFinish _onLoaded, _onShowEnd;
};
