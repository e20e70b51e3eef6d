/*
 * Builds the home screen from images and templates that were loaded beforehand, and starts the
 * chosen chapter. Create sizes the two containers, makes one page and one dot per page, and hands
 * over to the scroll component last, whose callback repaints the dots. Page and chapter state
 * comes from GameData, while pictures go through a sprite cache shared by all the Show calls.
 * Lookups of optional children may come back empty, and the part concerned is then skipped.
 */
#include "src/app/GameHome.h"

#include <string>

#include "engine/core/Application.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/serialize/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/libCommon/CommTrace.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResLoader.h"
#include "src/ui/Attainment.h"
#include "src/ui/MyScrollPage.h"

namespace {

constexpr const char* kImgBk = "imgres/mainpage/mainbk";
constexpr const char* kImgPageBk = "imgres/mainpage/mainpagebk";
constexpr const char* kImgLink = "imgres/mainpage/link";
constexpr const char* kImgGaizi = "imgres/mainpage/gaizi";
constexpr const char* kImgDot = "imgres/mainpage/pointother";
constexpr const char* kImgDotCur = "imgres/mainpage/pointcur";
constexpr const char* kImgCur = "imgres/mainpage/itemcur";
constexpr const char* kImgSel = "imgres/mainpage/itemsel";
constexpr const char* kImgOpen = "imgres/mainpage/itemopen";
constexpr const char* kImgLocked = "imgres/mainpage/itemnoopen";
constexpr const char* kImgStar = "imgres/mainpage/xing1";
constexpr const char* kImgStarBk = "imgres/mainpage/xing2";
constexpr const char* kPageTemplate = "mainpage/page";
constexpr const char* kNavTemplate = "mainpage/nav";

// Null for a missing object as well as for one whose transform is not a RectTransform, so callers
// need a single test.
engine::RectTransform* RectOf(engine::GameObject* go) {
    return go ? dynamic_cast<engine::RectTransform*>(&go->transform()) : nullptr;
}

// Finds a component on a descendant; a missing root or path gives an empty reference instead of an
// error.
template <class T> engine::Ref<T> At(engine::GameObject* root, const std::string& path) {
    engine::GameObject* go = root ? root->Find(path) : nullptr;
    return go ? go->GetComponent<T>() : engine::Ref<T>();
}

} // namespace

void GameHome::Reflect(engine::FieldVisitor& v) {
    engine::Behaviour::Reflect(v);
    v("_goPageContext", _goPageContext);
    v("_goPageNavigation", _goPageNavigation);
}

// Makes each sprite once and reuses it for all buttons with the same look.
std::shared_ptr<engine::Sprite> GameHome::SpriteOf(const std::string& key) {
    auto cached = _sprites.find(key);
    if (cached != _sprites.end()) return cached->second;
    auto it = _mapImages.find(key);
    std::shared_ptr<engine::Sprite> sprite;
    if (it == _mapImages.end() || !it->second)
        libCommon::CommTrace::Error("image is null by GameHome:" + key);
    else
        sprite = engine::Sprite::FromTexture(it->second);
    // An empty sprite is stored too, so a missing image is neither looked up nor logged again at
    // the next use.
    _sprites[key] = sprite;
    return sprite;
}

void GameHome::Show(const engine::Ref<engine::Image>& img, const std::string& key) {
    if (img) img->setSprite(SpriteOf(key));
}

void GameHome::Show(engine::GameObject* go, const std::string& key) {
    if (go) Show(go->GetComponent<engine::Image>(), key);
}

