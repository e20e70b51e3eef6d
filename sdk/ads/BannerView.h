#pragma once
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "sdk/ads/HouseAd.h"

namespace engine {
class GameObject;
class Image;
class Text;
} // namespace engine

namespace adsdk {

class IDislikeInteractionListener;
class IExpressAdInteractionListener;

// The express banner: a strip at the bottom of the screen that slides in, changes house advert at
// its interval (frame time) and has a dislike button ("×") that opens the reasons to choose from.
class BannerView : public engine::Behaviour {
public:
    BP_TYPE_NAME("adsdk.BannerView")

    static constexpr const char* kObjectName = "AdBanner";
    static constexpr int kSortingOrder = 800;
    static constexpr float kHeight = 162; // 600 × 90 at the reference width of 1080
    static inline const std::vector<std::string> kReasons = {"不感兴趣", "内容重复", "看过了"};

    static engine::Ref<BannerView> Show(std::vector<HouseAd> adverts, int slideMs,
                                        std::shared_ptr<IExpressAdInteractionListener> listener,
                                        std::shared_ptr<IDislikeInteractionListener> dislike);

    void Update() override;

    void Click();
    void OpenDislike();
    void CancelDislike();
    void ChooseReason(int position);

    size_t CurrentAdvert() const { return _current; }
    bool DislikeOpen() const;
    float SlideOffset() const { return _offset; }

private:
    void ShowAdvert(size_t index);

    std::vector<HouseAd> _adverts;
    int _slideMs = 0;
    size_t _current = 0, _frame = 0;
    float _sinceChange = 0, _frameTime = 0, _offset = kHeight, _slideSpeed = 0;
    std::shared_ptr<IExpressAdInteractionListener> _listener;
    std::shared_ptr<IDislikeInteractionListener> _dislike;
    engine::Ref<engine::GameObject> _strip, _reasons;
    engine::Ref<engine::Image> _backdrop, _picture;
    engine::Ref<engine::Text> _title;
};

} // namespace adsdk
