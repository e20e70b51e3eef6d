/*
 * Passes the outcome of a banner load to the placement: an error as text, a result as the first
 * advert of the list.
 */
#include "src/ads/ExpressAdListener.h"

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"

void ExpressAdListener::OnError(int, const std::string& message) {
    engine::Log::Error(
        Fmt("ExpressAdListener{0} Error: {1}  on main thread: {2}", {std::to_string(_type), message}));
    if (!OnMain()) return;
    const std::string text = "ExpressAdListener" + std::to_string(_type) + " Error: " + message;
    Act([text](BaseExpressAd& ad) { ad.OnFailed(text); });
}

void ExpressAdListener::OnExpressAdLoad(const std::vector<std::shared_ptr<adsdk::ExpressAd>>& ads) {
    if (OnMain()) libCommon::CommTrace::Log("OnExpressAdLoad" + std::to_string(_type));
    // front() on an empty vector is undefined, so this check must stay ahead of it.
    if (ads.empty()) return;
    // A shared_ptr of its own keeps the advert alive until the function has run.
    std::shared_ptr<adsdk::ExpressAd> first = ads.front();
    Act([first](BaseExpressAd& ad) { ad.SetExpressAd(first); });
}
