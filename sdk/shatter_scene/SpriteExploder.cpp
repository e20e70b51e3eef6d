/*
 * Turns a game object into loose physics fragments: it picks a collider, reads its outline, has
 * Cutter cut it and builds one object per piece. Cutting happens in the collider's local space;
 * each piece is then carried into world space, tested for thickness there and rebuilt around its
 * own centroid. Texture coordinates go from world space back through the sprite's transform, so
 * collider and sprite may sit on different objects. The two convenience calls only fill in options
 * with a random seed and join the same path through GeneratePieces.
 */
#include "sdk/shatter_scene/SpriteExploder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/physics/BoxCollider2D.h"
#include "engine/physics/CircleCollider2D.h"
#include "engine/physics/PolygonCollider2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "sdk/shatter/Cutter.h"

namespace shatter {

namespace {

using engine::Vec2;
using engine::Vec3;

bool IsOutlineKind(const engine::Collider2D& c) {
    return dynamic_cast<const engine::BoxCollider2D*>(&c) ||
           dynamic_cast<const engine::PolygonCollider2D*>(&c);
}

// The first enabled box or polygon wins. A circle is only remembered, and returned when the object
// has neither, because it has to be approximated by a polygon.
engine::Collider2D* FindOn(const engine::GameObject& go) {
    engine::Collider2D* circle = nullptr;
    for (auto& c : go.GetComponents<engine::Collider2D>()) {
        if (!c->enabled()) continue;
        if (IsOutlineKind(*c)) return c.Get();
        if (!circle && dynamic_cast<engine::CircleCollider2D*>(c.Get())) circle = c.Get();
    }
    return circle;
}

// Depth first: a child and its whole subtree are searched before the next sibling, so a circle on
// the first child beats a box on the second.
engine::Collider2D* FindBelow(const engine::GameObject& go) {
    for (auto& child : go.children()) {
        if (engine::Collider2D* c = FindOn(*child)) return c;
        if (engine::Collider2D* c = FindBelow(*child)) return c;
    }
    return nullptr;
}

// Signed: negative for clockwise corners. GeneratePieces relies on the sign to detect mirroring,
// while IsSolid uses the magnitude.
float Area(const std::vector<Vec2>& p) {
    float a = 0.0f;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - u.y * v.x;
    }
    return 0.5f * a;
}

// Where the sprite shows a world point, clamped to its rectangle: an outline reaching past the
// picture repeats the edge texels instead of sampling its neighbours in an atlas.
struct UvMapper {
    // Not owned, so the renderer must outlive the mapper. Null, also when the renderer has no
    // sprite, makes At return (0, 0).
    const engine::SpriteRenderer* renderer = nullptr;
    Vec2 uvMin{0, 0}, uvMax{1, 1};

    explicit UvMapper(const engine::SpriteRenderer* sr) : renderer(sr && sr->sprite() ? sr : nullptr) {
        if (!renderer) return;
        const auto& sprite = *renderer->sprite();
        const auto& tex = sprite.texture();
        if (!tex || tex->width() <= 0 || tex->height() <= 0) return;
        const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
        // The sprite's pixel rectangle as a share of the texture: a rectangle 64 wide at x = 128
        // in a texture 256 wide gives u from 0.5 to 0.75. Without a usable texture the limits stay
        // 0 to 1.
        uvMin = {sprite.rect().x / w, sprite.rect().y / h};
        uvMax = {(sprite.rect().x + sprite.rect().w) / w, (sprite.rect().y + sprite.rect().h) / h};
    }
    Vec2 At(const Vec3& world) const {
        if (!renderer) return {0, 0};
        Vec3 local = renderer->transform()->InverseTransformPoint(world);
        // A flipped renderer shows its picture mirrored, so the lookup point is mirrored too;
        // otherwise the fragments would show the unflipped image.
        if (renderer->flipX) local.x = -local.x;
        if (renderer->flipY) local.y = -local.y;
        const Vec2 uv = renderer->sprite()->UvAt({local.x, local.y});
        return glm::clamp(uv, uvMin, uvMax);
    }
};

std::uint64_t SeedFromRandom() {
    auto draw = [] { return static_cast<std::uint64_t>(engine::Random::Range(0, 1 << 30)); };
    // One draw has only about 30 bits. Shifted by 34, 17 and 0, the three overlap and together
    // cover all 64 bits.
    return (draw() << 34) ^ (draw() << 17) ^ draw();
}

std::vector<engine::Ref<engine::GameObject>> Generate(engine::GameObject& source, ShatterType type,
                                                      int extraPoints, int subshatterSteps,
                                                      std::shared_ptr<engine::Material> mat) {
    PieceOptions o;
    o.cut.type = type;
    o.cut.extraPoints = extraPoints;
    o.cut.subshatterSteps = subshatterSteps;
    // A new seed on each call, so shattering the same object again normally cuts it differently.
    // Call GeneratePieces with a fixed seed for a repeatable cut. Options not set here keep the
    // defaults of PieceOptions.
    o.cut.seed = SeedFromRandom();
    o.material = std::move(mat);
    return SpriteExploder::GeneratePieces(source, o);
}

} // namespace

