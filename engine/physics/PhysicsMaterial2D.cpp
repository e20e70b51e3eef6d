/*
 * Holds the friction and bounciness that colliders read, and builds such a pair from JSON. Both
 * setters raise the material's own version and a count shared by all materials; the physics world
 * compares the shared count first and looks at single versions when it has moved. Parse turns text
 * into JSON and passes it to FromJson, which checks the values before a material is made.
 */
#include "engine/physics/PhysicsMaterial2D.h"

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {

std::atomic<unsigned> PhysicsMaterial2D::changes_{0};

PhysicsMaterial2D::PhysicsMaterial2D(float friction, float bounciness) {
    setFriction(friction);
    setBounciness(bounciness);
}

void PhysicsMaterial2D::setFriction(float f) {
    // Negating the test catches NaN as well, since NaN fails every comparison; it too is stored as
    // 0.
    if (!(f >= 0.0f)) {
        Log::Error("PhysicsMaterial2D '" + key() + "': friction " + std::to_string(f) + " is below 0; using 0");
        f = 0.0f;
    }
    friction_ = f;
    ++version_;
    changes_.fetch_add(1, std::memory_order_relaxed);
}

void PhysicsMaterial2D::setBounciness(float b) {
    if (!(b >= 0.0f)) {
        Log::Error("PhysicsMaterial2D '" + key() + "': bounciness " + std::to_string(b) + " is below 0; using 0");
        b = 0.0f;
    }
    bounciness_ = b;
    ++version_;
    changes_.fetch_add(1, std::memory_order_relaxed);
}

std::shared_ptr<PhysicsMaterial2D> PhysicsMaterial2D::FromJson(const nlohmann::json& data, const std::string& source) {
    if (!data.is_object()) {
        Log::Error(source + ": a physics material is a JSON object");
        return nullptr;
    }
    if (data.contains("$type") && data["$type"] != kTypeName) {
        Log::Error(source + ": $type is " + data["$type"].dump() + ", not \"PhysicsMaterial2D\"");
        return nullptr;
    }
    float values[2] = {kDefaultFriction, kDefaultBounciness};
    const char* names[2] = {"friction", "bounciness"};
    for (int i = 0; i < 2; ++i) {
        if (!data.contains(names[i])) continue;
        const auto& v = data[names[i]];
        auto value = Json::ToFloat(v);
        // Stricter than the setters: a friction of -1 here gives no material at all, not one with
        // friction 0.
        if (!value || !(*value >= 0.0f)) {
            Log::Error(source + ": " + names[i] + " must be a number of at least 0, not " + v.dump());
            return nullptr;
        }
        values[i] = *value;
    }
    auto m = std::make_shared<PhysicsMaterial2D>(values[0], values[1]);
    m->setKey(source);
    // The name is the file's own name: "pymater/ball.asset" → "ball".
    std::string name = source.substr(source.find_last_of('/') + 1);
    // Cuts at the first dot, so "a/ball.v2.asset" is named "ball". Without a slash the search
    // gives npos, and npos + 1 wraps to 0, which keeps the whole string.
    m->setName(name.substr(0, name.find('.')));
    return m;
}

std::shared_ptr<PhysicsMaterial2D> PhysicsMaterial2D::Parse(const std::string& text, const std::string& source) {
    nlohmann::json data = Json::Parse(text, source);
    if (data.is_discarded()) return nullptr;
    return FromJson(data, source);
}

} // namespace engine
