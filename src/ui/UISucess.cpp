/*
 * Builds the window's picture strips, then drives each showing through chained callbacks. OnCreate
 * fills the strips and places them without animation. onOpen moves the chapter's result into
 * GameData and leaves the star count that OnShow uses to time the stars and the progress. The
 * _nPrev ids hold what is on screen: a PlayChange step compares its id with them, animates only a
 * difference, records the new id and calls the next step. SetInfo ends the chain and enables the
 * home button again, so a step that drops its callback leaves that button disabled.
 */
#include "src/ui/UISucess.h"

#include <algorithm>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/AnimationCurve.h"
#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/serialize/Instantiate.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "src/level/Chapter.h"
#include "src/libCommon/MyTween.h"
#include "src/progress/GameData.h"
#include "src/resmgr/ResLoader.h"
#include "src/resmgr/ShowRes.h"
#include "src/ui/WindowServices.h"

namespace {
// Gives null both for a null object and for one whose transform is not a RectTransform, so callers
// test a single result.
engine::RectTransform* RectOf(engine::GameObject* go) {
    return go ? dynamic_cast<engine::RectTransform*>(&go->transform()) : nullptr;
}
} // namespace

// The strips are laid out from these five numbers in OnCreate, so values read later do not move
// images that already exist.
void UISucess::Reflect(engine::FieldVisitor& v) {
    BaseUI::Reflect(v);
    v("_fSpace", _fSpace);
    v("_fHzHeight", _fHzHeight);
    v("_fBallSize", _fBallSize);
    v("_fHzBasePos", _fHzBasePos);
    v("_fBallBasePos", _fBallBasePos);
}

void UISucess::Awake() {
    _xinlst.clear();
    for (const char* name : {"star1", "star2", "star3"}) {
        engine::GameObject* go = FindChild(name);
        // A missing star still takes a slot, as an empty Ref, so that index i keeps meaning star i
        // + 1 in OnShow.
        _xinlst.push_back(go ? engine::RefTo(go) : engine::Ref<engine::GameObject>());
    }
    _curJb = ChildCom<engine::Image>("curJb");
    _prog = ChildCom<engine::Image>("prog");
    _nextJb = ChildCom<engine::Image>("nextJb");
    if (engine::GameObject* hz = FindChild("curHz")) _curHz = engine::RefTo(RectOf(hz->Find("context")));
    if (engine::GameObject* bk = FindChild("ballBk")) {
        _ballBk = engine::RefTo(RectOf(bk));
        _tsBallPos = engine::RefTo(RectOf(bk->Find("mask/context")));
    }
    _txtPageName = ChildCom<engine::Text>("txtPgName");

    LoadImages({{"uiimg/sucessBK", "back"},
                {"uiimg/btnMain", "btnMain"},
                {"uiimg/btnReset", "btnReset"},
                {"uiimg/btnNext", "btnNext"},
                {"uiimg/starSmall", "star1"},
                {"uiimg/starBig", "star2"},
                {"uiimg/starSmall", "star3"},
                {"uiimg/chProg", "prog"},
                {"uiimg/ballbk", "ballBk"}});
}

