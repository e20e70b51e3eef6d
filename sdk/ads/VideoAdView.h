#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "sdk/ads/HouseAd.h"

namespace engine {
class Button;
class Image;
class Text;
} // namespace engine

namespace adsdk {

// A video advert covering the screen: the house advert's pictures in turn, its title, a countdown
// on frame time, "跳过" after the skip delay (full-screen and rewarded), "关闭" at the end. A press
// on the picture is a click on the advert.
class VideoAdView : public engine::Behaviour {
public:
    BP_TYPE_NAME("adsdk.VideoAdView")

    enum class Event { Show, Click, Skip, Complete, Close };
    using Sink = std::function<void(Event)>;

    static constexpr const char* kObjectName = "AdVideo";
    static constexpr int kSortingOrder = 900;

    static engine::Ref<VideoAdView> Show(const HouseAd& ad, bool rewarded, float videoSeconds,
                                         float skipAfter, Sink sink);
    // The view on screen, if any (tests, screenshots).
    static engine::Ref<VideoAdView> Current();

    void Update() override;

    // What a press on its buttons does (also for scripted players).
    void Skip();
    void Close();
    void Click();

    float Remaining() const { return _remaining; }
    bool CanSkip() const;
    bool Ended() const { return _ended; }
    std::string CountdownText() const;

private:
    void Emit(Event e);
    void Finish();

    Sink _sink;
    HouseAd _ad;
    bool _rewarded = false, _ended = false, _closed = false, _shown = false;
    float _remaining = 0, _skipAt = 0, _elapsed = 0, _frameTime = 0;
    size_t _frame = 0;
    engine::Ref<engine::Image> _picture;
    engine::Ref<engine::Text> _countdown, _status;
    engine::Ref<engine::Button> _btnSkip, _btnClose;
};

} // namespace adsdk
