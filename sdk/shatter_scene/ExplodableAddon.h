#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace shatter {

// Base of components that want to hear when the piece they sit on has been cut (to add
// effects, sounds or extra components to the fragments). Whoever shatters the piece calls
// NotifyAddons once the fragments exist.
class ExplodableAddon : public engine::Behaviour {
public:
    const char* TypeName() const override { return "ExplodableAddon"; }

    virtual void OnFragmentsGenerated(const std::vector<engine::Ref<engine::GameObject>>& fragments) = 0;

    // OnFragmentsGenerated on every enabled add-on on `piece`, in component order.
    static void NotifyAddons(const engine::GameObject& piece,
                             const std::vector<engine::Ref<engine::GameObject>>& fragments);
};

} // namespace shatter
