#pragma once
#include <memory>
#include <string>

#include "src/ads/BaseAd.h"

namespace adsdk {
class ExpressAd;
}
class ExpressAdInteractionListener;

// Base of the placements that show the layer's express adverts.
class BaseExpressAd : public BaseAd {
public:
    virtual void SetExpressAd(std::shared_ptr<adsdk::ExpressAd> ad) {
        _AdObj = std::move(ad);
        onCached();
    }
    virtual void onCached() {}
    virtual void OnClose(ExpressAdInteractionListener* /*result*/) {}
    virtual void OnError(const std::string& /*szError*/) {}
    void OnFailed(const std::string& szError) override { OnError(szError); }
    // Destroys the advert through the layer and forgets it.
    void ReleaseHandle();
    const std::shared_ptr<adsdk::ExpressAd>& AdObj() const { return _AdObj; }

protected:
    std::shared_ptr<adsdk::ExpressAd> _AdObj;
};
