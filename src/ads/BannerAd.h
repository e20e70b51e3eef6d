#pragma once
#include "src/ads/BaseExpressAd.h"

// The express banner at the bottom of the screen.
class BannerAd : public BaseExpressAd {
public:
    bool LoadAd(OnFinish onFinish) override;
    bool isNullHandel() override { return !_AdObj; }
    bool DoShowAd(OnFinish onFinish) override;
    void onCached() override;
    void OnClose(ExpressAdInteractionListener* result) override;
    void OnError(const std::string& szError) override;

    // Seconds between two adverts of the banner (slot parameter "t", 15 when absent).
    float intervalTime() const { return _intervalTime; }
    bool isCached() const { return _bIsCached; }

private:
    float _intervalTime = 0;
    bool _bIsCached = false;
    OnFinish _onLoaded, _onShowEnd;
};
