#pragma once
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {
class Texture;
}
namespace resmgr {
class ResLoader;
}
class ChapterCfg;

// The picture behind the board, one per page of chapters ("gamebk/page" + the page number from
// 1). It lies in the world at the board's centre, behind every piece, scaled evenly to cover the
// whole board, so a board larger than the screen scrolls over it with the pieces. A page without
// a picture logs an error and shows the camera's plain sky colour.
//
// Each picture shown is reported to the event log: {"event":"background shown","chapter":N,
// "picture":"gamebk/page2","scale":S}. Needs a SpriteRenderer on its object.
class PageBackground : public engine::Behaviour {
public:
    BP_TYPE_NAME("PageBackground")

    static constexpr const char* kPrefix = "gamebk/page";
    static constexpr int kSortingOrder = -1000;
    // World z, far behind the pieces (the camera looks along +z).
    static constexpr float kDepth = 50;

    // The picture of chapter nChID's page, nPageChCount chapters a page (a count below 1 counts
    // as 1); ids below 1 are on page 1.
    static std::string PictureOf(int nChID, int nPageChCount);
    // The even scale at which a picture of pictureSize (world units) covers one screen
    // (10.8 × 19.2 units) plus the board's extra width and height; extras that are negative or not
    // numbers count as 0, and the scale is at most kMaxScale.
    static float CoverScale(engine::Vec2 pictureSize, float fWidthAdd, float fHeightAdd);
    static constexpr float kMaxScale = 100;

    // Shows the picture of cfg's page, loaded through loader; the one shown stays until the next
    // arrives.
    void Show(resmgr::ResLoader* loader, const ChapterCfg& cfg, int nPageChCount);

private:
    void Place(const std::shared_ptr<engine::Texture>& tex, const std::string& szName, int nChID,
               float fWidthAdd, float fHeightAdd);
    // Which request is the latest: an earlier one that arrives late is dropped.
    int _nRequest = 0;
};
