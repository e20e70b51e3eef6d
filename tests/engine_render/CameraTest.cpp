/*
 * Checks how world, screen and viewport coordinates map to each other, which camera counts as the
 * main one, and how the 1080 by 1920 reference picture is letterboxed into a window of another
 * size. Two tables feed parameterised tests: one sends a point out and back through both pairs of
 * conversions, the other compares a picture rectangle and one mapped window pixel. Camera tests
 * need a RenderApp built first, while the letterbox test calls static functions and needs none.
 */
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderBackend.h"

using namespace engine;
using namespace rt;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Screen points are in reference pixels with y down from the top, and z is the depth in front of
// the camera: from z -10, a point at z 5 has depth 15.
struct CameraCase {
    const char* what;
    Vec3 cameraPosition;
    float cameraZRotation;
    float orthographicSize;
    Vec3 world;
    // Expected screen point; NaN x means "only check the round trips".
    Vec3 screen;
};
void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.what; }

class CameraConversions : public testing::TestWithParam<CameraCase> {};

} // namespace

TEST_P(CameraConversions, MapAndRoundTrip) {
    const CameraCase& c = GetParam();
    RenderApp r;
    auto go = GameObject::Create("cam");
    go->transform().setLocalPosition(c.cameraPosition);
    go->transform().setLocalEulerAngles({0, 0, c.cameraZRotation});
    auto cam = go->AddComponent<Camera>();
    cam->orthographicSize = c.orthographicSize;

    Vec3 screen = cam->WorldToScreenPoint(c.world);
    if (!std::isnan(c.screen.x)) ExpectNear(screen, c.screen, 1e-3f, std::string(c.what) + ": world → screen");
    ExpectNear(cam->ScreenToWorldPoint(screen), c.world, 1e-4f, std::string(c.what) + ": screen → world");

    Vec3 viewport = cam->WorldToViewportPoint(c.world);
    // Dividing by the reference size gives 0 to 1 with y flipped, so screen y 0, the top edge,
    // becomes viewport y 1; depth passes through unchanged.
    ExpectNear(viewport, {screen.x / 1080.0f, 1.0f - screen.y / 1920.0f, screen.z}, 1e-5f,
               std::string(c.what) + ": viewport is the screen with y up");
    ExpectNear(cam->ViewportToWorldPoint(viewport), c.world, 1e-4f, std::string(c.what) + ": viewport → world");

    // From the screen side too: a pointer position and back.
    Vec3 pointer{123.0f, 1700.0f, 10.0f};
    ExpectNear(cam->WorldToScreenPoint(cam->ScreenToWorldPoint(pointer)), pointer, 1e-2f,
               std::string(c.what) + ": screen → world → screen");
}

// NaN is unequal even to itself, so the test looks for it with isnan, and only in x.
const float kAny = std::numeric_limits<float>::quiet_NaN();

// Size 9.6 is half the visible height, so 1920 / 19.2 gives 100 pixels per unit; 4.8 gives 200,
// which puts (1, 1) at 540 + 200, 960 - 200. A camera turned by 90 degrees sees world +x as its
// own down, hence 960 + 100 = 1060.
INSTANTIATE_TEST_SUITE_P(
    Table, CameraConversions,
    testing::Values(
        CameraCase{"origin at the centre", {0, 0, -10}, 0, 9.6f, {0, 0, 0}, {540, 960, 10}},
        CameraCase{"100 pixels per unit to the right", {0, 0, -10}, 0, 9.6f, {1, 0, 0}, {640, 960, 10}},
        CameraCase{"top edge", {0, 0, -10}, 0, 9.6f, {0, 9.6f, 0}, {540, 0, 10}},
        CameraCase{"bottom-left corner", {0, 0, -10}, 0, 9.6f, {-5.4f, -9.6f, 0}, {0, 1920, 10}},
        CameraCase{"camera moved", {3, -2, -10}, 0, 9.6f, {3, -2, 5}, {540, 960, 15}},
        CameraCase{"smaller size zooms in", {0, 0, -10}, 0, 4.8f, {1, 1, 0}, {740, 760, 10}},
        CameraCase{"turned camera", {0, 0, -10}, 90, 9.6f, {1, 0, 0}, {540, 1060, 10}},
        CameraCase{"turned and moved, any point", {-4, 7, -3}, 33, 7.0f, {2.5f, -1.25f, 0.5f}, {kAny, 0, 0}}),
    CaseName<CameraCase>);

