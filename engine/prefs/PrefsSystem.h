#pragma once
#include "engine/core/System.h"

namespace engine {

// Writes the preferences at the end of a frame in which they changed: every change of a frame
// is one write, and a crash loses no earlier change.
class PrefsSystem : public System {
public:
    void OnEndOfFrame() override;
};

} // namespace engine
