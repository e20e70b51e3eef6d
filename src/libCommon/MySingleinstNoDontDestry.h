#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "src/libCommon/SingleinstLookup.h"

namespace libCommon {

// Like MySingleinst, but the instance belongs to the current scene and goes with it; the next
// access after that finds or creates a fresh one.
template <class T> class MySingleinstNoDontDestry : public engine::Behaviour {
public:
    static T* Instance() { return SingleinstLookup<T>::Get(_instance, false); }
    static T* GetInstance() { return Instance(); }

private:
    static inline engine::Ref<T> _instance;
};

} // namespace libCommon
