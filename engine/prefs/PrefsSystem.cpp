#include "engine/prefs/PrefsSystem.h"

#include "engine/prefs/Prefs.h"

namespace engine {

void PrefsSystem::OnEndOfFrame() {
    Prefs::SaveChanges(); // a failure is logged by the write
}

} // namespace engine
