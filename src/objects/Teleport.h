#pragma once
#include <functional>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/ParticleSystem.h"
#include "src/level/BaseObject.h"

// A teleport swallows a dynamic piece that enters it and releases it from its target ("target",
// the name of another teleport; none: it only receives). The piece is drawn to the centre,
// shrinks while spinning (0.8 s, body static), jumps to the target and grows back there (0.4 s)
// before its body turns dynamic again, at rest. The last piece sent to a teleport is not taken
// by that teleport until another piece has arrived there.
//
// Every teleport has the colour of its number in the chapter (row number − 1 of the game data's
// teleport colour table): its effect "pfx/transPfx" shows it in the outer ring "waike" and the
// target's colour in the inner part "to".
//
// Template: a collider (made a trigger at load), no dynamic body.
class Teleport : public BaseObject {
public:
    BP_TYPE_NAME("Teleport")

    // Seconds of the swallowing and the arrival.
    static constexpr int64_t kSwallowMs = 800;
    static constexpr int64_t kArriveMs = 400;

    using OnSwallowed = std::function<void(engine::Ref<engine::GameObject>, engine::Vec2)>;
    using OnArrived = std::function<void(engine::Ref<engine::GameObject>)>;

    // The chapter's number of this teleport (1, 2, 3 … in record order), before Load.
    void SetID(int id) override { _myId = id; }
    int myId() const { return _myId; }
    const engine::Color& color() const { return _myColor; }
    Teleport* target() const { return _Target.Get(); }
    engine::GameObject* transMe() const { return _goTransMe.Get(); }

    // The particles of `system` start in that one colour; nothing without a system.
    static void SetColor(engine::ParticleSystem* system, const engine::Color& color);
    // The effect is in place: "waike" takes this teleport's colour, "to" this one's or, once
    // linked, the target's. Null (the effect did not load) is logged.
    void InitPfx(engine::GameObject* pfx);

    // The swallowing animation on `ball`; after 800 ms onFinsh(ball, its scale before).
    void PlayTrans(engine::GameObject* ball, OnSwallowed onFinsh);
    // Moves the piece to the target and plays the arrival; nothing when the piece is gone.
    void TransObj(const engine::Ref<engine::GameObject>& obj, engine::Vec2 srcScale);
    // The arrival animation; after 400 ms its animation component goes and onFinsh(obj) runs.
    void PlayTransEnd(engine::GameObject* obj, engine::Vec2 srcScale, OnArrived onFinsh);

    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void onLoadData() override;
    bool onMakeData() override;
    void onLoadEnd(engine::Transform* tsParent) override;

    engine::Ref<Teleport> _Target;
    engine::Ref<engine::GameObject> _goTransMe;
    engine::Ref<engine::ParticleSystem> _to;

private:
    void HintFade();

    int _myId = 1;
    engine::Color _myColor = engine::Color::White();
    // "target" named this teleport itself: it is not saved.
    bool _bSelfTarget = false;
};
