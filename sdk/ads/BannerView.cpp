/*
 * Builds the banner on its own overlay canvas and then runs it from Update, which slides the strip
 * in, steps the picture frames and moves on to the next advert. Button presses go through Click,
 * OpenDislike, CancelDislike and ChooseReason, which hide or show the reasons panel and tell the
 * listeners. Whether that panel is active is the one record of the dislike state, and while it is
 * open both the change of advert and clicks on the strip are held back.
 */
#include "sdk/ads/BannerView.h"

#include <algorithm>

#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "sdk/ads/AdListeners.h"
#include "sdk/ads/AdSdk.h"
#include "sdk/ads/AdViewKit.h"

namespace adsdk {
namespace {
constexpr int kBannerType = 1;
constexpr int kMinSlideMs = 1000; // shorter intervals would flicker: one advert stays
} // namespace

engine::Ref<BannerView> BannerView::Show(std::vector<HouseAd> adverts, int slideMs,
                                         std::shared_ptr<IExpressAdInteractionListener> listener,
                                         std::shared_ptr<IDislikeInteractionListener> dislike) {
    // The non-empty check matters beyond this point: ShowAdvert takes a modulo by the number of
    // adverts, and Update indexes the list without a check.
    if (!engine::Application::HasCurrent() || adverts.empty()) return nullptr;
    engine::Ref<engine::GameObject> root = AdViewKit::Overlay(kObjectName, kSortingOrder);
    engine::Ref<engine::GameObject> strip =
        engine::RectTransform::CreateUIObject("strip", &root->transform());
    auto& rt = static_cast<engine::RectTransform&>(strip->transform());
    // The strip spans the full width of the bottom edge. With its pivot on its lower side, a y of
    // -kHeight puts it just below the screen and 0 rests it on the edge.
    rt.setAnchors({0, 0}, {1, 0});
    rt.setPivot({0.5f, 0});
    rt.setSizeDelta({0, kHeight});
    rt.setAnchoredPosition({0, -kHeight});

    engine::Ref<BannerView> view = root->AddComponent<BannerView>();
    view->_strip = strip;
    view->_backdrop = AdViewKit::Panel(strip.Get(), {1, 1, 1, 1});
    engine::Ref<engine::Button> press = strip->AddComponent<engine::Button>();
    engine::Ref<engine::GameObject> pic = AdViewKit::Box("picture", &strip->transform(), -400, 0, 150, 150);
    view->_picture = pic->AddComponent<engine::Image>();
    engine::Ref<engine::GameObject> title = AdViewKit::Box("title", &strip->transform(), 40, 0, 700, 130);
    view->_title = AdViewKit::Label(&title->transform(), "", 52, {1, 1, 1, 1});
    engine::Ref<engine::Button> close =
        AdViewKit::MakeButton("btnDislike", &strip->transform(), 480, 40, 80, 70, "×", {0, 0, 0, 0.45f});

    // The reasons to choose from, above the strip.
    view->_reasons = AdViewKit::Box("dislike", &strip->transform(), 0, kHeight / 2 + 250, 800, 400);
    AdViewKit::Panel(view->_reasons.Get(), {0.97f, 0.96f, 0.92f, 1});
    engine::Ref<BannerView> self = view;
    // One round more than there are reasons: the last makes the cancel button. With three reasons
    // the rows sit at y 135, 45, -45 and -135, and a height of 80 leaves gaps of 10.
    for (size_t i = 0; i <= kReasons.size(); ++i) {
        const bool cancel = i == kReasons.size();
        engine::Ref<engine::Button> b = AdViewKit::MakeButton(
            cancel ? "btnCancel" : "reason" + std::to_string(i), &view->_reasons->transform(), 0,
            135 - 90 * static_cast<float>(i), 700, 80, cancel ? "取消" : kReasons[i],
            cancel ? engine::Color{0.6f, 0.6f, 0.62f, 1} : engine::Color{0.18f, 0.55f, 0.9f, 1});
        const int pos = static_cast<int>(i);
        // The handlers hold a Ref and test it first, because the view may be gone by the time one
        // runs.
        b->onClick.AddListener([self, cancel, pos] {
            if (!self) return;
            if (cancel)
                self->CancelDislike();
            else
                self->ChooseReason(pos);
        });
    }
    view->_reasons->SetActive(false);

    view->_adverts = std::move(adverts);
    view->_slideMs = slideMs;
    view->_listener = std::move(listener);
    view->_dislike = std::move(dislike);
    // Units per second: 162 over the default 0.3 s is 540. The lower bound of 0.01 prevents a
    // division by zero.
    view->_slideSpeed = kHeight / std::max(AdSdk::Settings().slideSeconds, 0.01f);
    view->ShowAdvert(0);
    press->onClick.AddListener([self] {
        if (self) self->Click();
    });
    close->onClick.AddListener([self] {
        if (self) self->OpenDislike();
    });
    // The listener is called from inside Show, before the caller has the returned view, so the
    // view must be fully set up by now.
    if (view->_listener) {
        view->_listener->OnAdViewRenderSucc(600, 90);
        view->_listener->OnAdShow(kBannerType);
    }
    nlohmann::ordered_json fields;
    fields["advert"] = view->_adverts[0].id;
    fields["kind"] = "banner";
    engine::EventLog::Write("advert shown", fields);
    return view;
}

void BannerView::ShowAdvert(size_t index) {
    // The index wraps, so Update can pass `_current + 1` after the last advert. Frame and frame
    // time restart, since the next advert may have fewer frames.
    _current = index % _adverts.size();
    _frame = 0;
    _frameTime = 0;
    const HouseAd& ad = _adverts[_current];
    if (_backdrop) _backdrop->setColor({ad.color[0], ad.color[1], ad.color[2], 1});
    if (_title) _title->setText(ad.title);
    if (_picture) _picture->setSprite(AdViewKit::Frame(ad, 0));
}

void BannerView::Update() {
    const float dt = engine::Time::deltaTime();
    if (_offset > 0) {
        // Clamped at zero, so a long frame cannot push the strip above its resting place.
        _offset = std::max(0.0f, _offset - _slideSpeed * dt);
        if (_strip)
            static_cast<engine::RectTransform&>(_strip->transform()).setAnchoredPosition({0, -_offset});
    }
    const HouseAd& ad = _adverts[_current];
    _frameTime += dt;
    // At most one frame step is made per Update, and the time left over is dropped, so a slow
    // frame delays the sequence instead of skipping pictures.
    if (ad.frames.size() > 1 && _frameTime >= ad.frameSeconds) {
        _frameTime = 0;
        _frame = (_frame + 1) % ad.frames.size();
        if (_picture) _picture->setSprite(AdViewKit::Frame(ad, _frame));
    }
    // Returning before the time is added pauses the interval while the reasons are open; it goes
    // on from the same point afterwards.
    if (_slideMs < kMinSlideMs || _adverts.size() < 2 || DislikeOpen()) return;
    _sinceChange += dt;
    if (_sinceChange * 1000 >= static_cast<float>(_slideMs)) {
        _sinceChange = 0;
        ShowAdvert(_current + 1);
    }
}

void BannerView::Click() {
    if (_listener && !DislikeOpen()) _listener->OnAdClicked(kBannerType);
}

bool BannerView::DislikeOpen() const {
    // A missing panel counts as closed, so the dislike methods then do nothing.
    return _reasons && _reasons->activeSelf();
}

void BannerView::OpenDislike() {
    if (!_reasons || DislikeOpen()) return;
    _reasons->SetActive(true);
    if (_dislike) _dislike->OnShow();
}

void BannerView::CancelDislike() {
    if (!DislikeOpen()) return;
    _reasons->SetActive(false);
    if (_dislike) _dislike->OnCancel();
}

void BannerView::ChooseReason(int position) {
    if (!DislikeOpen() || position < 0 || position >= static_cast<int>(kReasons.size())) return;
    // Hidden before the listener is told, so a second choice finds the panel closed and is not
    // reported. No member may be used after OnSelected.
    _reasons->SetActive(false);
    auto dislike = _dislike; // choosing usually destroys this banner
    if (dislike) dislike->OnSelected(position, kReasons[static_cast<size_t>(position)], false);
}

} // namespace adsdk
