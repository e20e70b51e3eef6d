#pragma once
#include "engine/core/Ref.h"
#include "src/level/BaseObject.h"

namespace libCommon {
class MySeqanima;
}

// A door that its Switch slides open: kOpenDist in +x of the chapter's axes over kOpenTime,
// taking its collider along. While shut, the looping frames "multiple/door" glow over it; they
// are placed beside the door (under the door's parent), so they stay where the door was and are
// stopped when it opens.
//
// Template: the Door component, a kinematic Rigidbody2D (so the sliding door pushes what it meets
// instead of jumping through it), a box collider of 2.56 × 0.48 and a SpriteRenderer for "door/1".
class Door : public BaseObject {
public:
    BP_TYPE_NAME("Door")

    static constexpr float kAnimaDur = 1.5f;  // seconds per loop of the frames
    static constexpr float kAnimaZ = 0.1f;    // the frames sit this much nearer the viewer
    static constexpr float kOpenDist = 2.56f; // world units, the door's own width
    static constexpr float kOpenTime = 0.7f;  // seconds

    // Slides the door open and stops its frames; a door opens once.
    void doOpen();
    bool IsOpened() const { return _bOpened; }
    // The shut door's frames; null until they have loaded.
    libCommon::MySeqanima* SeqAnima() const;

    void Start() override;
    void onLoadData() override;
    void onAttrChange() override;

private:
    engine::Ref<libCommon::MySeqanima> _seqAnima;
    bool _bOpened = false;
};
