/*
 * Puts the pacing advert between chapters. IsShowAd tests the selected chapter against the
 * strength table, then either calls onFinish at once or hands it on to the installed shower, with
 * ShowAd as the fallback. Without a table from Create or SetCfg, play goes on with no advert.
 */
#include "src/progress/StrengthMgr.h"

#include <string>

#include "engine/core/Log.h"
#include "src/libCommon/CommTrace.h"
#include "src/libCommon/DelayEvent.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResLoader.h"

bool StrengthMgr::Create(resmgr::ResLoader* loader) {
    _loader = loader;
    _cfg = loader ? loader->LoadCfg<resmgr::StrengthConfigSet>() : nullptr;
    if (!_cfg) libCommon::CommTrace::Error("StrengthConfigSet is null by StrengthMgr.Create");
    return true;
}

bool StrengthMgr::NeedsAd(const resmgr::StrengthConfigSet* cfg, int nChID) {
    if (!cfg) return false;
    int64_t prev = 0;
    // A row covers the chapters after the previous row's showCh up to its own, so the rows must
    // stand in ascending showCh order.
    for (const resmgr::StrengthConfig& row : cfg->dataSet) {
        if (row.showCh < nChID) {
            prev = row.showCh;
            continue;
        }
        // 64-bit: table values are not range-checked and must not overflow here.
        const int64_t r = nChID - prev;
        // Picks the last showNum of each totalNum chapters: with 1 and 3, r = 2 gives 3 % 3 = 0
        // (no) and r = 3 gives 4 % 3 = 1 (yes). A totalNum of 0 skips the modulo, which would
        // divide by zero; from r = 1 on, m then exceeds showNum and the answer is no.
        int64_t m = r + row.showNum;
        if (row.totalNum != 0) m %= row.totalNum;
        return m >= 1 && m <= row.showNum;
    }
    return false;
}

void StrengthMgr::IsShowAd(std::function<void()> onFinish) {
    GameData* gd = GameData::Instance();
    const int ch = gd ? gd->SelChID() : 0;
    if (!NeedsAd(_cfg.get(), ch)) {
        if (onFinish) onFinish();
        return;
    }
    auto done = [onFinish](int) {
        if (onFinish) onFinish();
    };
    if (_adShower)
        _adShower(kPacingAdId, done);
    else
        ShowAd(kPacingAdId, done);
}

void StrengthMgr::ShowAd(int nId, std::function<void(int)> onFinish) {
    engine::Log::Info("show Ad:" + std::to_string(nId));
    libCommon::DelayEvent::AddEvent(
        [onFinish] {
            if (onFinish) onFinish(0);
        },
        kLocalAdMs);
}