std::vector<engine::Ref<engine::GameObject>>
SpriteExploder::GenerateTriangularPieces(engine::GameObject& source, int extraPoints, int subshatterSteps,
                                         std::shared_ptr<engine::Material> mat) {
    return Generate(source, ShatterType::Triangle, extraPoints, subshatterSteps, std::move(mat));
}

std::vector<engine::Ref<engine::GameObject>>
SpriteExploder::GenerateVoronoiPieces(engine::GameObject& source, int extraPoints, int subshatterSteps,
                                      std::shared_ptr<engine::Material> mat) {
    return Generate(source, ShatterType::Voronoi, extraPoints, subshatterSteps, std::move(mat));
}

// Any usable collider on the source itself comes before those on its children, even a circle
// before a child's box. The pointer is borrowed from the component.
engine::Collider2D* SpriteExploder::FindOutlineCollider(const engine::GameObject& source) {
    if (engine::Collider2D* c = FindOn(source)) return c;
    return FindBelow(source);
}

// Gives the shape in the collider's own coordinates, without its transform. When the collider is
// of no known kind, `outline` is left untouched.
bool SpriteExploder::ReadOutline(const engine::Collider2D& collider, Outline& outline) {
    if (auto* box = dynamic_cast<const engine::BoxCollider2D*>(&collider)) {
        outline = Outline::Box(box->size(), box->offset());
        return true;
    }
    if (auto* poly = dynamic_cast<const engine::PolygonCollider2D*>(&collider)) {
        outline = Outline::Polygon(poly->points(), poly->offset());
        return true;
    }
    if (auto* circle = dynamic_cast<const engine::CircleCollider2D*>(&collider)) {
        std::vector<Vec2> pts;
        pts.reserve(kCircleSegments);
        const float r = circle->radius();
        for (int i = 0; i < kCircleSegments; ++i) {
            // Corners at equal angles, counter-clockwise from the positive x axis. They lie on the
            // circle, so the outline is slightly smaller than the circle itself.
            const float a = 2.0f * 3.14159265358979f * static_cast<float>(i) / kCircleSegments;
            pts.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        outline = Outline::Polygon(std::move(pts), circle->offset());
        return true;
    }
    return false;
}

// Tells whether a piece is large and thick enough for a physics body. It expects world
// coordinates, because the object's scale can shrink a sound local shape to a sliver.
bool SpriteExploder::IsSolid(const std::vector<Vec2>& worldPoints) {
    std::vector<Vec2> p;
    // Points closer than this to any point already kept are merged, so the count, area and width
    // below are judged on the corners that remain.
    const float weld = 0.5f * kLinearSlop;
    for (const Vec2& v : worldPoints) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
        if (std::none_of(p.begin(), p.end(), [&](Vec2 q) { return glm::distance(q, v) < weld; }))
            p.push_back(v);
    }
    if (p.size() < 3) return false;
    if (std::fabs(Area(p)) < kMinFragmentArea) return false;
    // Width across the polygon, measured from each edge; the smallest is how thin it is.
    float thinnest = INFINITY;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 a = p[i], b = p[(i + 1) % p.size()];
        const float len = glm::distance(a, b);
        if (len <= 0.0f) continue;
        float far = 0.0f;
        for (const Vec2& q : p) {
            const Vec2 e = b - a, d = q - a;
            // The cross product over the edge length is the distance from the edge's line. A 2 by
            // 0.1 rectangle measures 0.1 from its long edges and 2 from its short ones, so its
            // thickness is 0.1.
            far = std::max(far, std::fabs(e.x * d.y - e.y * d.x) / len);
        }
        thinnest = std::min(thinnest, far);
    }
    return thinnest >= kLinearSlop;
}

