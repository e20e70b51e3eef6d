#pragma once
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Rigidbody2D.h"
#include "src/level/BaseObject.h"

namespace libCommon {
class MySeqanima;
}

// A fan switched on and off by a tap. While its blade animation plays it pushes, every physics
// step, each piece with a body that lies in its air stream: a wedge in front of the fan (its
// own +x) that starts _fFanWidth to either side and opens by _fFanAngle. The push points
// straight away from the fan and falls off linearly from _fMaxFanPower at the fan to
// _fMinFanPower at _fFanLength (both times kPowerScale). A fan starts switched off.
//
// Template: the Fan component, a static Rigidbody2D and a collider the size of the housing
// (taps find the fan by it), a SpriteRenderer for "fan1". The blade frames "multiple/fan" are
// played on a child made at start.
class Fan : public BaseObject {
public:
    BP_TYPE_NAME("Fan")

    static constexpr float kAnimaDur = 0.5f; // seconds per loop of the blade frames
    static constexpr float kPowerScale = 20.0f;
    static constexpr float kAnimaZ = -0.01f; // the blades sit just before the housing

    // On while the blade animation plays.
    bool IsRunning() const;
    // The blade animation; null until its frames have loaded.
    libCommon::MySeqanima* SeqAnima() const;

    float FanLength() const { return _fFanLength; }
    float FanWidth() const { return _fFanWidth; }
    float FanAngle() const { return _fFanAngle; }
    float MaxFanPower() const { return _fMaxFanPower; }
    float MinFanPower() const { return _fMinFanPower; }

    // Switches the fan: off when running, else on (and the chapter's hints fade when the
    // record is a hint piece); then the base's tap.
    void onTouch() override;
    // One push over every object of the chapter.
    void OnFaning();

    void Start() override;
    // Replaces the base's decaying push: a fan is never pushed by blasts.
    void FixedUpdate() override;
    void onLoadData() override;
    bool onMakeData() override;

private:
    // The pieces' transforms (and bodies, once found) by their place in the chapter's list,
    // found again only for a place that holds another piece: the stream reads every piece's
    // position every step. A body stays the piece's first one while it lives, since
    // components are only ever added after the others.
    struct StreamPiece {
        engine::Ref<BaseObject> piece;
        std::shared_ptr<const engine::Transform> transform;
        engine::Ref<engine::Rigidbody2D> body;
    };
    std::vector<StreamPiece> _streamPieces;

    engine::Ref<libCommon::MySeqanima> _seqAnima;
    float _fFanLength = 4.0f; // world units
    float _fFanWidth = 1.4f;  // fan's local units, to each side
    float _fFanAngle = 8.0f;  // degrees, half to each side
    float _fMaxFanPower = 2.5f;
    float _fMinFanPower = 0.8f;
};