void UISucess::OnCreate() {
    resmgr::ShowRes* show = showRes();
    // Ball pictures count from 0 (ball0 to ball3), while the badge pictures below count from 1
    // (hz1 to hz5). BallPos and BadgePos follow the same difference.
    SetImgLst(_tsBallPos.Get(), 4, {_fBallSize, _fBallSize}, _fBallBasePos,
              [show](engine::Ref<engine::Image> img, int k) {
                  if (show) show->ShowImg("ball" + std::to_string(k), img);
              });
    engine::Ref<UISucess> self = Self<UISucess>();
    const float hzHeight = _fHzHeight;
    SetImgLst(
        _curHz.Get(), 5, {_fHzHeight, _fHzHeight}, _fHzBasePos,
        [show, self, hzHeight](engine::Ref<engine::Image> img, int k) {
            if (!show) return;
            show->ShowImg(
                "imgres/huiz/hz" + std::to_string(k + 1), img,
                [img, self, hzHeight](std::shared_ptr<engine::Texture> tex) {
                    // The height is a divisor below, so a texture without one is skipped along
                    // with a failed load.
                    if (!tex || !img || tex->height() <= 0) return;
                    auto* rect = RectOf(img->gameObject());
                    // Keeps the strip's height and takes the width from the picture's aspect: at
                    // height 90 a 200 by 100 texture becomes 90 * 200 / 100 = 180 wide.
                    const int h = static_cast<int>(hzHeight);
                    if (rect)
                        rect->setSizeDelta({static_cast<float>(h * tex->width() / tex->height()), hzHeight});
                    // The button is added only after the picture has arrived, so a badge that
                    // failed to load cannot be clicked.
                    auto btn = img->gameObject()->AddComponent<engine::Button>();
                    btn->onClick.AddListener([self] {
                        if (self) self->OpenAttainment();
                    });
                });
        });
    // With -1 in all three, ids from 0 up count as changed, so the ShowInfo(false) below places
    // both strips and requests the cups.
    _nPrevBallID = _nPrevPageID = _nPrevBadgeID = -1;
    // Must be found before ShowInfo, which disables the button and has SetInfo enable it again.
    _btnHome = ChildCom<engine::Button>("btnMain");
    ShowInfo(false);
}

void UISucess::Start() {
    engine::Ref<UISucess> self = Self<UISucess>();
    Bind("btnMain", [self] {
        if (IGameFlow* app = self ? self->App() : nullptr) app->ToHome();
    });
    Bind("btnReset", [self] {
        if (!self) return;
        self->Close(0.5f, nullptr);
        if (IGameFlow* app = self->App()) app->Restart();
    });
    Bind("btnNext", [self] {
        if (!self) return;
        // Close, advert pacing and next chapter run strictly one after the other, each started by
        // the callback of the one before. The window is tested again at the end because it may be
        // gone by then.
        self->Close(0.5f, [self] {
            WindowServices::DoIsShowAd([self] {
                if (IGameFlow* app = self ? self->App() : nullptr) app->NextCh();
            });
        });
    });
    Bind("curJb", [self] {
        if (self) self->OpenAttainment();
    });
}

void UISucess::OpenAttainment() {
    WindowServices::DoOpenAttainment();
}

// Without a chapter the stars stay 0 and the coin list empty, and PassChapter is still called with
// them.
void UISucess::onOpen() {
    SetText("txtCh", ChapterText());
    int stars = 0;
    std::vector<int> coins;
    if (Chapter* ch = GetChapter()) coins = ch->DoSucess(stars);
    // The window has three star objects, so the count is held to 0..3; OnShow also multiplies it
    // into a delay.
    _nXinCount = std::clamp(stars, 0, 3);
    if (GameData* gd = GameData::Instance()) gd->PassChapter(coins, _nXinCount, nullptr);
}

// Relies on onOpen having set _nXinCount. With 3 stars they light at 80, 160 and 240 ms and the
// progress is due at 240 ms, together with the last star; with none it starts at once.
void UISucess::OnShow() {
    if (Chapter* ch = GetChapter()) ch->CloseCh();
    engine::Ref<UISucess> self = Self<UISucess>();
    if (_nXinCount == 0)
        ShowInfo(true);
    else
        libCommon::DelayEvent::AddEvent(
            [self] {
                if (self) self->ShowInfo(true);
            },
            static_cast<int64_t>(_nXinCount) * kStarStepMs);
    _starEvents.clear();
    for (int i = 0; i < _nXinCount && i < static_cast<int>(_xinlst.size()); ++i) {
        engine::Ref<engine::GameObject> star = _xinlst[static_cast<size_t>(i)];
        // The handle is kept so that OnHide can stop a star that is still waiting.
        _starEvents.push_back(libCommon::DelayEvent::AddEvent(
            [star, i] {
                if (!star) return;
                star->SetActive(true);
                nlohmann::ordered_json fields;
                fields["star"] = i + 1;
                engine::EventLog::Write("star shown", fields);
            },
            static_cast<int64_t>(i + 1) * kStarStepMs));
    }
}

