#pragma once
#include <nlohmann/json.hpp>

namespace engine {

// How a body moves: by forces, only by what code sets, or not at all.
enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };

// How AddForce/AddTorque act: over the next step (Force) or at once (Impulse).
enum class ForceMode2D { Force = 0, Impulse = 1 };

// Templates may write the type as 0/1/2 or as "Dynamic"/"Kinematic"/"Static".
void to_json(nlohmann::json& j, const RigidbodyType2D& t);
void from_json(const nlohmann::json& j, RigidbodyType2D& t);

} // namespace engine
