/*
 * Receives the outcome of a banner load and passes it to the placement, which it refers to only
 * weakly.
 */
#pragma once
#include "sdk/ads/AdListeners.h"
#include "src/ads/AdListenerBase.h"
#include "src/ads/BaseExpressAd.h"

// The banner's load callbacks.
class ExpressAdListener : public adsdk::IExpressAdListener, AdListenerBase<BaseExpressAd> {
public:
    ExpressAdListener(std::weak_ptr<BaseExpressAd> ad, std::thread::id mainId, int type)
        : AdListenerBase(std::move(ad), mainId), _type(type) {}
    void OnError(int code, const std::string& message) override;
    void OnExpressAdLoad(const std::vector<std::shared_ptr<adsdk::ExpressAd>>& ads) override;

private:
    // Goes into the log and error texts, as in "ExpressAdListener1 Error: ..." for type 1.
    int _type;
};
