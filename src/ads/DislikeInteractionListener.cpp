/*
 * Writes the dislike dialog's events to the logs and, once a reason is chosen, has the banner
 * advert release its handle. Showing or cancelling the dialog leaves the advert alone.
 */
#include "src/ads/DislikeInteractionListener.h"

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"

using libCommon::CommTrace;

void DislikeInteractionListener::OnCancel() {
    engine::Log::Info("express dislike OnCancel");
    if (OnMain()) CommTrace::Log("ExpressAdDislikeCallback cancle:" + std::to_string(_type));
}

void DislikeInteractionListener::OnShow() {
    engine::Log::Info("express dislike OnShow");
    if (OnMain()) CommTrace::Log("ExpressAdDislikeCallback OnShow:" + std::to_string(_type));
}

void DislikeInteractionListener::OnSelected(int, const std::string& reason, bool) {
    engine::Log::Info("express dislike OnSelected:" + reason);
    if (OnMain()) CommTrace::Log("ExpressAdDislikeCallback OnSelected:" + std::to_string(_type));
    // The position, the reason and the enforce flag make no difference here; any selection
    // releases the handle.
    Act([](BaseExpressAd& ad) { ad.ReleaseHandle(); });
}
