/*
 * Converts between Euler degrees and quaternions, and reads and writes vectors and colours as JSON
 * arrays. Both rotation functions share the order Ry * Rx * Rz, so changing one means changing the
 * other. The JSON readers throw on missing or unfit elements.
 */
#include "engine/core/Math.h"

#include <cmath>

#include "engine/core/Json.h"

namespace engine {

Quat QuatFromEuler(const Vec3& d) {
    Quat qx = glm::angleAxis(d.x * kDeg2Rad, Vec3(1, 0, 0));
    Quat qy = glm::angleAxis(d.y * kDeg2Rad, Vec3(0, 1, 0));
    Quat qz = glm::angleAxis(d.z * kDeg2Rad, Vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {
float Wrap360(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    // Rounding noise just below a full turn reads as 0 rather than 359.9999; -90 still becomes
    // 270.
    if (w >= 359.9995f) w = 0.0f;
    return w;
}
} // namespace

Vec3 EulerFromQuat(const Quat& q) {
    // R = Ry * Rx * Rz; read the angles back from its entries (row r, column c).
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto at = [&](int r, int c) { return m[c][r]; };
    // Entry (1,2) is -sin x. The clamp keeps rounding from pushing it past 1, where asin returns
    // NaN.
    float sx = glm::clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else { // gimbal lock: put everything in y
        // With x at 90 only y - z can be recovered: y = 50, z = 20 comes back as y = 30, z = 0.
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

void to_json(nlohmann::json& j, const Color& c) { j = {c.r, c.g, c.b, c.a}; }
void from_json(const nlohmann::json& j, Color& c) {
    // Channels are assigned one by one, so a throw can leave the colour partly updated.
    c.r = Json::FloatOrThrow(j.at(0));
    c.g = Json::FloatOrThrow(j.at(1));
    c.b = Json::FloatOrThrow(j.at(2));
    c.a = j.size() > 3 ? Json::FloatOrThrow(j.at(3)) : 1.0f;
}

} // namespace engine

namespace glm {
using engine::Json;
void to_json(nlohmann::json& j, const vec2& v) { j = {v.x, v.y}; }
void from_json(const nlohmann::json& j, vec2& v) {
    // Both elements are read before the assignment, so a throw leaves v unchanged.
    v = {Json::FloatOrThrow(j.at(0)), Json::FloatOrThrow(j.at(1))};
}
void to_json(nlohmann::json& j, const vec3& v) { j = {v.x, v.y, v.z}; }
void from_json(const nlohmann::json& j, vec3& v) {
    v = {Json::FloatOrThrow(j.at(0)), Json::FloatOrThrow(j.at(1)),
         j.size() > 2 ? Json::FloatOrThrow(j.at(2)) : 0.0f};
}
void to_json(nlohmann::json& j, const vec4& v) { j = {v.x, v.y, v.z, v.w}; }
void from_json(const nlohmann::json& j, vec4& v) {
    v = {Json::FloatOrThrow(j.at(0)), Json::FloatOrThrow(j.at(1)), Json::FloatOrThrow(j.at(2)),
         Json::FloatOrThrow(j.at(3))};
}
} // namespace glm
