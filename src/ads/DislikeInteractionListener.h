/*
 * Listens to the dislike dialog through a weak reference, so that the listener does not keep the
 * banner advert alive.
 */
#pragma once
#include "sdk/ads/AdListeners.h"
#include "src/ads/AdListenerBase.h"
#include "src/ads/BaseExpressAd.h"

// The banner's dislike dialog: a chosen reason destroys the banner advert.
class DislikeInteractionListener : public adsdk::IDislikeInteractionListener, AdListenerBase<BaseExpressAd> {
public:
    DislikeInteractionListener(std::weak_ptr<BaseExpressAd> ad, std::thread::id mainId, int type)
        : AdListenerBase(std::move(ad), mainId), _type(type) {}
    void OnCancel() override;
    void OnShow() override;
    void OnSelected(int position, const std::string& reason, bool enforce) override;

private:
    // Appears only in the log text; it does not alter how an event is handled.
    int _type;
};
