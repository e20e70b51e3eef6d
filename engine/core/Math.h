#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

namespace engine {

using Vec2 = glm::vec2; // world units unless stated otherwise
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// RGBA, each 0–1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static Color White() { return {1, 1, 1, 1}; }
    static Color Black() { return {0, 0, 0, 1}; }
    static Color Clear() { return {0, 0, 0, 0}; }
};

constexpr float kDeg2Rad = 0.017453292519943295f;
constexpr float kRad2Deg = 57.29577951308232f;

// Rotation from Euler angles in degrees, applied z first, then x, then y.
Quat QuatFromEuler(const Vec3& degrees);
// Euler angles in degrees (each 0–360) of a rotation, in the same convention.
Vec3 EulerFromQuat(const Quat& q);

} // namespace engine

// JSON forms: vectors as arrays [x, y(, z(, w))], colours as [r, g, b, a].
namespace glm {
void to_json(nlohmann::json& j, const vec2& v);
void from_json(const nlohmann::json& j, vec2& v);
void to_json(nlohmann::json& j, const vec3& v);
void from_json(const nlohmann::json& j, vec3& v);
void to_json(nlohmann::json& j, const vec4& v);
void from_json(const nlohmann::json& j, vec4& v);
} // namespace glm
namespace engine {
void to_json(nlohmann::json& j, const Color& c);
void from_json(const nlohmann::json& j, Color& c);
} // namespace engine
