#pragma once
#include <functional>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "sdk/shatter/ShatterType.h"

// Shatters the piece it sits on (glass panes, balls on spikes, a spring's glass latch) through
// the sprite-shattering package: the piece's sprite is cut along its box or polygon collider
// into fragments tagged "destpiece" (so the chapter can sweep them away), which fade out over
// _fHideTime and are then removed; an "ExplosionForce" pusher left under the piece's parent
// throws either the bodies around or the fragments alone. Added at run time, so the values
// below are the ones in force unless the adder changes them before DoDestructon.
//
// The piece, and this component with it, is destroyed at the end of the frame in which it
// shattered (when any fragment was made): whatever outlives it must copy what it needs from it
// (_force, _radius, _bHaveForce, _fragments) when it is handed the component.
class MyDestructon : public engine::Behaviour {
public:
    BP_TYPE_NAME("MyDestructon")

    using ShatterType = shatter::ShatterType;
    // The tag the chapter sweeps fragments by.
    static constexpr const char* kFragmentTag = "destpiece";

    int extraPoints = 20;
    int subshatterSteps = 0;
    ShatterType shatterType = ShatterType::Voronoi;
    // The fragments of the last shattering.
    std::vector<engine::Ref<engine::GameObject>> _fragments;
    // Push strength (newtons, for one step) and radius (world units) of the pusher.
    float _force = 200.0f;
    float _radius = 5.0f;
    // true: the pusher pushes every body around; false: only the fragments, which then fall
    // through everything.
    bool _bHaveForce = true;
    // Seconds of fading before the fragments are removed; 0 or less keeps them.
    float _fHideTime = 5.0f;
    std::function<void()> _onFinish;

    // Shatters the piece: fragments (tagged, fading), the piece destroyed at the end of the
    // frame when any were made, then the pusher at the piece's world position with vecDir as
    // its extra push. onFinish (may be empty) once the faded fragments are removed.
    void DoDestructon(engine::Vec2 vecDir, bool haveForce, std::function<void()> onFinish, float fHideTime);

    void Reflect(engine::FieldVisitor& v) override;

private:
    void generateFragments();
    void StartFade();
};