void GameHome::Create(ImageMap mapImages, TemplateMap mapTemplates, resmgr::ResLoader* loder) {
    _mapImages = std::move(mapImages);
    _mapTemplates = std::move(mapTemplates);
    // The cached sprites were made from the previous image map and must not outlive it.
    _sprites.clear();
    _loader = loder;
    GameData* gd = GameData::Instance();
    if (!gd || gd->ChCfgs().empty()) {
        libCommon::CommTrace::Error("cfgList is null");
        return;
    }
    engine::RectTransform* self = RectOf(gameObject());
    // The containers are checked before anything is built, because the page and dot builders use
    // them without a test.
    if (!self || !RectOf(_goPageContext.Get()) || !RectOf(_goPageNavigation.Get())) {
        libCommon::CommTrace::Error("home screen lacks its containers by GameHome.Create");
        return;
    }
    const int pages = gd->GetPageCount();
    const int first = gd->GetSelectPage();
    const float pageWidth = self->rect().width;
    // The content is as wide as all pages together: 3 pages of 1080 give 3240. The row of dots
    // gets 60 for each page, so 180.
    RectOf(_goPageContext.Get())->setSizeDelta({pageWidth * static_cast<float>(pages), kPagesHeight});
    RectOf(_goPageNavigation.Get())->setSizeDelta({static_cast<float>(pages) * kNavStep, 45});
    Show(gameObject(), kImgBk);
    _navImgSet.clear();
    for (int p = 0; p < pages; ++p) {
        CreatePage(p, pageWidth);
        // The entry is added even when no dot could be made, so that the index in _navImgSet stays
        // equal to the page number.
        _navImgSet.push_back(CreateNavigaion(p));
    }
    _scorePage = gameObject()->GetComponent<MyScrollPage>();
    if (!_scorePage) {
        libCommon::CommTrace::Error("MyScrollPage is null by GameHome.Create");
        return;
    }
    engine::Ref<GameHome> me = engine::RefTo(this);
    // Comes last because the callback walks _navImgSet, which must be complete by the time a page
    // change is reported.
    _scorePage->Init(
        [me](int n) {
            if (me) me->OnPageChanged(n);
        },
        first);
}

// Needs game data to exist, which Create has checked. A page without its template is left out and
// answers false.
bool GameHome::CreatePage(int nPageId, float pageWidth) {
    engine::Ref<engine::GameObject> page = CreateObj(kPageTemplate, &_goPageContext->transform());
    if (!page) return false;
    if (engine::RectTransform* rt = RectOf(page.Get())) {
        // 540 is half of a 1080 wide page, so with that width page 0 is centred at 540 and page 1
        // at 1620.
        rt->setAnchoredPosition({static_cast<float>(nPageId) * pageWidth + 540, 0});
        rt->setSizeDelta({1008, 1525});
    }
    Show(page.Get(), kImgPageBk);
    Show(page->Find("imgLink"), kImgLink);
    Show(page->Find("imgGaizi"), kImgGaizi);
    GameData* gd = GameData::Instance();
    GameData::SPageData pd = gd->ShowCardInfo(&page->transform(), _loader, nPageId, {550, 225});
    if (auto title = At<engine::Text>(page.Get(), "Title")) title->setText(pd.szPageName);
    // The badge reacts only on open pages; on the others it gets no listener.
    if (pd.bIsOpen) {
        if (auto badge = At<engine::Button>(page.Get(), "imgHz")) {
            engine::Ref<GameHome> me = engine::RefTo(this);
            badge->onClick.AddListener([me] {
                if (!me || !me->_goPageContext) return;
                // The pages are hidden while the attainment screen is up and come back through the
                // callback given to Load.
                me->_goPageContext->SetActive(false);
                Attainment::Load([me] {
                    if (me && me->_goPageContext) me->_goPageContext->SetActive(true);
                });
            });
        }
    }
    return SetPageContext(page.Get(), nPageId, pd.lstXingNum);
}

// Makes the dot of one page, with the plain look; OnPageChanged later marks the current one.
engine::Ref<engine::Image> GameHome::CreateNavigaion(int nPageId) {
    engine::Ref<engine::GameObject> dot = CreateObj(kNavTemplate, &_goPageNavigation->transform());
    if (!dot) return {};
    if (engine::RectTransform* rt = RectOf(dot.Get()))
        rt->setAnchoredPosition({static_cast<float>(nPageId) * kNavStep + kNavStep / 2, 0});
    auto img = dot->GetComponent<engine::Image>();
    Show(img, kImgDot);
    if (auto btn = dot->GetComponent<engine::Button>()) {
        engine::Ref<GameHome> me = engine::RefTo(this);
        btn->onClick.AddListener([me, nPageId] {
            // _scorePage is read at click time, since the dots are made before Create has set it.
            if (me && me->_scorePage) me->_scorePage->SetIndexMove(nPageId);
        });
    }
    return img;
}

// Repaints each dot instead of tracking the previous one, so it is right after any jump. Empty
// entries are skipped inside Show.
void GameHome::OnPageChanged(int nPageID) {
    for (size_t i = 0; i < _navImgSet.size(); ++i)
        Show(_navImgSet[i], static_cast<int>(i) == nPageID ? kImgDotCur : kImgDot);
}

