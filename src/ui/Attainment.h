#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class GameObject;
class Template;
class Transform;
} // namespace engine
namespace resmgr {
class ResLoader;
class ShowRes;
} // namespace resmgr

class AtmCard;
class MyScrollPage;

// The achievements panel: how many pages earned each badge grade, the pedestal of the player's
// achievement level, and a paged strip of one card per page of chapters (name, badge, cup).
// Built from the template "attainment" under the scene object "Canvas"; its close button
// destroys it and then calls the opener back.
class Attainment : public engine::Behaviour {
public:
    BP_TYPE_NAME("Attainment")

    static constexpr const char* kTemplate = "attainment";
    static constexpr const char* kCardTemplate = "cardPage";
    static constexpr float kContentHeight = 517;

    // Opens the panel; onFinish runs after it has been closed. Nothing opens (logged) without a
    // resource manager, a "Canvas" or the template.
    static void Load(std::function<void()> onFinish);
    // Fills the panel: summary, cards, page snapping and the close button.
    void Create(resmgr::ResLoader* loader);

    engine::Ref<engine::GameObject> _goPageContext;
    engine::Ref<engine::Transform> _tsCards;
    engine::Ref<MyScrollPage> _scorePage;
    resmgr::ResLoader* _Loader = nullptr;
    resmgr::ShowRes* _resShow = nullptr;
    std::vector<engine::Ref<AtmCard>> _cardList;
    std::function<void()> _onClose;

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;

private:
    void CreatePage(const std::shared_ptr<engine::Template>& card, int nPageId, float pageWidth);
    void OnCards(const std::shared_ptr<engine::Template>& card, int nPages, float pageWidth, int nInitPage);
    void ShowAttinment();
    void Close();
};
