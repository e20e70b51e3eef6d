#pragma once
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/level/BaseObject.h"

namespace libCommon {
class MyTween;
}
namespace engine {
class Image;
}

// A bonus coin: a ball that touches it pulls it in, it shrinks and bursts ("pfx/Bonus"), and the
// chapter counts it towards the stars. A coin taken in an earlier pass of the chapter counts
// from the start and is not shown. A timed coin (shape other than 0) shows a draining ring
// ("himg/bounscd" under "Canvas/bounscds") and is gone when its countdown ends.
class Bonus : public BaseObject {
public:
    BP_TYPE_NAME("Bonus")

    static constexpr float kCollectS = 0.3f; // slide into the ball, seconds
    static constexpr float kCollectScale = 0.1f;
    static constexpr int64_t kBurstDelayMs = 300;
    static constexpr int64_t kBurstLifeMs = 1000;
    static constexpr float kCdOffsetY = 60.0f; // the ring sits this far above the coin, canvas units

    // Countdown in seconds ("bounscd"; 0 or less: the chapter's fCoinsCD).
    float fCDTime = 0;
    // Worth ("bscore"); 0 means the chapter's fBaseScore.
    float fScore = 0;
    bool isDestroy = false;

    // Takes the coin's number (1-based among the chapter's coins) and whether the selected
    // chapter's progress has it taken already.
    void SetID(int id) override;
    int Id() const override { return _id; }
    float GetScore(float fDefScore) const override { return fScore == 0 ? fDefScore : fScore; }
    bool IsUsed() const { return _bIsUsed; }
    bool IsCollected() const { return _bCollected; }

    // Places the ring over the coin (its viewport position on the canvas, kCdOffsetY higher).
    void UpdateCdPos() override;
    void RemoveCD();
    engine::GameObject* CdObj() const { return _goCdobj.Get(); }
    // Seconds the countdown runs; 0 when the coin has none.
    float CountdownTime() const { return _fCountdown; }

    void onLinkMove(engine::Vec3 vecDir) override;
    void onAttrChange() override;
    void onLoadData() override;
    bool onMakeData() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnDestroy() override;

private:
    void LoadShape();
    void StartCountdown(float fTime);
    void OnCdArrived(engine::Ref<engine::GameObject> display, float fTime);
    void RunCountdown(engine::Ref<engine::Image> ring, bool withDisplay, float fTime);
    void Collect(engine::GameObject& ball);
    void Burst();

    float _fUiWidth = 0, _fUiHeight = 0;
    engine::Ref<engine::GameObject> _goCdobj;
    int _id = 0;
    bool _bIsUsed = false;
    bool _bCollected = false;
    float _fCountdown = 0;
};
