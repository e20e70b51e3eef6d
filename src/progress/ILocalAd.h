#pragma once
#include <functional>

// Shows the advert of a slot and answers its result code (0 done, negative failed). The strength
// manager is one; the ad manager takes it as the provider for builds without an advertising SDK.
class ILocalAd {
public:
    virtual ~ILocalAd() = default;
    virtual void ShowAd(int nId, std::function<void(int)> onFinish) = 0;
};
