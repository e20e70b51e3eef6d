/*
 * Receives the events of a banner on screen and keeps the click flag. AdListenerBase is a private
 * base, so its Act and OnMain serve this class and not its callers.
 */
#pragma once
#include "sdk/ads/AdListeners.h"
#include "src/ads/AdListenerBase.h"
#include "src/ads/BaseExpressAd.h"

// The banner's show callbacks.
class ExpressAdInteractionListener : public adsdk::IExpressAdInteractionListener,
                                     AdListenerBase<BaseExpressAd> {
public:
    ExpressAdInteractionListener(std::weak_ptr<BaseExpressAd> ad, std::thread::id mainId, int type)
        : AdListenerBase(std::move(ad), mainId), _type(type) {}
    void OnAdClicked(int type) override;
    void OnAdShow(int type) override;
    void OnAdViewRenderError(int code, const std::string& message) override;
    void OnAdViewRenderSucc(float width, float height) override;
    void OnAdClose() override;
    void OnAdRemoved() override;

    // Set by OnAdClicked before the placement hears of the click; public, so that OnClose can read
    // it through the pointer it gets.
    bool bIsClick = false;

private:
    int _type;
};
