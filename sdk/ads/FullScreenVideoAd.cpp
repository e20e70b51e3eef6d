/*
 * Shows a full-screen video and passes each event of its view to the matching listener method.
 * Nothing is opened when BeginShow returns false.
 */
#include "sdk/ads/FullScreenVideoAd.h"

#include "sdk/ads/AdListeners.h"

namespace adsdk {

void FullScreenVideoAd::ShowFullScreenVideoAd() {
    Call call = TakeCaller();
    if (!BeginShow(call)) return;
    // The handler captures its own copy of `call`, so it does not depend on this function's locals
    // when events arrive later.
    ShowView(false, call, [call](VideoAdView::Event e) {
        switch (e) {
        case VideoAdView::Event::Show:
            return call([](auto& l) { l.OnAdShow(); });
        case VideoAdView::Event::Click:
            return call([](auto& l) { l.OnAdVideoBarClick(); });
        case VideoAdView::Event::Skip:
            return call([](auto& l) { l.OnSkippedVideo(); });
        case VideoAdView::Event::Complete:
            return call([](auto& l) { l.OnVideoComplete(); });
        case VideoAdView::Event::Close:
            return call([](auto& l) { l.OnAdClose(); });
        }
    });
}

} // namespace adsdk
