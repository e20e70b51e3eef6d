#pragma once
#include <functional>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "src/level/BaseObject.h"

class AppObject;

// The piece the player must bring home. It arrives in an aim whose number matches (or where
// either number is 0): it turns static under the aim and the chapter counts it. It is lost in a
// wrong aim, below the fall-out line or on spikes; a ball marked "ballfail" is only removed when
// it falls out or is shattered.
//
// Template: a dynamic Rigidbody2D, a collider, the children "img" (an upright overlay) and "num"
// (the number plate); the ball's own sprite is "ball" + the player's achievement level.
class Ball : public BaseObject {
public:
    BP_TYPE_NAME("Ball")

    // Push of the shattering on spikes: force and radius (world units).
    static constexpr float kShatterForce = 300.0f;
    static constexpr float kShatterRadius = 10.0f;
    // Shattering by spikes: fragments fly this long after the hit, the chapter is lost later.
    static constexpr int64_t kShatterDelayMs = 100;
    static constexpr int64_t kShatterFailMs = 1500;
    static constexpr float kShatterFadeS = 5.0f;
    static constexpr float kFailFade = 0.5f;

    int GetNum() const { return _num; }
    void SetNum(int num) { _num = num; }
    bool IsNoFail() const { return _bnofail; }
    // True from the first matching aim on: later aims are ignored.
    bool HasArrived() const { return _bArrived; }

    // Arrival: the effect "pfx/sucessPfx" under the ball, then static under the aim, the sound
    // "win" and onFinsh. Only the first aim counts.
    void onSucess(BaseObject& aim, std::function<void()> onFinsh) override;
    // nType 0 wrong aim, 1 fell out, 2 spikes. A "ballfail" ball that fell out or was
    // shattered is only destroyed; otherwise the sound "fail" and the window "UIFail". A ball
    // loses the chapter once.
    void onFail(int nType) override;
    // Shattered by spikes: fragments 100 ms later, onFail(2) 1500 ms after the hit.
    void Destructon();

    void Start() override;
    void Update() override;
    void onAttrChange() override;
    void onLoadData() override;
    bool onMakeData() override;

private:
    // A child kept upright, as it was left the last time.
    struct Upright {
        engine::Ref<engine::Transform> child;
        const engine::Transform* parent = nullptr; // the child's then, still its own while unmoved
        engine::Quat parentRotation{1, 0, 0, 0};
        uint64_t at = 0; // Transform::poseClock() then
    };
    static void KeepUpright(engine::Transform* t, Upright& last);
    void LoadShape();
    void ShowNum();
    // The sound "fail" and the fail window of `app`.
    static void LoseChapter(AppObject* app);

    int _num = 0;
    bool _bnofail = false;
    int _oldNum = 0;
    engine::Ref<engine::Transform> _tsNum;
    engine::Ref<engine::Transform> _tsGai;
    Upright _gaiUpright, _numUpright;
    bool _bArrived = false;
    bool _bLost = false;
    bool _bShattering = false;
};