// The half width is 9.6 * 1080 / 1920 = 5.4, and one pixel covers 19.2 / 1920 = 0.01 units.
TEST(Camera, ViewportCornersAndUnits) {
    RenderApp r;
    auto cam = GameObject::Create("cam")->AddComponent<Camera>();
    EXPECT_FLOAT_EQ(cam->unitsPerPixel(), 0.01f);
    EXPECT_FLOAT_EQ(cam->aspect(), 1080.0f / 1920.0f);
    ExpectNear(cam->ViewportToWorldPoint({0, 0, 0}), {-5.4f, -9.6f, 0}, 1e-4f, "viewport (0, 0) is bottom-left");
    ExpectNear(cam->ViewportToWorldPoint({1, 1, 0}), {5.4f, 9.6f, 0}, 1e-4f, "viewport (1, 1) is top-right");
}

// One running scenario: each check depends on the state left by the steps before it. An inactive
// object or a disabled component takes its camera out of the choice, and the last null needs plain
// to be still disabled.
TEST(Camera, MainPrefersTheTaggedEnabledCamera) {
    RenderApp r;
    EXPECT_EQ(Camera::main(), nullptr);
    auto plain = GameObject::Create("plain")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), plain.Get());
    auto taggedGo = GameObject::Create("tagged");
    taggedGo->setTag("MainCamera");
    auto tagged = taggedGo->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), tagged.Get());
    taggedGo->SetActive(false);
    EXPECT_EQ(Camera::main(), plain.Get());
    plain->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    taggedGo->SetActive(true);
    EXPECT_EQ(Camera::main(), tagged.Get());
    DestroyImmediate(taggedGo.Get());
    EXPECT_EQ(Camera::main(), nullptr);
}

namespace {
struct LetterboxCase {
    const char* what;
    int w, h;
    Vec2 window;
    Vec2 reference;
    PixelRect rect;
};
void PrintTo(const LetterboxCase& c, std::ostream* os) { *os << c.what; }
class Letterbox : public testing::TestWithParam<LetterboxCase> {};
} // namespace

TEST_P(Letterbox, MapsWindowPixelsToTheReference) {
    const LetterboxCase& c = GetParam();
    EXPECT_EQ(RenderBackend::LetterboxRect(c.w, c.h), c.rect);
    Vec2 got = RenderBackend::OutputToReference(c.window, c.w, c.h);
    EXPECT_NEAR(got.x, c.reference.x, 1e-3f);
    EXPECT_NEAR(got.y, c.reference.y, 1e-3f);
}

// The picture takes the smaller of the two window ratios and is centred. For 1000 by 960 that is
// 0.5, so it is 540 wide with bars of (1000 - 540) / 2 = 230. Pixels on a bar are not clamped: x
// 100 maps to (100 - 230) / 0.5 = -260.
INSTANTIATE_TEST_SUITE_P(
    Table, Letterbox,
    testing::Values(LetterboxCase{"default window corner", 540, 960, {0, 0}, {0, 0}, {0, 0, 540, 960}},
                    LetterboxCase{"default window centre", 540, 960, {270, 480}, {540, 960}, {0, 0, 540, 960}},
                    LetterboxCase{"reference size", 1080, 1920, {1079, 1}, {1079, 1}, {0, 0, 1080, 1920}},
                    LetterboxCase{"wide window picture corner", 1000, 960, {230, 0}, {0, 0}, {230, 0, 540, 960}},
                    LetterboxCase{"wide window on the bar", 1000, 960, {100, 480}, {-260, 960}, {230, 0, 540, 960}},
                    LetterboxCase{"tall window picture top", 540, 2000, {270, 520}, {540, 0}, {0, 520, 540, 960}},
                    LetterboxCase{"double size far corner", 2160, 3840, {2160, 3840}, {1080, 1920}, {0, 0, 2160, 3840}}),
    CaseName<LetterboxCase>);