void UISucess::OnHide() {
    // A star still due from the last showing must not light up in the next one.
    for (auto& ev : _starEvents)
        if (ev) ev->Stop();
    _starEvents.clear();
    for (auto& star : _xinlst)
        if (star) star->SetActive(false);
}

// Returns before touching the home button when there is no GameData, since nothing would enable it
// again. Otherwise the button stays disabled until SetInfo runs, either directly or at the end of
// the animated chain.
void UISucess::ShowInfo(bool bIsShowAnima) {
    GameData* gd = GameData::Instance();
    if (!gd) return;
    SSucessInfo sInfo = gd->GetSucessInfo(bIsShowAnima);
    if (_btnHome) _btnHome->setInteractable(false);
    if (!bIsShowAnima) {
        SetInfo(sInfo);
        return;
    }
    engine::Ref<UISucess> self = Self<UISucess>();
    // Page, then badge, then ball: each step starts only when the one before calls back, which it
    // does at once if its id is unchanged. sInfo is captured by value because the callbacks run
    // after this method has returned.
    PlayChangePage(sInfo, [self, sInfo] {
        if (!self) return;
        self->PlayChangeHz(sInfo, [self, sInfo] {
            if (!self) return;
            self->PlayChangeBall(sInfo, [self, sInfo] {
                if (self) self->SetInfo(sInfo);
            });
        });
    });
}

// The width set in the layout stays and the height follows the texture: a cup 100 wide with a 200
// by 300 picture becomes 100 / 200 * 300 = 150 high. A texture without width would divide by zero
// and is skipped.
void UISucess::FitCupHeight(engine::Image& img, const engine::Texture& tex) {
    auto* rect = RectOf(img.gameObject());
    if (!rect || tex.width() <= 0) return;
    // A cup shows only once it has a picture (the template keeps it clear until then).
    img.setColor({1, 1, 1, 1});
    const float w = rect->sizeDelta().x;
    rect->setSizeDelta({w, w / static_cast<float>(tex.width()) * static_cast<float>(tex.height())});
}

// Brings everything to its final state without animation. After a complete chain the ids already
// match, so the strips and cups are left alone and only the page name, button and bar are set.
void UISucess::SetInfo(const SSucessInfo& sInfo) {
    if (sInfo.nHzID != _nPrevBadgeID) {
        _nPrevBadgeID = sInfo.nHzID;
        if (_curHz) _curHz->setAnchoredPosition({0, BadgePos(sInfo.nHzID)});
    }
    if (sInfo.nBallID != _nPrevBallID) {
        _nPrevBallID = sInfo.nBallID;
        if (_tsBallPos) _tsBallPos->setAnchoredPosition({0, BallPos(sInfo.nBallID)});
    }
    // Also covers an animated showing in which PlayChangePage was skipped for want of a cup image:
    // the page id is then still the old one and the cups are loaded here.
    if (sInfo.nPageID != _nPrevPageID) {
        _nPrevPageID = sInfo.nPageID;
        if (resmgr::ShowRes* show = showRes()) {
            for (const auto& cup : {std::pair{sInfo.szCurJb, _curJb}, std::pair{sInfo.szNextJb, _nextJb}}) {
                // A lambda may not capture a structured binding before clang 16.
                auto img = cup.second;
                show->ShowImg(cup.first, img, [img](std::shared_ptr<engine::Texture> tex) {
                    if (tex && img) FitCupHeight(*img, *tex);
                });
            }
        }
    }
    if (_txtPageName) _txtPageName->setText(sInfo.szPgName);
    if (_btnHome) _btnHome->setInteractable(true);
    setProg(sInfo.fProg);
    nlohmann::ordered_json fields;
    fields["page"] = sInfo.nPageID;
    fields["badge"] = sInfo.nHzID;
    fields["ball"] = sInfo.nBallID;
    fields["prog"] = sInfo.fProg;
    engine::EventLog::Write("progress shown", fields);
}

// Moves the ball along with the bar's fill: x runs from -75 at 0 to 175 at 1, for example 0.4 *
// 250 - 75 = 25. The y position is kept.
void UISucess::setProg(float fProg) {
    if (_prog) _prog->setFillAmount(fProg);
    if (_ballBk) _ballBk->setAnchoredPosition({fProg * 250 - 75, _ballBk->anchoredPosition().y});
}

