/*
 * Shared helpers for the rendering tests: capturing logged errors, making scratch directories,
 * reading and comparing pixels, and building scenes. BuildTestScene fills the scene with objects
 * and returns world points paired with the colours expected there, for a test to compare with a
 * captured frame. RenderApp supplies the running application, and it switches the global clock to
 * virtual time so that frames are repeatable.
 */
#include "RenderTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"

namespace rt {

using namespace engine;

LogCapture::LogCapture() {
    // The sink holds this, so the object must stay where it is while installed. Messages are not
    // passed on to the previous sink, and those below Error are dropped. Nested captures must end
    // in reverse order, since each one puts back the sink it replaced.
    old_ = Log::SetSink([this](LogLevel level, const std::string& msg) {
        if (level == LogLevel::Error) errors.push_back(msg);
    });
}
LogCapture::~LogCapture() { Log::SetSink(std::move(old_)); }
bool LogCapture::Has(const std::string& part) const {
    return std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.find(part) != std::string::npos; });
}

// Must be called while a test is running, as the path comes from the current test's name.
// Parameterised names contain slashes, which would otherwise make nested directories. The process
// id keeps parallel runs apart, and a second call in the same test empties the directory again.
std::filesystem::path TempDir() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    auto dir = std::filesystem::path(BP_BUILD_DIR) / "test-tmp" / "engine_render" / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

Rgba ToRgba(const Color& c) {
    // Adding 0.5 rounds to nearest: 0.5 becomes 128 and 0.2 becomes 51. Values outside 0 to 1 are
    // clamped first.
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

Rgba PixelAt(SDL_Surface* s, int x, int y) {
    // No real pixel has a channel of -1, so a missing surface or a point outside it cannot pass
    // for a colour.
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return {-1, -1, -1, -1};
    Uint32 px = 0;
    // Rows are stepped by pitch, because a surface may pad them beyond width times pixel size.
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    std::memcpy(&px, p, s->format->BytesPerPixel);
    Uint8 r, g, b, a;
    SDL_GetRGBA(px, s->format, &r, &g, &b, &a);
    return {r, g, b, a};
}

// The largest difference of any colour channel; alpha is ignored. The -1 values of a failed
// PixelAt differ from black by only 1, so a tolerance would hide them there.
int Diff(const Rgba& a, const Rgba& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

// Four 100 pixel quarters in different colours, so that a flip or a turn shows: red and green on
// top, blue and white below.
std::shared_ptr<Texture> Checker() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 200, 32, SDL_PIXELFORMAT_RGBA32);
    auto fill = [&](int x, int y, Uint8 r, Uint8 g, Uint8 b) {
        SDL_Rect rect{x, y, 100, 100};
        SDL_FillRect(s, &rect, SDL_MapRGBA(s->format, r, g, b, 255));
    };
    fill(0, 0, 255, 0, 0);
    fill(100, 0, 0, 255, 0);
    fill(0, 100, 0, 0, 255);
    fill(100, 100, 255, 255, 255);
    auto t = Texture::FromSurface(s, "checker");
    SDL_FreeSurface(s);
    return t;
}