// Builds the fragments but neither hides nor removes the source and does not call the add-ons;
// that is left to the caller. An empty result means an error was logged or every piece was too
// thin.
std::vector<engine::Ref<engine::GameObject>> SpriteExploder::GeneratePieces(engine::GameObject& source,
                                                                            const PieceOptions& options) {
    const std::string who = "'" + source.name() + "'";
    if (!source.isLive()) {
        engine::Log::Error("Shatter: " + who + " is not in a scene; no fragments");
        return {};
    }
    engine::Collider2D* collider = FindOutlineCollider(source);
    Outline outline;
    if (!collider || !ReadOutline(*collider, outline)) {
        engine::Log::Error("Shatter: " + who +
                           " has no enabled box, polygon or circle collider; no fragments");
        return {};
    }
    std::vector<Fragment> cut = Cutter::Cut(outline, options.cut);
    if (cut.empty()) {
        engine::Log::Error("Shatter: the collider of " + who + " gave no fragments");
        return {};
    }

    // The collider may sit on a child, so its own transform places the pieces, not the source's.
    const engine::Transform& shapeTf = collider->gameObject()->transform();
    auto sprite = source.GetComponent<engine::SpriteRenderer>();
    if (!sprite || !sprite->sprite()) sprite = source.GetComponentInChildren<engine::SpriteRenderer>(true);
    // A missing sprite does not stop the cut: the pieces are still made, with the material from
    // the options if there is one.
    if (!sprite || !sprite->sprite()) {
        engine::Log::Error("Shatter: " + who + " shows no sprite; its fragments are plain white");
        sprite = {};
    }
    const UvMapper uvs(sprite.Get());
    // Chosen once before the loop, so all fragments share one material.
    std::shared_ptr<engine::Material> material = options.material;
    if (!material && sprite)
        material =
            engine::Material::Create(sprite->color, sprite->sprite()->texture(), engine::BlendMode::Alpha);
    const int sortingOrder = sprite ? sprite->sortingOrder : 0;
    const float depth = sprite ? sprite->transform()->position().z : shapeTf.position().z;

    // The piece's motion, continued by every fragment from the point where it lay.
    auto body = collider->gameObject()->GetComponentInParent<engine::Rigidbody2D>();
    // A disabled body counts as none: the fragments then start at rest and keep the default
    // gravity scale and drag.
    if (body && !body->enabled()) body = {};
    const Vec2 velocity = body ? body->velocity() : Vec2{0, 0};
    const float spinDeg = body ? body->angularVelocity() : 0.0f;
    const Vec2 pivot = body ? body->worldCenterOfMass() : Vec2{0, 0};
    float mass = options.fragmentMass;
    // Written as a negation so that NaN is caught as well; infinity needs the second test.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        engine::Log::Error("Shatter: fragment mass " + std::to_string(mass) + " is not positive, using 1");
        mass = 1.0f;
    }

    std::vector<engine::Ref<engine::GameObject>> out;
    out.reserve(cut.size());
    int skipped = 0;
    for (const Fragment& f : cut) {
        std::vector<Vec3> world3;
        std::vector<Vec2> world;
        world3.reserve(f.points.size());
        world.reserve(f.points.size());
        for (const Vec2& p : f.points) {
            // Position, rotation and scale are all applied here. The 3D points are kept beside the
            // flat ones because the texture lookup needs the full world position.
            world3.push_back(shapeTf.TransformPoint({p.x, p.y, 0.0f}));
            world.emplace_back(world3.back().x, world3.back().y);
        }
        // Tested after the transform and before any object exists, so a refused piece leaves
        // nothing to undo. The result can therefore hold fewer objects than the cut had fragments.
        if (!IsSolid(world)) {
            ++skipped;
            continue;
        }
        // A mirrored piece turns the corners clockwise; keep them counter-clockwise.
        if (Area(world) < 0.0f) {
            // Both lists are reversed together, since index i must mean the same corner in each
            // when the texture coordinates are looked up.
            std::reverse(world.begin(), world.end());
            std::reverse(world3.begin(), world3.end());
        }
        Vec2 c{0, 0};
        {
            // The centroid is recomputed from the world corners, relative to the first one to save
            // float precision far from the origin. a2 is twice the area; IsSolid has already
            // turned away tiny areas, which matters for the division.
            float a2 = 0.0f;
            for (size_t i = 0; i < world.size(); ++i) {
                const Vec2 u = world[i] - world[0], v = world[(i + 1) % world.size()] - world[0];
                const float cr = u.x * v.y - u.y * v.x;
                a2 += cr;
                c += (u + v) * cr;
            }
            c = world[0] + c / (3.0f * a2);
        }

        auto go = engine::GameObject::Create(source.name() + " piece");
        // Only the position is set: rotation and scale are already in the world corners, and
        // applying them again would distort the piece.
        go->transform().setPosition({c.x, c.y, depth});

        auto rb = go->AddComponent<engine::Rigidbody2D>();
        rb->setBodyType(engine::RigidbodyType2D::Dynamic);
        rb->setMass(mass);
        if (body) {
            rb->setGravityScale(body->gravityScale());
            rb->setDrag(body->drag());
            rb->setAngularDrag(body->angularDrag());
        }
        const Vec2 r = c - pivot;
        const float w = spinDeg * engine::kDeg2Rad;
        // The velocity a point of the turning body has at the fragment's centroid: the body's own
        // plus the spin times the arm, turned by 90 degrees. At 90 degrees per second (1.57
        // radians) a centroid 2 units right of the pivot gets an extra 3.14 units per second
        // upwards. The formula needs radians, while setAngularVelocity below takes the same
        // degrees that were read from the body.
        rb->setVelocity(velocity + Vec2{-w * r.y, w * r.x});
        rb->setAngularVelocity(spinDeg);

        auto mesh = std::make_shared<engine::Mesh>();
        std::vector<Vec2> local;
        local.reserve(world.size());
        for (size_t i = 0; i < world.size(); ++i) {
            // Corners relative to the centroid serve both the mesh and the collider, so picture
            // and physics shape coincide.
            local.push_back(world[i] - c);
            mesh->vertices.emplace_back(local.back().x, local.back().y, 0.0f);
            mesh->uv.push_back(uvs.At(world3[i]));
        }
        // A fan from corner 0, valid because the fragments are convex. Five corners give (0, 1,
        // 2), (0, 2, 3) and (0, 3, 4).
        for (int i = 1; i + 1 < static_cast<int>(world.size()); ++i) {
            mesh->triangles.push_back(0);
            mesh->triangles.push_back(i);
            mesh->triangles.push_back(i + 1);
        }
        auto mr = go->AddComponent<engine::MeshRenderer>();
        mr->setMesh(mesh);
        if (material) mr->setSharedMaterial(material);
        mr->sortingOrder = sortingOrder;

        auto pc = go->AddComponent<engine::PolygonCollider2D>();
        // Moves the corners out, so `local` must not be read after this; the mesh already has its
        // own copy.
        pc->setPoints(std::move(local));
        // The pieces keep the surface material of the collider they came from, and pieces of a
        // trigger are triggers too.
        pc->setSharedMaterial(collider->sharedMaterial());
        pc->setIsTrigger(collider->isTrigger());
        out.push_back(go);
    }
    if (skipped > 0)
        engine::Log::Debug("Shatter: " + std::to_string(skipped) + " sliver(s) of " + who +
                           " too thin for the physics were left out");
    return out;
}

} // namespace shatter