// Stacks nCount images upward from the parent's bottom centre, then makes the parent tall enough
// for them. With size 90 and spacing 10, image k = 2 sits at y = 200 and five images give a height
// of 500. onSetImg receives each image and its index from 0, and loads the picture.
void UISucess::SetImgLst(engine::RectTransform* tsParent, int nCount, engine::Vec2 size, float fBasePos,
                         const std::function<void(engine::Ref<engine::Image>, int)>& onSetImg) {
    if (!tsParent) return;
    for (int k = 0; k < nCount; ++k) {
        auto go = engine::RectTransform::CreateUIObject("img" + std::to_string(k + 1), tsParent);
        go->transform().setLocalScale({1, 1, 1});
        auto* rect = RectOf(go.Get());
        rect->setAnchors({0.5f, 0}, {0.5f, 0});
        rect->setSizeDelta(size);
        rect->setAnchoredPosition({0, (size.y + _fSpace) * static_cast<float>(k)});
        auto img = go->AddComponent<engine::Image>();
        if (onSetImg) onSetImg(img, k);
    }
    tsParent->setSizeDelta({tsParent->sizeDelta().x, (size.y + _fSpace) * static_cast<float>(nCount)});
    tsParent->setAnchoredPosition({0, fBasePos});
}

// Fades in a copy of the next cup with the finished page's picture, flies it to the current cup's
// place while the bar drains, then hands its sprite over. An unchanged page or a missing cup image
// goes straight to onFinish.
void UISucess::PlayChangePage(const SSucessInfo& sInfo, Callback onFinish) {
    if (sInfo.nPageID == _nPrevPageID || !_nextJb || !_curJb) {
        if (onFinish) onFinish();
        return;
    }
    engine::GameObject* next = _nextJb->gameObject();
    // A copy flies so that the original stays in place and can take the following cup's picture
    // meanwhile. It starts fully transparent, to be faded in once its own picture is loaded.
    engine::Ref<engine::GameObject> clone = engine::Instantiate(*next, next->transform().parent());
    engine::Vec3 p = next->transform().localPosition();
    clone->transform().setLocalPosition({p.x, p.y, -1});
    clone->transform().setLocalScale({1, 1, 1});
    auto cloneImg = clone->GetComponent<engine::Image>();
    if (!cloneImg) cloneImg = clone->AddComponent<engine::Image>();
    cloneImg->setColor({1, 1, 1, 0});

    resmgr::ResLoader* loader = resLoader();
    if (!loader) return;
    engine::Ref<UISucess> self = Self<UISucess>();
    loader->loadImage(sInfo.szCurJb, [self, clone, cloneImg, sInfo,
                                      onFinish](std::shared_ptr<engine::Texture> tex) {
        // Without the first picture the chain stops here; home stays disabled.
        if (!tex || !self || !clone || !cloneImg) return;
        cloneImg->setSprite(engine::Sprite::Create(
            tex, {0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())}, {0.5f, 0.5f}));
        libCommon::MyTween::To(
            [cloneImg](float a) {
                if (!cloneImg) return false;
                cloneImg->setColor({1, 1, 1, a});
                return true;
            },
            0.0f, 1.0f, kCupFadeS)
            ->OnComplete([self, clone, sInfo, onFinish] {
                if (!self || !clone) return;
                if (resmgr::ShowRes* show = self->showRes()) {
                    // Replaced only after the fade, when the copy is fully opaque at the same
                    // position.
                    engine::Ref<engine::Image> nextJb = self->_nextJb;
                    show->ShowImg(sInfo.szNextJb, nextJb, [nextJb](std::shared_ptr<engine::Texture> t) {
                        if (t && nextJb) FitCupHeight(*nextJb, *t);
                    });
                }
                if (self->_curJb)
                    clone->transform().SetParent(self->_curJb->gameObject()->transform().parent(), true);
                // Read after the change of parent: from and to must both be local to the current
                // cup's parent, or the curves would mix two coordinate spaces.
                const engine::Vec3 from = clone->transform().localPosition();
                const engine::Vec3 to =
                    self->_curJb ? self->_curJb->gameObject()->transform().localPosition() : from;
                auto clip = std::make_shared<engine::AnimationClip>("Move");
                clip->SetCurve("localPosition.x",
                               engine::AnimationCurve::EaseInOut(0, from.x, kCupFlightS, to.x));
                clip->SetCurve("localPosition.y",
                               engine::AnimationCurve::EaseInOut(0, from.y, kCupFlightS, to.y));
                auto scale = [] {
                    // Swells to 2.5 times at 0.6 s, halfway through the 1.2 s flight, and lands at
                    // 1.1.
                    return engine::AnimationCurve::Smooth({{0.0f, 1.0f}, {0.6f, 2.5f}, {kCupFlightS, 1.1f}});
                };
                clip->SetCurve("localScale.x", scale());
                clip->SetCurve("localScale.y", scale());
                auto anim = clone->GetComponent<engine::Animation>();
                if (!anim) anim = clone->AddComponent<engine::Animation>();
                anim->setPlayAutomatically(false);
                anim->AddClip(clip, "Move");
                anim->Play("Move");

                // Drains from whatever the bar shows now, over the same time as the flight, so
                // that both end together.
                const float fill = self->_prog ? self->_prog->fillAmount() : 0.0f;
                libCommon::MyTween::To(
                    [self](float v) {
                        if (!self) return false;
                        self->setProg(v);
                        return true;
                    },
                    fill, 0.0f, kCupFlightS);
                // Timed at 1200 ms to match the clip. The sprite goes to the current cup before
                // the copy is destroyed, so the place is not left without the new picture, and the
                // recorded page id keeps SetInfo from loading the cups again.
                libCommon::DelayEvent::AddEvent(
                    [self, clone, sInfo, onFinish] {
                        if (!self) return;
                        if (clone && self->_curJb)
                            if (auto img = clone->GetComponent<engine::Image>())
                                self->_curJb->setSprite(img->sprite());
                        self->_nPrevPageID = sInfo.nPageID;
                        if (clone) engine::Destroy(clone.Get());
                        if (onFinish) onFinish();
                    },
                    static_cast<int64_t>(kCupFlightS * 1000));
            });
    });
}

