/*
 * Builds the advert's screen objects in code, then runs the viewing on frame time. Show() fills in
 * the view and wires its buttons; Update() advances the clock, turns the pictures and calls
 * Finish() when time runs out. A viewing watched to its end reports Show, Complete, Close; one
 * skipped by the button reports Show, Skip, Close. Reports go through Emit() to the sink given to
 * Show(), and _ended and _closed keep Complete and Close from being sent twice.
 */
#include "sdk/ads/VideoAdView.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "sdk/ads/AdViewKit.h"

namespace adsdk {
namespace {
// Set by each successful Show() and handed out by Current(); a later view replaces it.
engine::Ref<VideoAdView> g_current;
constexpr engine::Color kWhite{1, 1, 1, 1};
} // namespace

engine::Ref<VideoAdView> VideoAdView::Show(const HouseAd& ad, bool rewarded, float videoSeconds,
                                           float skipAfter, Sink sink) {
    // VideoAd::ShowView turns this null into OnVideoError.
    if (!engine::Application::HasCurrent()) return nullptr;
    engine::Ref<engine::GameObject> root = AdViewKit::Overlay(kObjectName, kSortingOrder);
    // An opaque dark cover: it keeps presses from reaching the game below, and the renderer need
    // not draw what it hides.
    AdViewKit::Panel(AdViewKit::Fill("cover", &root->transform()).Get(), {0.05f, 0.05f, 0.08f, 1});

    engine::Ref<engine::GameObject> stage = AdViewKit::Box("stage", &root->transform(), 0, 60, 1000, 1400);
    AdViewKit::Panel(stage.Get(), {ad.color[0], ad.color[1], ad.color[2], 1});
    engine::Ref<engine::GameObject> pic = AdViewKit::Box("picture", &stage->transform(), 0, 80, 900, 1100);
    engine::Ref<VideoAdView> view = root->AddComponent<VideoAdView>();
    view->_picture = pic->AddComponent<engine::Image>();
    view->_picture->setColor(kWhite);
    engine::Ref<engine::Button> press = pic->AddComponent<engine::Button>();

    engine::Ref<engine::GameObject> title = AdViewKit::Box("title", &stage->transform(), 0, -600, 960, 140);
    AdViewKit::Label(&title->transform(), ad.title, 72, kWhite);

    engine::Ref<engine::GameObject> count =
        AdViewKit::Box("countdown", &root->transform(), -380, 860, 240, 110);
    AdViewKit::Panel(count.Get(), {0, 0, 0, 0.55f});
    view->_countdown = AdViewKit::Label(&count->transform(), "", 52, kWhite);

    engine::Ref<engine::GameObject> status = AdViewKit::Box("status", &root->transform(), 0, -800, 1000, 90);
    view->_status = AdViewKit::Label(&status->transform(), rewarded ? "看完视频即可获得奖励" : "广告", 44,
                                     {0.85f, 0.85f, 0.9f, 1});

    view->_btnSkip = AdViewKit::MakeButton("btnSkip", &root->transform(), 380, 860, 240, 110, "跳过",
                                           {0.3f, 0.3f, 0.35f, 0.9f});
    // Takes the same place as btnSkip, so at most one of the two may be active: both start hidden,
    // Update() reveals Skip and Finish() swaps it for Close.
    view->_btnClose = AdViewKit::MakeButton("btnClose", &root->transform(), 380, 860, 240, 110, "关闭",
                                            {0.85f, 0.3f, 0.25f, 1});
    view->_btnSkip->gameObject()->SetActive(false);
    view->_btnClose->gameObject()->SetActive(false);

    view->_sink = std::move(sink);
    view->_ad = ad;
    view->_rewarded = rewarded;
    // A zero or negative length still gives a short viewing that ends through Update() as usual.
    view->_remaining = std::max(videoSeconds, 0.1f);
    view->_skipAt = skipAfter;
    view->_picture->setSprite(AdViewKit::Frame(ad, 0));
    view->_countdown->setText(view->CountdownText());

    engine::Ref<VideoAdView> self = view;
    press->onClick.AddListener([self] {
        if (self) self->Click();
    });
    view->_btnSkip->onClick.AddListener([self] {
        if (self) self->Skip();
    });
    view->_btnClose->onClick.AddListener([self] {
        if (self) self->Close();
    });
    g_current = view;
    nlohmann::ordered_json fields;
    fields["advert"] = ad.id;
    fields["kind"] = rewarded ? "rewarded" : "fullscreen";
    engine::EventLog::Write("advert shown", fields);
    return view;
}

engine::Ref<VideoAdView> VideoAdView::Current() {
    return g_current;
}

// With a delay of 5 this holds from 5 seconds until the end; a delay longer than the video leaves
// no skip, as _ended comes first.
bool VideoAdView::CanSkip() const {
    return !_ended && !_closed && _elapsed >= _skipAt;
}

// Rounded up, so 14.2 left reads "15s"; an overshoot below zero is held at "0s".
std::string VideoAdView::CountdownText() const {
    return std::to_string(static_cast<int>(std::ceil(std::max(_remaining, 0.0f)))) + "s";
}

void VideoAdView::Update() {
    if (_closed) return;
    if (!_shown) {
        // The first frame on screen counts as shown.
        _shown = true;
        Emit(Event::Show);
    }
    if (_ended) return;
    const float dt = engine::Time::deltaTime();
    _elapsed += dt;
    _remaining -= dt;
    _frameTime += dt;
    // The empty test also guards the modulo. Time past frameSeconds is dropped, not carried over,
    // so one update turns at most one picture.
    if (!_ad.frames.empty() && _frameTime >= _ad.frameSeconds) {
        _frameTime = 0;
        _frame = (_frame + 1) % _ad.frames.size();
        if (_picture) _picture->setSprite(AdViewKit::Frame(_ad, _frame));
    }
    if (_countdown) _countdown->setText(CountdownText());
    if (_btnSkip) _btnSkip->gameObject()->SetActive(CanSkip());
    if (_remaining <= 0) Finish();
}

void VideoAdView::Finish() {
    // From here CanSkip() is false, Close() is allowed and Update() returns early, so Complete
    // goes out once.
    _ended = true;
    if (_btnSkip) _btnSkip->gameObject()->SetActive(false);
    if (_btnClose) _btnClose->gameObject()->SetActive(true);
    if (_countdown) _countdown->setText("0s");
    if (_status && _rewarded) _status->setText("奖励已获得");
    Emit(Event::Complete);
}

void VideoAdView::Skip() {
    if (!CanSkip()) return;
    // Close() passes its own check because CanSkip() still holds. Calling Close() directly after
    // the delay closes without a Skip report.
    Emit(Event::Skip);
    Close();
}

void VideoAdView::Close() {
    if (_closed) return;
    // Closing is offered at the end; a skip closes at once.
    if (!_ended && !CanSkip()) return;
    // Set before the report, so a callback that calls Close() again returns at once.
    _closed = true;
    Emit(Event::Close);
    nlohmann::ordered_json fields;
    fields["advert"] = _ad.id;
    engine::EventLog::Write("advert closed", fields);
    engine::Destroy(gameObject());
}

void VideoAdView::Click() {
    if (!_closed) Emit(Event::Click);
}

void VideoAdView::Emit(Event e) {
    if (_sink) {
        Sink sink = _sink; // a callback may dispose this view
        sink(e);
    }
}

} // namespace adsdk
