/*
 * Shows the achievements panel: a strip with one card per page of game data, a row of counters and
 * a level picture. Load makes the panel from its template and calls Create, which wires the close
 * button, sizes the strip and requests the card template. OnCards then builds the pages, starts
 * the paging component and gives the cards their first look; from there scrolling drives their
 * effect. Loads can finish after the panel is gone, so the callbacks that use it hold a reference
 * and test it.
 */
#include "src/ui/Attainment.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/serialize/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "src/libCommon/CommTrace.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ResManager.h"
#include "src/resmgr/ShowRes.h"
#include "src/ui/AtmCard.h"
#include "src/ui/MyScrollPage.h"

namespace {

// A null root or a path that is not found gives an empty reference, so callers have one value to
// test.
template <class T> engine::Ref<T> ComponentAt(engine::GameObject* root, const std::string& path) {
    engine::GameObject* go = root ? root->Find(path) : nullptr;
    return go ? go->GetComponent<T>() : engine::Ref<T>();
}

} // namespace

void Attainment::Reflect(engine::FieldVisitor& v) {
    engine::Behaviour::Reflect(v);
    v("_goPageContext", _goPageContext);
    v("_tsCards", _tsCards);
}

// onFinish runs when the panel is closed, not when it has loaded. If the panel cannot be made, the
// reason is logged and onFinish is not called.
void Attainment::Load(std::function<void()> onFinish) {
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    engine::GameObject* canvas = engine::GameObject::FindByPath("Canvas");
    if (!mgr || !mgr->Loader || !canvas) {
        libCommon::CommTrace::Error("no loader or Canvas by Attainment.Load");
        return;
    }
    resmgr::ResLoader* loader = mgr->Loader;
    loader->loadComponent<Attainment>(
        kTemplate,
        [loader, onFinish = std::move(onFinish)](engine::Ref<Attainment> panel) {
            if (!panel) {
                libCommon::CommTrace::Error("attainment is null by Attainment.Load");
                return;
            }
            // Set before Create, which wires the button whose click uses it.
            panel->_onClose = onFinish;
            panel->Create(loader);
        },
        &canvas->transform());
}

void Attainment::Awake() {
    resmgr::ResManager* mgr = resmgr::ResManager::Instance();
    // Null until the manager's version stage has ended, so the later users of this pointer test it
    // again.
    _resShow = mgr ? mgr->resShow : nullptr;
    if (!_resShow) return;
    _resShow->ShowImg("uiimg/attainment", ComponentAt<engine::Image>(gameObject(), "back"));
    _resShow->ShowImg("uiimg/attainmentClose", ComponentAt<engine::Image>(gameObject(), "btnclose"));
}

void Attainment::Create(resmgr::ResLoader* loader) {
    _Loader = loader;
    // Wired first: the close button works even when there is nothing to show.
    if (auto btn = ComponentAt<engine::Button>(gameObject(), "btnclose")) {
        engine::Ref<Attainment> self = engine::RefTo(this);
        btn->onClick.AddListener([self] {
            if (self) self->Close();
        });
    }
    GameData* gd = GameData::Instance();
    if (!gd || gd->ChCfgs().empty()) {
        libCommon::CommTrace::Error("cfgList is null");
        return;
    }
    // Both must be UI rectangles, because the page width is read from one and the strip's size is
    // set on the other.
    auto* view = _tsCards ? dynamic_cast<engine::RectTransform*>(_tsCards.Get()) : nullptr;
    auto* content =
        _goPageContext ? dynamic_cast<engine::RectTransform*>(&_goPageContext->transform()) : nullptr;
    if (!view || !content || !loader) {
        libCommon::CommTrace::Error("attainment template lacks its scroll view by Attainment.Create");
        return;
    }
    const int nPages = gd->GetPageCount();
    const float pageWidth = view->rect().width;
    // One view width per page: 3 pages of width 800 make the strip 2400 wide, and CreatePage puts
    // the cards at x = 400, 1200 and 2000.
    content->setSizeDelta({pageWidth * static_cast<float>(nPages), kContentHeight});

    if (auto scroll = _tsCards->gameObject()->GetComponent<engine::ScrollRect>()) {
        engine::Ref<Attainment> self = engine::RefTo(this);
        scroll->onValueChanged.AddListener([self](engine::Vec2) {
            if (!self) return;
            // The list stays empty until the card template has arrived, so scrolling before that
            // does nothing.
            for (auto& card : self->_cardList)
                if (card) card->ProcMove();
        });
    }
    const int nInitPage = gd->GetCurPage();
    engine::Ref<Attainment> self = engine::RefTo(this);
    loader->loadPrefab(kCardTemplate,
                       [self, nPages, pageWidth, nInitPage](std::shared_ptr<engine::Template> tpl) {
                           if (self) self->OnCards(tpl, nPages, pageWidth, nInitPage);
                       });
    // The counters and the level picture do not depend on the cards, so they are not held back by
    // that load.
    ShowAttinment();
}