// Moves a strip vertically with x held at 0. The step returns false once the strip is gone, so a
// destroyed strip is never written to.
void UISucess::SlideStrip(engine::Ref<engine::RectTransform> strip, float from, float to, Callback onDone) {
    libCommon::MyTween::To(
        [strip](float y) {
            if (!strip) return false;
            strip->setAnchoredPosition({0, y});
            return true;
        },
        from, to, kStripSlideS)
        ->OnComplete(std::move(onDone));
}

// A higher grade slides the strip down: with the default sizes grade 1 rests at 250 and grade 2 at
// 150. The new id is recorded only when the slide has completed.
void UISucess::PlayChangeHz(const SSucessInfo& sInfo, Callback onFinish) {
    if (sInfo.nHzID == _nPrevBadgeID) {
        if (onFinish) onFinish();
        return;
    }
    engine::Ref<UISucess> self = Self<UISucess>();
    SlideStrip(_curHz, BadgePos(_nPrevBadgeID), BadgePos(sInfo.nHzID), [self, sInfo, onFinish] {
        if (!self) return;
        self->_nPrevBadgeID = sInfo.nHzID;
        if (onFinish) onFinish();
    });
}

// Works like PlayChangeHz, but levels count from 0: with the default sizes level 0 rests at 160
// and level 1 at 80.
void UISucess::PlayChangeBall(const SSucessInfo& sInfo, Callback onFinish) {
    if (sInfo.nBallID == _nPrevBallID) {
        if (onFinish) onFinish();
        return;
    }
    engine::Ref<UISucess> self = Self<UISucess>();
    SlideStrip(_tsBallPos, BallPos(_nPrevBallID), BallPos(sInfo.nBallID), [self, sInfo, onFinish] {
        if (!self) return;
        self->_nPrevBallID = sInfo.nBallID;
        if (onFinish) onFinish();
    });
}
