#pragma once
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "sdk/ads/HouseAd.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Sprite;
class Text;
class Transform;
} // namespace engine

namespace adsdk {

// Small builders the advert views share.
class AdViewKit {
public:
    // A rectangle under `parent`, centred at `pos` relative to its anchor point.
    static engine::Ref<engine::GameObject> Box(const std::string& name, engine::Transform* parent, float x,
                                               float y, float w, float h);
    static engine::Ref<engine::GameObject> Fill(const std::string& name, engine::Transform* parent);
    static engine::Ref<engine::Text> Label(engine::Transform* parent, const std::string& text, int size,
                                           engine::Color color);
    static engine::Ref<engine::Button> MakeButton(const std::string& name, engine::Transform* parent, float x,
                                                  float y, float w, float h, const std::string& text,
                                                  engine::Color color);
    // A plain coloured rectangle on `go`.
    static engine::Ref<engine::Image> Panel(engine::GameObject* go, engine::Color color);
    // A root overlay canvas, persistent across scene loads.
    static engine::Ref<engine::GameObject> Overlay(const std::string& name, int sortingOrder);
    // Frame `index` of a house advert; null when its picture cannot be read (logged once).
    static std::shared_ptr<engine::Sprite> Frame(const HouseAd& ad, size_t index);
};

} // namespace adsdk
