#pragma once
#include "src/ui/WindowServices.h"

// The windows' adverts and achievements on a desktop build without an advertising SDK: the
// strength manager is the local advert provider (a logged "advert" that completes), it decides the
// pacing between chapters, and the achievements window opens from its template.
class LocalWindowServices : public WindowServices {
public:
    // Nothing to load locally: ready at once.
    void LoadAd(int nId, std::function<void(int)> onFinish) override;
    void ShowAd(int nId, std::function<void(int)> onFinish) override;
    void IsShowAd(std::function<void()> onFinish) override;
    void OpenAttainment() override;
};
