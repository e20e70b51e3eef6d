/*
 * Keeps the list of enabled cameras and converts points between world, screen and viewport. The
 * conversions rest on one matrix, worldToScreenMatrix, built from the object's pose and
 * orthographicSize; its inverse leads back to the world. Viewport points go by way of screen
 * points. OnEnable and OnDisable maintain the list, which main() searches in the order of
 * enabling.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Renderer.h"

namespace engine {

namespace {
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> list;
    return list;
}
constexpr float kW = static_cast<float>(Renderer::kReferenceWidth);
constexpr float kH = static_cast<float>(Renderer::kReferenceHeight);
} // namespace

Camera* Camera::main() {
    for (Camera* c : Cameras())
        if (c->gameObject() && c->gameObject()->CompareTag("MainCamera")) return c;
    return Cameras().empty() ? nullptr : Cameras().front();
}

const std::vector<Camera*>& Camera::AllEnabled() { return Cameras(); }

int Camera::pixelWidth() { return Renderer::kReferenceWidth; }
int Camera::pixelHeight() { return Renderer::kReferenceHeight; }
float Camera::aspect() const { return kW / kH; }

// The lower bound keeps the result above zero, since worldToScreenMatrix divides by it.
float Camera::unitsPerPixel() const { return 2.0f * std::max(orthographicSize, 1e-4f) / kH; }

Mat4 Camera::viewMatrix() const {
    Transform* t = transform();
    if (!t) return Mat4(1.0f);
    // The object's scale is left out, so scaling it does not zoom the view.
    Mat4 pose = glm::translate(Mat4(1.0f), t->position()) * glm::mat4_cast(t->rotation());
    return glm::inverse(pose);
}

Mat4 Camera::worldToScreenMatrix() const {
    const float ppu = 1.0f / unitsPerPixel();
    Mat4 s(1.0f);
    // At size 9.6 ppu is 100, so the camera-space point (1, 2) lands at (540 + 100, 960 - 200) =
    // (640, 760); z keeps its value.
    s[0][0] = ppu;
    s[1][1] = -ppu;
    s[3][0] = kW * 0.5f;
    s[3][1] = kH * 0.5f;
    return s * viewMatrix();
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return Vec3(worldToScreenMatrix() * Vec4(world, 1.0f)); }

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    return Vec3(glm::inverse(worldToScreenMatrix()) * Vec4(screen, 1.0f));
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const { return {s.x / kW, 1.0f - s.y / kH, s.z}; }
Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const { return {v.x * kW, (1.0f - v.y) * kH, v.z}; }

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const { return ScreenToViewportPoint(WorldToScreenPoint(world)); }
Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    return ScreenToWorldPoint(ViewportToScreenPoint(viewport));
}

void Camera::Reflect(FieldVisitor& v) {
    Component::Reflect(v);
    v("orthographicSize", orthographicSize);
    v("backgroundColor", backgroundColor);
}

void Camera::OnEnable() {
    auto& list = Cameras();
    // Enabling twice must not list the camera twice.
    if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
}

void Camera::OnDisable() {
    auto& list = Cameras();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// The list holds plain pointers, so a destroyed camera must leave it; if it already has, this does
// nothing.
Camera::~Camera() { OnDisable(); }

} // namespace engine