void Attainment::OnCards(const std::shared_ptr<engine::Template>& card, int nPages, float pageWidth,
                         int nInitPage) {
    if (!card) {
        libCommon::CommTrace::Error("cardPage is null by Attainment.Create");
        return;
    }
    for (int p = 0; p < nPages; ++p)
        CreatePage(card, p, pageWidth);
    // Looked up after the pages are made, so paging starts on a filled strip.
    _scorePage = _tsCards->gameObject()->GetComponent<MyScrollPage>();
    if (_scorePage) _scorePage->Init([](int) {}, nInitPage);
    // Comes after Init has been given the starting page, so the cards are measured where that
    // leaves the strip.
    for (auto& c : _cardList)
        if (c) c->initMove();
}

void Attainment::CreatePage(const std::shared_ptr<engine::Template>& card, int nPageId, float pageWidth) {
    engine::Ref<engine::GameObject> go =
        resmgr::ResLoader::InstantiateLoaded(*card, engine::RefTo(&_goPageContext->transform()), true);
    // A page that cannot be made leaves a gap; the others keep their places, because x comes from
    // the page number and not from the count of cards made.
    if (!go) return;
    if (auto* rt = dynamic_cast<engine::RectTransform*>(&go->transform()))
        rt->setAnchoredPosition({static_cast<float>(nPageId) * pageWidth + pageWidth * 0.5f, 0});
    engine::GameObject* inner = go->Find("card");
    GameData* gd = GameData::Instance();
    if (inner && gd) {
        if (_resShow) _resShow->ShowImg("uiimg/attainmentItm", inner->GetComponent<engine::Image>());
        GameData::SPageData pd = gd->ShowCardInfo(&inner->transform(), _Loader, nPageId, {250, 125});
        if (auto text = ComponentAt<engine::Text>(inner, "Text")) text->setText(pd.szPageName);
    }
    auto com = go->GetComponent<AtmCard>();
    // A template without the component gets one with the default reach and shift.
    if (!com) com = go->AddComponent<AtmCard>();
    _cardList.push_back(com);
}

void Attainment::ShowAttinment() {
    GameData* gd = GameData::Instance();
    if (!gd) return;
    std::vector<int> huizNum;
    const int level = gd->GetAttainment(huizNum);
    // Entry 0 goes to "Text/Text1" and entry 4 to "Text/Text5". Further entries are ignored, and
    // with a shorter list the remaining texts keep what the template shows.
    for (int i = 0; i < 5 && i < static_cast<int>(huizNum.size()); ++i)
        if (auto text = ComponentAt<engine::Text>(gameObject(), "Text/Text" + std::to_string(i + 1)))
            text->setText(std::to_string(huizNum[i]));
    // The level picks the picture by name: level 3 asks for "imgres/dizuo/di3".
    if (_resShow)
        _resShow->ShowImg("imgres/dizuo/di" + std::to_string(level),
                          ComponentAt<engine::Image>(gameObject(), "imgQiu"));
}

void Attainment::Close() {
    // Moved into a local first, so that the call below does not reach into a panel already given
    // up for destruction.
    std::function<void()> onClose = std::move(_onClose);
    engine::Destroy(gameObject());
    if (onClose) onClose();
}
