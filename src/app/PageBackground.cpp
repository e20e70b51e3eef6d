/*
 * Shows the background picture for a chapter's page, scaled to cover the camera's view. Show
 * derives the picture name from the chapter number and starts the load; Place then puts the
 * texture on this object's SpriteRenderer and sizes it with CoverScale. A request counter ties the
 * two together, so that only the answer to the latest request is shown.
 */
#include "src/app/PageBackground.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "src/level_records/ChapterCfg.h"
#include "src/libCommon/CommTrace.h"
#include "src/resmgr/ResLoader.h"

namespace {
// Used both to create the sprite and to work out its size for CoverScale; the two must agree or
// the scale is wrong. A texture 1000 pixels wide is 10 units at scale 1.
constexpr float kPixelsPerUnit = 100;

// Treats NaN, infinite and negative margins as no margin.
float Extra(float v) { return std::isfinite(v) && v > 0 ? v : 0; }

void ReportError(const std::string& msg) {
    engine::Log::Error(msg);
    libCommon::CommTrace::Error(msg);
}
} // namespace

std::string PageBackground::PictureOf(int nChID, int nPageChCount) {
    const int count = std::max(1, nPageChCount);
    // With 10 chapters to a page, chapter 10 gives 9 / 10 = 0 and picture 1, while chapter 11
    // gives picture 2. Numbers below 1 use the first picture.
    const int page = nChID < 1 ? 0 : (nChID - 1) / count;
    return kPrefix + std::to_string(page + 1);
}

float PageBackground::CoverScale(engine::Vec2 pictureSize, float fWidthAdd, float fHeightAdd) {
    if (!(pictureSize.x > 0) || !(pictureSize.y > 0)) return 1;
    const float unit = engine::Camera::main() ? engine::Camera::main()->unitsPerPixel() : 0.01f;
    const float w = engine::Camera::pixelWidth() * unit + std::min(Extra(fWidthAdd), 1e6f);
    const float h = engine::Camera::pixelHeight() * unit + std::min(Extra(fHeightAdd), 1e6f);
    // The larger ratio covers both directions: a view of 10.8 by 19.2 units and a picture of 10 by
    // 20 give 1.08 and 0.96, so 1.08 is used, up to kMaxScale.
    return std::min(kMaxScale, std::max(w / pictureSize.x, h / pictureSize.y));
}

void PageBackground::Show(resmgr::ResLoader* loader, const ChapterCfg& cfg, int nPageChCount) {
    if (!loader) {
        ReportError("no loader by PageBackground.Show");
        return;
    }
    const std::string name = PictureOf(cfg.id, nPageChCount);
    const int request = ++_nRequest;
    const int id = cfg.id;
    const float wAdd = cfg.fWidthAdd, hAdd = cfg.fHeightAdd;
    engine::Ref<PageBackground> self = engine::RefTo(this);
    loader->loadImage(name, [self, request, name, id, wAdd, hAdd](std::shared_ptr<engine::Texture> tex) {
        // Drops an answer that a newer Show has overtaken, so a slow load cannot replace a later
        // picture.
        if (!self || request != self->_nRequest) return;
        self->Place(tex, name, id, wAdd, hAdd);
    });
}

void PageBackground::Place(const std::shared_ptr<engine::Texture>& tex, const std::string& szName, int nChID,
                           float fWidthAdd, float fHeightAdd) {
    auto sr = gameObject()->GetComponent<engine::SpriteRenderer>();
    if (!sr) sr = gameObject()->AddComponent<engine::SpriteRenderer>();
    if (!tex) {
        ReportError("background " + szName + " not found for chapter " + std::to_string(nChID) +
                    " by PageBackground.Show");
        // Clears the old picture, which belongs to another request, instead of leaving it up for
        // this chapter.
        sr->setSprite(nullptr);
        return;
    }
    const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
    sr->setSprite(engine::Sprite::Create(tex, engine::PixelRect{0, 0, w, h}, {0.5f, 0.5f}, kPixelsPerUnit));
    sr->sortingOrder = kSortingOrder;
    const float scale = CoverScale({w / kPixelsPerUnit, h / kPixelsPerUnit}, fWidthAdd, fHeightAdd);
    engine::Transform& t = gameObject()->transform();
    t.setPosition({0, 0, kDepth});
    t.setLocalScale({scale, scale, 1});
    nlohmann::ordered_json fields;
    fields["chapter"] = nChID;
    fields["picture"] = szName;
    fields["scale"] = std::round(static_cast<double>(scale) * 1000.0) / 1000.0;
    engine::EventLog::Write("background shown", fields);
}
