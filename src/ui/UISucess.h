#pragma once
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "src/libCommon/DelayEvent.h"
#include "src/progress/SSucessInfo.h"
#include "src/ui/BaseUI.h"

namespace engine {
class Button;
class GameObject;
class Image;
class RectTransform;
class Text;
class Transform;
} // namespace engine

// The window a won chapter ends in. Opening it records the pass; once visible it clears the
// board, lights the earned stars 80 ms apart and animates the progress by the difference from
// what it showed last: the cup of a completed page flies to its place while the page bar drains,
// the badge strip slides to the page's grade and the ball strip to the achievement level. Home is
// disabled while that runs.
class UISucess : public BaseUI {
public:
    BP_TYPE_NAME("UISucess")

    using Callback = std::function<void()>;

    static constexpr int kStarStepMs = 80;
    static constexpr float kCupFadeS = 0.15f;
    static constexpr float kCupFlightS = 1.2f;
    static constexpr float kStripSlideS = 0.5f;

    std::vector<engine::Ref<engine::GameObject>> _xinlst;
    engine::Ref<engine::Image> _curJb;
    engine::Ref<engine::Image> _prog;
    engine::Ref<engine::Image> _nextJb;
    engine::Ref<engine::RectTransform> _curHz;
    engine::Ref<engine::RectTransform> _ballBk;
    engine::Ref<engine::RectTransform> _tsBallPos;
    engine::Ref<engine::Text> _txtPageName;
    engine::Ref<engine::Button> _btnHome;
    int _nPrevBallID = -1;
    int _nPrevPageID = -1;
    int _nPrevBadgeID = -1;
    float _fSpace = 10;
    float _fHzHeight = 90;
    float _fBallSize = 70;
    float _fHzBasePos = 250;
    float _fBallBasePos = 160;
    int _nXinCount = 0;

    void ShowInfo(bool bIsShowAnima);
    void SetInfo(const SSucessInfo& sInfo);
    void PlayChangePage(const SSucessInfo& sInfo, Callback onFinish);
    void PlayChangeHz(const SSucessInfo& sInfo, Callback onFinish);
    void PlayChangeBall(const SSucessInfo& sInfo, Callback onFinish);
    void setProg(float fProg);
    void SetImgLst(engine::RectTransform* tsParent, int nCount, engine::Vec2 size, float fBasePos,
                   const std::function<void(engine::Ref<engine::Image>, int)>& onSetImg);
    void OpenAttainment();

    // The strips' vertical positions for a badge grade and an achievement level.
    float BadgePos(int nHzID) const {
        return _fHzBasePos - (_fHzHeight + _fSpace) * static_cast<float>(nHzID - 1);
    }
    float BallPos(int nBallID) const {
        return _fBallBasePos - (_fBallSize + _fSpace) * static_cast<float>(nBallID);
    }

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    void Start() override;
    void OnCreate() override;
    void onOpen() override;
    void OnShow() override;
    void OnHide() override;

private:
    void SlideStrip(engine::Ref<engine::RectTransform> strip, float from, float to, Callback onDone);
    // Height from the cup's width and the texture's aspect.
    static void FitCupHeight(engine::Image& img, const engine::Texture& tex);

    std::vector<libCommon::DelayEvent::Handle> _starEvents;
};
