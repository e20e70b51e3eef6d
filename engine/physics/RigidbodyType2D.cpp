/*
 * Converts body types to and from JSON: written as a name, read back from a name or from 0, 1 or
 * 2, with std::invalid_argument for anything else.
 */
#include "engine/physics/RigidbodyType2D.h"

#include <stdexcept>

#include "engine/core/Json.h"

namespace engine {

void to_json(nlohmann::json& j, const RigidbodyType2D& t) {
    switch (t) {
    case RigidbodyType2D::Dynamic: j = "Dynamic"; break;
    case RigidbodyType2D::Kinematic: j = "Kinematic"; break;
    case RigidbodyType2D::Static: j = "Static"; break;
    }
}

void from_json(const nlohmann::json& j, RigidbodyType2D& t) {
    if (j.is_number()) {
        auto v = Json::ToInt<int>(j);
        // The range is checked before the cast, which would turn 3 into a value no enumerator has;
        // a throw leaves t as it was.
        if (!v || *v < 0 || *v > 2)
            throw std::invalid_argument("body type " + j.dump() + " is not 0, 1 or 2");
        t = static_cast<RigidbodyType2D>(*v);
        return;
    }
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if (s == "Dynamic") t = RigidbodyType2D::Dynamic;
        else if (s == "Kinematic") t = RigidbodyType2D::Kinematic;
        else if (s == "Static") t = RigidbodyType2D::Static;
        else throw std::invalid_argument("unknown body type '" + s + "'");
        return;
    }
    throw std::invalid_argument("a body type is 0/1/2 or \"Dynamic\"/\"Kinematic\"/\"Static\"");
}

} // namespace engine
