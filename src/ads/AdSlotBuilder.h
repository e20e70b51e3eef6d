#pragma once
#include "sdk/ads/AdSlot.h"
#include "src/resmgr/ConfigTables.h"

// The layer's request for a slot, as every placement builds it.
class AdSlotBuilder {
public:
    // Accepted picture size: the 1080 × 1920 reference screen in pixels.
    static constexpr int kScreenW = 1080, kScreenH = 1920;
    static adsdk::AdSlot Build(const resmgr::AdConfig& cfg, const resmgr::AdTypeConfig& slot);
};
