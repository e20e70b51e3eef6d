#include "src/app/GameServices.h"

#include <memory>

#include "src/progress/StrengthMgr.h"
#include "src/ui/Attainment.h"

void GameServices::LoadAd(int /*nId*/, std::function<void(int)> onFinish) {
    if (onFinish) onFinish(0);
}

void GameServices::ShowAd(int nId, std::function<void(int)> onFinish) {
    if (StrengthMgr* sm = StrengthMgr::Instance()) return sm->ShowAd(nId, std::move(onFinish));
    if (onFinish) onFinish(-1);
}

void GameServices::IsShowAd(std::function<void()> onFinish) {
    if (StrengthMgr* sm = StrengthMgr::Instance()) return sm->IsShowAd(std::move(onFinish));
    if (onFinish) onFinish();
}

void GameServices::OpenAttainment() {
    Attainment::Load(nullptr);
}

void GameServices::Install() {
    WindowServices::Install(std::make_shared<GameServices>());
}
