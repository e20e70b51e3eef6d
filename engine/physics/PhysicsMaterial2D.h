#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "engine/core/Asset.h"

namespace engine {

// Surface properties shared by colliders. Two touching colliders combine their frictions as the
// square root of the product and their bounciness as the larger of the two.
class PhysicsMaterial2D : public Asset {
public:
    BP_TYPE_NAME("PhysicsMaterial2D")

    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;

    PhysicsMaterial2D() = default;
    PhysicsMaterial2D(float friction, float bounciness);

    // From the data-asset form {"$type":"PhysicsMaterial2D","friction":0.4,"bounciness":0}.
    // Missing fields keep their defaults. The key is `source`, the name its last part without
    // extension ("pymater/ball" → "ball"). Null (with a logged error naming `source`) when the
    // data is not such an object or a value is not a number ≥ 0.
    static std::shared_ptr<PhysicsMaterial2D> FromJson(const nlohmann::json& data, const std::string& source);
    static std::shared_ptr<PhysicsMaterial2D> Parse(const std::string& text, const std::string& source);

    float friction() const { return friction_; }
    // Negative values are logged and stored as 0.
    void setFriction(float f);
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);

    // Grows on every change, so colliders using the material pick the change up.
    unsigned version() const { return version_; }
    // Grows on every change to any material.
    static unsigned changeCount() { return changes_.load(std::memory_order_relaxed); }

private:
    float friction_ = kDefaultFriction;
    float bounciness_ = kDefaultBounciness;
    unsigned version_ = 0;
    static std::atomic<unsigned> changes_;
};

} // namespace engine
