/*
 * Passes the events of a playing full-screen video to its placement through Act. Skipping or
 * completing does not end the show: only OnAdClose and OnVideoError lead to the end callback, with
 * 0 and -1.
 */
#include "src/ads/FullScreenAdInteractionListener.h"

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"

using libCommon::CommTrace;

void FullScreenAdInteractionListener::OnAdShow() {
    CommTrace::Log(Fmt("1 fullVideoAd show  on main thread: {0}"));
    Act([](FullScreenAd& ad) { ad.onShow(); });
}

void FullScreenAdInteractionListener::OnAdVideoBarClick() {
    CommTrace::Log(Fmt("fullVideoAd click  on main thread: {0}"));
    Act([](FullScreenAd& ad) {
        // Written before onClick, so that code run from there sees the flag.
        ad.bIsClick = true;
        ad.onClick();
    });
}

void FullScreenAdInteractionListener::OnAdClose() {
    CommTrace::Log(Fmt("4 fullVideoAd close  on main thread: {0}"));
    Act([](FullScreenAd& ad) { ad.OnClose(); });
}

void FullScreenAdInteractionListener::OnVideoComplete() {
    CommTrace::Log(Fmt("fullVideoAd complete  on main thread: {0}"));
}

void FullScreenAdInteractionListener::OnSkippedVideo() {
    engine::Log::Info(Fmt("fullScreenVideoAd OnSkippedVideo  on main thread: {0}"));
    Act([](FullScreenAd& ad) {
        ad.bIsSkip = true;
        ad.onSkip();
    });
}

void FullScreenAdInteractionListener::OnVideoError() {
    // Built now, because the text is about the thread the event came on, not the one the function
    // runs on.
    const std::string text = Fmt("fullVideoAd error  on main thread: {0}");
    Act([text](FullScreenAd& ad) { ad.OnError(text); });
}
