#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// The orthographic world camera. It looks along +z from its object's position (turning with the
// object's z rotation); `orthographicSize` is half the visible height in world units, so 9.6
// shows 19.2 units over the 1920-pixel reference height: 100 pixels per unit.
//
// Coordinates: world (units, y up); screen = pixels of the 1080 × 1920 reference picture,
// origin top-left, y down (what input reports); viewport = 0–1 across the view, origin
// bottom-left, y up. A point's z in screen or viewport form is its distance in front of the
// camera (world z − camera z); converting back keeps it.
class Camera : public Component {
public:
    BP_TYPE_NAME("Camera")
    ~Camera() override;

    float orthographicSize = 9.6f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    // The main camera: the first enabled camera on an active object tagged "MainCamera", else
    // the first enabled one; nullptr when there is none.
    static Camera* main();
    static const std::vector<Camera*>& AllEnabled();

    // Reference pixels and their ratio (always 1080 × 1920: the window letterboxes it).
    static int pixelWidth();
    static int pixelHeight();
    float aspect() const;
    // World units per reference pixel.
    float unitsPerPixel() const;

    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;

    // World → reference pixels (x, y; z = distance), the matrix renderers draw with.
    Mat4 worldToScreenMatrix() const;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Mat4 viewMatrix() const; // world → camera space
};

} // namespace engine
