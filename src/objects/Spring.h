#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/Collision2D.h"
#include "engine/render/Camera.h"
#include "src/level/BaseObject.h"

// A spring that launches the pieces resting on its head. Shape 1 starts compressed behind a
// wooden latch that a tap removes, shape 2 behind a glass latch that shatters when struck hard;
// any other shape is compressed by holding a finger on it and fires on release. The release
// stretches the coil under a spring law over the physics steps, summing a push that is given in
// one go, along the spring's own up axis, to every piece on the head once the stretch is over;
// then the coil eases back to rest.
//
// Template: a box collider on the spring itself (shortened with the coil), the children "body"
// (the coil, picture "spring") and "head" (the plate, picture "springhead", with a trigger
// collider that sees the pieces resting on it) and "type" under the head (the latch picture).
// Presses and taps arriving while a release or its recovery runs are ignored.
class Spring : public BaseObject {
public:
    BP_TYPE_NAME("Spring")

    // ---- the head's contacts -------------------------------------------------------------------
    // Lists a piece with a BaseObject and a rigid body of any type (twice if it enters twice).
    void AddRecipient(engine::GameObject* obj);
    // Removes one listing of it.
    void DelRecipient(engine::GameObject* obj);
    const std::vector<engine::Ref<BaseObject>>& Recipients() const { return _goRecipient; }

    // Fires from the present compression. Ignored (logged) while the coil, head or collider is
    // missing.
    void ReleaseForce();
    // The glass latch was struck: shatters it (shape 2, latch present) and fires.
    void doDestruction(const engine::Collision2D& collision);

    void Start() override;
    void Update() override;
    // The spring's own physics step (the release simulation); no decaying pushes.
    void FixedUpdate() override;
    void onAttrChange() override;
    // Removes a wooden latch (shape 1), then the base's tap.
    void onTouch() override;
    void onLoadData() override;
    bool onMakeData() override;

    // ---- what the release is doing (for the display and tests) ---------------------------------
    bool isClick() const { return _isClick; }
    // From the first push step of a release until the coil is back at rest.
    bool isReleasing() const { return _bReleasing; }
    // The push the last release gave (or is summing).
    float lastPush() const { return _release ? _release->fAddForce : 0.0f; }
    // Physics steps the last release took.
    int lastSteps() const { return _release ? _release->nSteps : 0; }
    // Every length the last release showed, one per physics step.
    const std::vector<float>& lastLengths() const;
    // The body's y-scale: 1 at rest, _fCompressLen fully compressed.
    float bodyScale() const;
    // The latch object; null once it is gone (or for a spring without one).
    engine::Transform* latch() const { return _tsType.Get(); }
    // All pictures arrived and the spring was set up.
    bool isArmed() const { return _bArmed; }

    engine::Ref<engine::Transform> _tsHead;
    engine::Ref<engine::Transform> _tsBody;
    engine::Ref<engine::Transform> _tsType;
    engine::Ref<engine::Camera> _camera;

    float _fRecoverTime = 0.08f;   // seconds back to rest after a full compression
    float _fMaxForce = 1.0f;       // "sp_maxF"
    float _fMinForce = 0.12f;      // "sp_mixF"
    float _fCompressLen = 0.4f;    // body y-scale at full compression
    float _fSpringLen = 1.4f;      // body y-scale at the end of a release from full compression
    float _fCompressSpeed = 0.8f;  // world units per second, before the easing factor
    float _fSpringCoefficient = 6; // the release uses 25 times this

    // Press and release rays reach this far up (world units).
    static constexpr float kRayLength = 100.0f;
    // Impact speed (world units per second) above which the glass latch breaks.
    static constexpr float kGlassBreakSpeed = 5.0f;

private:
    // One release in progress.
    struct SRelease {
        float fSpringLen = 1;
        float fCmpRate = 0;
        engine::Vec2 vecDir{0, 1};
        float fValue = 1;
        float fPrveValue = 1;
        float fMaxSpace = 1;
        float fCurSpace = 0;
        float fV0 = 0;
        float fKvalue = 0;
        float fAddForce = 0;
        int nSteps = 0;
        std::vector<float> lengths;
    };

    void LoadShape();
    void OnPicturesArrived();
    void InitSpring();
    void RestState();
    // Body, head and collider for a body y-scale v (above 1 stretches past rest).
    void ShowLength(float v);
    // Lowers the coil by c world units (body scale, body, head and collider together).
    void Compress(float c);
    void PressStep();
    void AddPushStep(SRelease& r);
    void ReleaseStep(SRelease& r);
    void FinishRelease(SRelease& r);
    void HintFade();
    void SetBodyTint(float s);

    bool _isClick = false;
    bool _bReleasing = false;
    bool _bArmed = false;
    // The latch is on its way out (a tap's animation or a shattering): it fires only once.
    bool _bLatchGoing = false;
    bool _bHeadArrived = false;
    bool _bBodyArrived = false;
    // Counts picture loads, so that answers of an earlier load are dropped after a shape change.
    int _nLoadGen = 0;

    std::vector<engine::Ref<BaseObject>> _goRecipient;
    engine::Ref<engine::BoxCollider2D> _collider;
    engine::Vec3 _vecHeadInitPos{0, 0, 0};
    engine::Vec3 _vecBodyInitPos{0, 0, 0};
    engine::Vec2 _vecBodySize{1, 1};
    engine::Vec2 _colliderInitSize{1, 1};

    std::function<void()> _onUpdateForce;
    std::function<void()> _UpdateRelaseFunc;
    std::function<void()> _UpdateValue;
    std::shared_ptr<SRelease> _release;
};
