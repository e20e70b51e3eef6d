#pragma once
#include "engine/core/Ref.h"
#include "src/level/BaseObject.h"
#include "src/libCommon/MySeqanima.h"

class MoveObject;

// A bomb: a double tap sets it off, and so does a neighbouring blast when it stands close enough
// ("blead"). Its blast gives every piece with a rigid body within "brange" a push that fades
// over the following physics steps (0.92 a step), stronger nearer the centre ("maxPower" at the
// centre, "minPower" at the edge), breaks glass in range and sets off near bombs after a delay
// that is shorter the closer they stand. Shape 0 is fixed, any other shape can be dragged.
//
// Template: a rigid body, a collider and a MoveObject (the drag). The explosion is the frame
// animation "multiple/bao1", prepared when the bomb becomes active and shown over it at twice
// its size.
class Bomb : public BaseObject {
public:
    BP_TYPE_NAME("Bomb")

    // Seconds the explosion animation runs.
    static constexpr float kExplosionDur = 1.0f;
    // A bomb set off by a blast waits (1 − d ÷ range) × this (ms).
    static constexpr float kChainDelayMs = 500.0f;
    // Only bombs nearer than this share of the range are set off by a blast.
    static constexpr float kChainRatio = 0.7f;
    // Each physics step the blast's push shrinks by this factor.
    static constexpr float kPushDecay = 0.92f;

    // Goes off: explosion, sound "explosion", the bomb's object destroyed, then the blast.
    // Nothing once it has gone off. guide: the bomb whose blast set it off (it may be gone by
    // now: only its identity counts), or none.
    void doBomb(const engine::Ref<Bomb>& guide = {});
    // The blast over the chapter's objects, in list order; nothing without a chapter.
    void OnBomb(const engine::Ref<Bomb>& guide);
    // The chain delay (ms) of a bomb d world units from a blast of this bomb's range.
    int64_t ChainDelayMs(float d) const;

    void Start() override;
    // The base's decaying push; a bomb being dragged keeps no speed of its own.
    void FixedUpdate() override;
    void onAttrChange() override;
    void onDbTouch() override;
    void onLoadData() override;
    bool onMakeData() override;

    bool isBombed = false;
    float _fBombRange = 4.5f;
    float _fMaxBombPower = 0.65f;
    float _fMinBombPower = 0.1f;
    bool _isLead = true;
    engine::Ref<libCommon::MySeqanima> _seqAnima;

private:
    void LoadShape();
    void HintFade();
    engine::Ref<MoveObject> _drag; // found on first use: the step runs 50 times a second
};
