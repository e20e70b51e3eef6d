/*
 * Answers the windows' requests locally, passing adverts to StrengthMgr and achievements to the
 * Attainment window. Without a StrengthMgr the callback, if there is one, runs at once, so a
 * caller waiting for it still goes on.
 */
#include "src/main/LocalWindowServices.h"

#include "src/progress/StrengthMgr.h"
#include "src/ui/Attainment.h"

void LocalWindowServices::LoadAd(int /*nId*/, std::function<void(int)> onFinish) {
    if (onFinish) onFinish(0);
}

void LocalWindowServices::ShowAd(int nId, std::function<void(int)> onFinish) {
    // onFinish is moved only when a manager exists, so the other branch still holds it.
    if (StrengthMgr* sm = StrengthMgr::Instance())
        sm->ShowAd(nId, std::move(onFinish));
    else if (onFinish)
        onFinish(-1);
}

void LocalWindowServices::IsShowAd(std::function<void()> onFinish) {
    if (StrengthMgr* sm = StrengthMgr::Instance())
        sm->IsShowAd(std::move(onFinish));
    else if (onFinish)
        onFinish();
}

void LocalWindowServices::OpenAttainment() {
    Attainment::Load(nullptr);
}
