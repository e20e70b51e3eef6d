/*
 * Releases the held express advert; with none held, nothing happens.
 */
#include "src/ads/BaseExpressAd.h"

#include "sdk/ads/AdSdk.h"

void BaseExpressAd::ReleaseHandle() {
    if (_AdObj) adsdk::AdSdk::DestroyExpressAd(_AdObj);
    _AdObj = nullptr;
}