engine::Ref<engine::GameObject> GameHome::CreateObj(const std::string& szName, engine::Transform* tsParent) {
    auto it = _mapTemplates.find(szName);
    if (it == _mapTemplates.end() || !it->second) return {};
    engine::Ref<engine::GameObject> go =
        resmgr::ResLoader::InstantiateLoaded(*it->second, engine::RefTo(tsParent), tsParent != nullptr);
    if (!go) return {};
    // Drops whatever scale and position the template carried. Callers must therefore set their own
    // position after this call.
    go->transform().setLocalScale({1, 1, 1});
    go->transform().setLocalPosition({0, 0, 0});
    return go;
}

// Can be run again on the same page: the listeners are replaced, and number, look and stars are
// set anew for each button found. Slots without a button are skipped.
bool GameHome::SetPageContext(engine::GameObject* goPage, int nPageId, const std::vector<int>& lstchXin) {
    GameData* gd = GameData::Instance();
    const int n = gd ? gd->PageChCount() : 0;
    if (n <= 0 || !goPage) return false;
    const int cur = gd->CurChID();
    const int sel = gd->SelChID();
    bool holdsCur = false;
    for (int i = 0; i < n; ++i) {
        engine::GameObject* btnObj = goPage->Find("Chbtn" + std::to_string(i + 1));
        if (!btnObj) continue;
        btnObj->SetActive(false);
        btnObj->SetActive(true);
        // Chapters are numbered from 1 across pages: with 10 per page, page 2 and i = 3 give 2 *
        // 10 + 1 + 3 = 24.
        const int ch = nPageId * n + 1 + i;
        // A star list shorter than the page counts as 0 stars for the rest.
        const int stars = i < static_cast<int>(lstchXin.size()) ? lstchXin[static_cast<size_t>(i)] : 0;
        auto btn = btnObj->GetComponent<engine::Button>();
        auto title = At<engine::Text>(btnObj, "Title");
        if (btn) {
            engine::Ref<GameHome> me = engine::RefTo(this);
            // Without this, a second run would leave two listeners and start the chapter twice on
            // one click.
            btn->onClick.RemoveAllListeners();
            btn->onClick.AddListener([me, ch] {
                if (me) me->StartChapter(ch);
            });
            btn->setInteractable(true);
        }
        if (title) {
            title->setText(std::to_string(ch));
            title->setEnabled(true);
        }
        const char* look = kImgOpen;
        // The order of the tests matters: a chapter that is both current and selected gets the
        // current look. With cur = 5 and sel = 3, chapter 3 looks selected, 4 open, 5 current and
        // 6 locked.
        if (ch == cur) {
            look = kImgCur;
            ShowXin(btnObj, 0);
            holdsCur = true;
        } else if (ch == sel) {
            look = kImgSel;
            ShowXin(btnObj, stars);
        } else if (ch > cur) {
            look = kImgLocked;
            ShowXin(btnObj, -1);
            // A locked chapter can neither be clicked nor shows its number; both were switched on
            // above for the general case.
            if (btn) btn->setInteractable(false);
            if (title) title->setEnabled(false);
        } else {
            ShowXin(btnObj, stars);
        }
        Show(btnObj, look);
    }
    return holdsCur;
}

// Switches everything off first, so stars from an earlier call cannot remain when the number
// drops.
void GameHome::ShowXin(engine::GameObject* goCh, int nXinNum) {
    if (!goCh) return;
    engine::GameObject* bk = goCh->Find("xingbk");
    engine::GameObject* stars[3] = {goCh->Find("xin1"), goCh->Find("xin2"), goCh->Find("xin3")};
    for (engine::GameObject* go : {bk, stars[0], stars[1], stars[2]})
        if (go) go->SetActive(false);
    if (nXinNum == -1) return;
    if (bk) {
        bk->SetActive(true);
        Show(bk, kImgStarBk);
    }
    for (int k = 0; k < 3; ++k) {
        // Star k needs at least k + 1 stars: with 2, the first two are shown and the third is
        // skipped because 2 < 3.
        if (nXinNum < k + 1 || !stars[k]) continue;
        stars[k]->SetActive(true);
        Show(stars[k], kImgStar);
    }
}

void GameHome::StartChapter(int nChID) {
    GameData* gd = GameData::Instance();
    if (!gd) return;
    // The selection must be stored before the scene changes, because the play scene reads it to
    // decide which chapter to build.
    gd->SelectCh(nChID);
    engine::Application::Current().LoadScene(kPlayScene);
}
