/*
 * Builds the UI pieces that advert views are put together from, and loads their pictures. The
 * larger builders rest on the smaller ones: a button is a box with a panel and a label, and a
 * label is a text object that fills its parent. Everything except the sprite cache in Frame is
 * stateless.
 */
#include "sdk/ads/AdViewKit.h"

#include <map>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace adsdk {
using engine::GameObject;
using engine::RectTransform;
using engine::Ref;

Ref<GameObject> AdViewKit::Box(const std::string& name, engine::Transform* parent, float x, float y, float w,
                               float h) {
    Ref<GameObject> go = RectTransform::CreateUIObject(name, parent);
    auto& rt = static_cast<RectTransform&>(go->transform());
    rt.setAnchoredPosition({x, y});
    rt.setSizeDelta({w, h});
    return go;
}

Ref<GameObject> AdViewKit::Fill(const std::string& name, engine::Transform* parent) {
    Ref<GameObject> go = RectTransform::CreateUIObject(name, parent);
    auto& rt = static_cast<RectTransform&>(go->transform());
    // Anchors at opposite corners make the rectangle follow its parent, and a zero size delta then
    // means exactly the parent's size.
    rt.setAnchors({0, 0}, {1, 1});
    rt.setSizeDelta({0, 0});
    return go;
}

Ref<engine::Text> AdViewKit::Label(engine::Transform* parent, const std::string& text, int size,
                                   engine::Color color) {
    Ref<GameObject> go = Fill("Text", parent);
    Ref<engine::Text> t = go->AddComponent<engine::Text>();
    t->setText(text);
    t->setFontSize(size);
    t->setAlignment(engine::Text::Alignment::MiddleCenter);
    t->setColor(color);
    // The text takes no pointer hits, so a press on a button's caption reaches the button under
    // it.
    t->raycastTarget = false;
    return t;
}

Ref<engine::Button> AdViewKit::MakeButton(const std::string& name, engine::Transform* parent, float x,
                                          float y, float w, float h, const std::string& text,
                                          engine::Color color) {
    Ref<GameObject> go = Box(name, parent, x, y, w, h);
    Panel(go.Get(), color);
    // The caption is sized from the button's height: 80 gives a font size of 36, and 70 gives 31
    // after the cast drops the half.
    Label(&go->transform(), text, static_cast<int>(h * 0.45f), {1, 1, 1, 1});
    return go->AddComponent<engine::Button>();
}

Ref<engine::Image> AdViewKit::Panel(GameObject* go, engine::Color color) {
    Ref<engine::Image> img = go->AddComponent<engine::Image>();
    img->setColor(color);
    return img;
}

Ref<GameObject> AdViewKit::Overlay(const std::string& name, int sortingOrder) {
    Ref<GameObject> root = RectTransform::CreateUIObject(name);
    root->AddComponent<engine::Canvas>()->setSortingOrder(sortingOrder);
    root->AddComponent<engine::CanvasScaler>();
    // The overlay survives scene changes, so whoever shows it has to remove it.
    engine::DontDestroyOnLoad(root.Get());
    return root;
}

std::shared_ptr<engine::Sprite> AdViewKit::Frame(const HouseAd& ad, size_t index) {
    if (ad.frames.empty()) return nullptr;
    // The index wraps, so with three frames index 4 gives frame 1; the empty check above keeps the
    // modulo from dividing by zero.
    const std::string path = ad.folder + "/" + ad.frames[index % ad.frames.size()];
    // Main thread only, like the views; a missing picture is tried (and logged) once.
    static std::map<std::string, std::shared_ptr<engine::Sprite>> cache;
    auto it = cache.find(path);
    if (it != cache.end()) return it->second;
    std::shared_ptr<engine::Texture> tex = engine::Texture::LoadFromFile(path);
    std::shared_ptr<engine::Sprite> sprite = tex ? engine::Sprite::FromTexture(tex) : nullptr;
    if (!sprite) engine::Log::Error("house advert " + ad.id + ": picture " + path + " cannot be read");
    // A null sprite is stored as well, which is what stops a missing picture from being read again
    // on each frame change. Entries are not removed, so the sprites stay loaded.
    cache.emplace(path, sprite);
    return sprite;
}

} // namespace adsdk
