#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Image;
class Sprite;
class Template;
class Texture;
class Transform;
} // namespace engine
namespace resmgr {
class ResLoader;
}
class MyScrollPage;

// The home screen: a horizontally paged row of chapter pages (name, badge, cup and one button
// per chapter showing its number, look and stars) with a row of navigation dots. A chapter
// button selects the chapter (at most the furthest open one) and loads the play scene.
class GameHome : public engine::Behaviour {
public:
    BP_TYPE_NAME("GameHome")

    using ImageMap = std::map<std::string, std::shared_ptr<engine::Texture>>;
    using TemplateMap = std::map<std::string, std::shared_ptr<engine::Template>>;

    static constexpr const char* kPlayScene = "GameScene";
    static constexpr float kPagesHeight = 1305;
    static constexpr float kNavStep = 60;

    // Builds the home screen; nothing (logged "cfgList is null") without chapter records.
    void Create(ImageMap mapImages, TemplateMap mapTemplates, resmgr::ResLoader* loder);
    // One page; answers whether it holds the furthest open chapter.
    bool CreatePage(int nPageId, float pageWidth);
    engine::Ref<engine::Image> CreateNavigaion(int nPageId);
    void OnPageChanged(int nPageID);
    // An instance of the template map's entry under tsParent (scale one, position zero); none
    // when the map has no such entry.
    engine::Ref<engine::GameObject> CreateObj(const std::string& szName, engine::Transform* tsParent);
    // The looks of the page's chapter buttons; answers whether one of them is the current chapter.
    bool SetPageContext(engine::GameObject* goPage, int nPageId, const std::vector<int>& lstchXin);
    // −1: no stars at all; 0: the empty background; 1–3 stars on it.
    void ShowXin(engine::GameObject* goCh, int nXinNum);
    void StartChapter(int nChID);

    engine::Ref<engine::GameObject> _goPageContext;
    engine::Ref<engine::GameObject> _goPageNavigation;
    engine::Ref<MyScrollPage> _scorePage;
    std::vector<engine::Ref<engine::Image>> _navImgSet;
    resmgr::ResLoader* _loader = nullptr;

    void Reflect(engine::FieldVisitor& v) override;

private:
    // The whole picture of a map image, pivot at the centre; none when missing (logged once).
    std::shared_ptr<engine::Sprite> SpriteOf(const std::string& key);
    void Show(engine::GameObject* go, const std::string& key);
    void Show(const engine::Ref<engine::Image>& img, const std::string& key);

    ImageMap _mapImages;
    TemplateMap _mapTemplates;
    std::map<std::string, std::shared_ptr<engine::Sprite>> _sprites;
};