// The texture must not be null, since its size gives the sprite rectangle. The pivot is a fraction
// of that rectangle: (0, 0) puts the bottom-left corner at the position.
Ref<GameObject> AddSprite(const std::string& name, std::shared_ptr<Texture> texture, Vec3 position, const Color& color,
                          Vec3 euler, Vec3 scale, int sortingOrder, Transform* parent, Vec2 pivot) {
    auto go = GameObject::Create(name, parent);
    go->transform().setLocalPosition(position);
    go->transform().setLocalEulerAngles(euler);
    go->transform().setLocalScale(scale);
    auto sr = go->AddComponent<SpriteRenderer>();
    PixelRect whole{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
    sr->setSprite(Sprite::Create(texture, whole, pivot));
    sr->color = color;
    sr->sortingOrder = sortingOrder;
    return go;
}

Ref<GameObject> AddCamera(const Color& background) {
    auto go = GameObject::Create("Main Camera");
    go->setTag("MainCamera");
    // Set back along z so that objects at z 0 lie in front of the camera.
    go->transform().setLocalPosition({0, 0, -10});
    auto cam = go->AddComponent<Camera>();
    cam->backgroundColor = background;
    return go;
}

// Needs a running application, and adds its own camera. Sprites draw at 100 pixels per unit, so
// the 100 pixel textures are 1 unit wide; the probe points at the end depend on these sizes and
// positions and must change with them.
std::vector<Probe> BuildTestScene() {
    const Color bgc{0.2f, 0.3f, 0.4f, 1};
    AddCamera(bgc);
    const Rgba bg = ToRgba(bgc);
    auto white = Texture::CreateSolid(100, 100, Color::White(), "white");
    auto wide = Texture::CreateSolid(100, 50, Color::White(), "wide");
    auto checker = Checker();

    // Turned by 45 degrees, the unit square reaches 0.707 along x, so a probe at 0.65 hits it. The
    // point (0.45, 0.45) is 0.64 out along the diagonal, beyond the edge at 0.5, and shows
    // background.
    AddSprite("rotated red", white, {-3, 6, 0}, {1, 0, 0, 1}, {0, 0, 45});
    AddSprite("half green", white, {3, 6, 0}, {0, 1, 0, 0.5f}, {0, 0, 0}, {2, 1, 1});
    AddSprite("checker", checker, {-2.5f, 2, 0});
    AddSprite("mirrored checker", checker, {2.5f, 2, 0}, Color::White(), {0, 180, 0});
    auto parent = GameObject::Create("turned parent");
    parent->transform().setLocalPosition({0, -1, 0});
    parent->transform().setLocalEulerAngles({0, 0, 90});
    // The parent's 90 degree turn carries local (1.5, 0) to world (0, 0.5) and stands the 1 by 0.5
    // sprite upright. A probe 0.4 above the centre is inside, one 0.4 to the side is outside.
    AddSprite("child", wide, {1.5f, 0, 0}, {0, 1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0, &parent->transform());
    AddSprite("pivot corner", white, {4, -6, 0}, {0, 0, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0, nullptr, {0, 0});

    auto line = GameObject::Create("line");
    auto lr = line->AddComponent<LineRenderer>();
    lr->SetPositions({{-4, -3, 0}, {4, -3, 0}});
    lr->setWidth(0.2f);
    lr->startColor = lr->endColor = {1, 1, 0, 1};

    auto tri = GameObject::Create("triangle");
    tri->transform().setLocalPosition({-1, -7, 0});
    auto mr = tri->AddComponent<MeshRenderer>();
    auto mesh = std::make_shared<Mesh>();
    // The slope runs along x + y = 2 from the object's position: the probe at (0.5, 0.5) is
    // inside, the one at (1.8, 1.8) outside.
    mesh->vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    mesh->triangles = {0, 1, 2};
    mr->setMesh(mesh);
    mr->setSharedMaterial(Material::Create({1, 0, 1, 1}));

    // A textured quad mesh cut from the checker sprite, as a shattered fragment would be.
    auto frag = GameObject::Create("textured mesh");
    frag->transform().setLocalPosition({-3.5f, -5.5f, 0});
    auto fr = frag->AddComponent<MeshRenderer>();
    auto sprite = Sprite::FromTexture(checker);
    auto quad = std::make_shared<Mesh>();
    quad->vertices = {{-1, 1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, -1, 0}};
    // The quad spans -1 to 1, the same as the 200 pixel sprite in units, so its corners take the
    // corners of the texture.
    for (auto& v : quad->vertices) quad->uv.push_back(sprite->UvAt(Vec2(v)));
    quad->triangles = {0, 1, 2, 0, 2, 3};
    fr->setMesh(quad);
    fr->setSharedMaterial(Material::Create(Color::White(), checker));

    // Half-transparent green averages with the background (51, 77, 102), giving (25, 166, 51) in
    // whole numbers.
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, whiteC{255, 255, 255, 255};
    return {
        {"background", {0, 8.5f}, bg},
        {"rotated square centre", {-3, 6}, red},
        {"rotated square, corner of the unrotated one", {-3 + 0.45f, 6 + 0.45f}, bg},
        {"rotated square, its own corner along x", {-3 + 0.65f, 6}, red},
        {"translucent green over background", {3, 6}, {bg.r / 2, (255 + bg.g) / 2, bg.b / 2, 255}},
        {"translucent green, stretched by x scale 2", {3 + 0.9f, 6}, {bg.r / 2, (255 + bg.g) / 2, bg.b / 2, 255}},
        {"translucent green, above it", {3, 6 + 0.7f}, bg},
        {"checker top-left", {-3, 2.5f}, red},
        {"checker top-right", {-2, 2.5f}, green},
        {"checker bottom-left", {-3, 1.5f}, blue},
        {"checker bottom-right", {-2, 1.5f}, whiteC},
        {"mirrored checker top-left shows top-right", {2, 2.5f}, green},
        {"mirrored checker top-right shows top-left", {3, 2.5f}, red},
        {"mirrored checker bottom-left shows bottom-right", {2, 1.5f}, whiteC},
        {"child turned with its parent: tall", {0, 0.5f + 0.4f}, {0, 255, 255, 255}},
        {"child turned with its parent: narrow", {0.4f, 0.5f}, bg},
        {"pivot at the corner", {4.5f, -5.5f}, blue},
        {"left of the corner pivot", {3.5f, -5.5f}, bg},
        {"line", {0, -3}, {255, 255, 0, 255}},
        {"beside the line", {0, -3.3f}, bg},
        {"mesh triangle", {-0.5f, -6.5f}, {255, 0, 255, 255}},
        {"outside the triangle's slope", {-1 + 1.8f, -7 + 1.8f}, bg},
        {"textured mesh top-left", {-4, -5}, red},
        {"textured mesh bottom-right", {-3, -6}, whiteC},
    };
}

RenderApp::RenderApp(RenderSystem::Mode mode) {
    // The clock is global, so it is reset here to keep one test's time from carrying into the
    // next.
    Clock::UseVirtual(true);
    Clock::Reset();
    app = std::make_unique<Application>();
    RegisterRenderComponents();
    render = RenderSystem::Create(mode);
    app->AddSystem(render);
}

RenderApp::~RenderApp() {
    // The application goes first, while this object's own reference still keeps the render system
    // alive for its teardown.
    app.reset();
    render.reset();
}

// Advances one frame and then captures it; the caller frees the returned surface.
SDL_Surface* RenderApp::Frame() {
    app->Frame();
    return render->CaptureFrame();
}

} // namespace rt
