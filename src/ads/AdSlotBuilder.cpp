/*
 * Fills a request from the ad config and slot row; BannerAd adds its express size and count to the
 * result.
 */
#include "src/ads/AdSlotBuilder.h"

adsdk::AdSlot AdSlotBuilder::Build(const resmgr::AdConfig& cfg, const resmgr::AdTypeConfig& slot) {
    adsdk::AdSlot s;
    s.codeId = slot.nSlotID;
    s.supportDeepLink = true;
    s.imageWidth = kScreenW;
    s.imageHeight = kScreenH;
    s.userId = cfg.szUserID;
    s.orientation = adsdk::AdOrientation::Horizontal;
    s.downloadType = cfg.bshowDcDlg ? 1 : 0;
    return s;
}
