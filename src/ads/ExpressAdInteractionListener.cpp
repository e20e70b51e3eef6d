/*
 * Turns the events of a banner on screen into log lines and calls on the placement. A click, a
 * show and a close are passed on through Act, while render results and removal are only logged.
 * Act may run its function later on the main thread, so what the function needs is captured
 * beforehand.
 */
#include "src/ads/ExpressAdInteractionListener.h"

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"

using libCommon::CommTrace;

void ExpressAdInteractionListener::OnAdClicked(int) {
    engine::Log::Info("express OnAdClicked,type:" + std::to_string(_type));
    if (OnMain()) CommTrace::Log("OnAdClicked:" + std::to_string(_type));
    bIsClick = true;
    Act([](BaseExpressAd& ad) { ad.onClick(); });
}

void ExpressAdInteractionListener::OnAdShow(int) {
    CommTrace::Log(Fmt("express OnAdShow,type:{0} on main thread: {1}", {std::to_string(_type)}));
    Act([](BaseExpressAd& ad) { ad.onShow(); });
}

void ExpressAdInteractionListener::OnAdViewRenderError(int code, const std::string& message) {
    engine::Log::Error("express OnAdViewRenderError,type:" + std::to_string(_type));
    // Message "no view", code 5 and type 2 give "OnAdViewRenderError:no view->code:5 :2". The
    // placement is not told.
    if (OnMain())
        CommTrace::Log(
            libCommon::CompositeFormat::Format("OnAdViewRenderError:{0}->code:{1} :{2}",
                                               {message, std::to_string(code), std::to_string(_type)}));
}

void ExpressAdInteractionListener::OnAdViewRenderSucc(float, float) {
    engine::Log::Info("express OnAdViewRenderSucc,type:" + std::to_string(_type));
    if (OnMain()) CommTrace::Log("OnAdViewRenderSucc:" + std::to_string(_type));
}

void ExpressAdInteractionListener::OnAdClose() {
    CommTrace::Log(Fmt("4 ExpressVideoAd{0} close  on main thread: {1}", {std::to_string(_type)}));
    // Off the main thread the raw pointer could dangle by the time the function runs, so null goes
    // instead and OnClose has to accept that.
    ExpressAdInteractionListener* self = OnMain() ? this : nullptr; // a handed-over close may outlive it
    Act([self](BaseExpressAd& ad) { ad.OnClose(self); });
}

void ExpressAdInteractionListener::OnAdRemoved() {
    engine::Log::Info("express onAdRemoved,type:" + std::to_string(_type));
    if (OnMain()) CommTrace::Log("onAdRemoved:" + std::to_string(_type));
}
