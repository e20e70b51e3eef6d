/*
 * Forwards the windows' requests to one installed provider and supplies the fallback when there is
 * none. The Slot owns the provider, while Current hands out a plain pointer that callers should
 * not keep across another Install.
 */
#include "src/ui/WindowServices.h"

#include <string>

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"

namespace {
// A static inside the function is built on first use, so Install also works during the start-up of
// other static objects.
std::shared_ptr<WindowServices>& Slot() {
    static std::shared_ptr<WindowServices> provider;
    return provider;
}

void ReportMissing(const std::string& what) {
    std::string msg = "no advert or achievement provider by " + what;
    engine::Log::Error(msg);
    libCommon::CommTrace::Error(msg);
}
} // namespace

WindowServices* WindowServices::Current() {
    return Slot().get();
}
void WindowServices::Install(std::shared_ptr<WindowServices> provider) {
    Slot() = std::move(provider);
}

void WindowServices::DoLoadAd(int nId, std::function<void(int)> onFinish) {
    if (WindowServices* p = Current()) return p->LoadAd(nId, std::move(onFinish));
    ReportMissing("LoadAd");
    if (onFinish) onFinish(-1);
}

void WindowServices::DoShowAd(int nId, std::function<void(int)> onFinish) {
    if (WindowServices* p = Current()) return p->ShowAd(nId, std::move(onFinish));
    ReportMissing("ShowAd");
    if (onFinish) onFinish(-1);
}

// A missing provider is not reported here: pacing is optional, and the caller's next step must
// still run.
void WindowServices::DoIsShowAd(std::function<void()> onFinish) {
    if (WindowServices* p = Current()) return p->IsShowAd(std::move(onFinish));
    if (onFinish) onFinish();
}

void WindowServices::DoOpenAttainment() {
    if (WindowServices* p = Current()) return p->OpenAttainment();
    ReportMissing("OpenAttainment");
}
