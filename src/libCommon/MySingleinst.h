#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "src/libCommon/SingleinstLookup.h"

namespace libCommon {

// Base of the game's persistent managers: `class SoundManager : public MySingleinst<SoundManager>`
// with BP_TYPE_NAME("SoundManager") (namespace, a point and the class name for a class in a
// namespace: "resmgr.ResManager"). The accessor finds or creates the manager's object; one it
// created survives scene loads, one it found in a scene lives as long as that object.
template <class T> class MySingleinst : public engine::Behaviour {
public:
    // The instance, found or created on first use. Valid while its object lives (hold an
    // engine::Ref to keep it across frames); nullptr only when no Application runs.
    static T* Instance() { return SingleinstLookup<T>::Get(_instance, true); }
    static T* GetInstance() { return Instance(); }

private:
    static inline engine::Ref<T> _instance;
};

} // namespace libCommon
