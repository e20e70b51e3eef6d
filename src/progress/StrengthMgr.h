#pragma once
#include <functional>
#include <memory>

#include "src/libCommon/MySingleinst.h"
#include "src/progress/ILocalAd.h"
#include "src/resmgr/ConfigTables.h"

namespace resmgr {
class ResLoader;
}

// Decides whether the pacing advert (slot 2) comes before the next chapter, from the number of
// the chapter just passed and the rows of the strength table; nothing is counted or stored.
// Also the local advert provider of builds without an advertising SDK.
class StrengthMgr : public libCommon::MySingleinst<StrengthMgr>, public ILocalAd {
public:
    BP_TYPE_NAME("StrengthMgr")

    // Slot of the pacing advert.
    static constexpr int kPacingAdId = 2;
    // Milliseconds the local provider takes to "show" an advert.
    static constexpr int64_t kLocalAdMs = 100;

    using ShowAdFunc = std::function<void(int nId, std::function<void(int)> onFinish)>;

    // Keeps the loader and (re)loads the strength table; a missing table is logged and pacing
    // then shows nothing. Always true.
    bool Create(resmgr::ResLoader* loader);
    // Shows the pacing advert when the selected chapter calls for one, then onFinish (whatever
    // the advert's result); otherwise onFinish at once.
    void IsShowAd(std::function<void()> onFinish);
    // Local provider: logs "show Ad:" + nId and answers 0 100 ms later on the shared delayed events.
    void ShowAd(int nId, std::function<void(int)> onFinish) override;

    // Whether the chapter just passed is followed by the pacing advert under these rows.
    static bool NeedsAd(const resmgr::StrengthConfigSet* cfg, int nChID);

    // Where the pacing advert is shown; the ad manager installs itself here. Unset, the local
    // provider answers, as the ad manager itself does without an SDK.
    void SetAdShower(ShowAdFunc shower) { _adShower = std::move(shower); }
    // Replaces the table (tests, tools).
    void SetCfg(std::shared_ptr<resmgr::StrengthConfigSet> cfg) { _cfg = std::move(cfg); }
    const std::shared_ptr<resmgr::StrengthConfigSet>& Cfg() const { return _cfg; }

private:
    resmgr::ResLoader* _loader = nullptr;
    std::shared_ptr<resmgr::StrengthConfigSet> _cfg;
    ShowAdFunc _adShower;
};
