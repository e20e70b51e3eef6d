#pragma once
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Material.h"
#include "sdk/shatter/Outline.h"
#include "sdk/shatter_scene/PieceOptions.h"

namespace shatter {

// Cuts a piece (a scene object showing a sprite, with a box or polygon collider) into fragment
// objects. Each fragment is a new object at the root of the active scene, placed at the world
// centroid of its part of the piece with its corners relative to that point (rotation 0, scale 1,
// the sprite's depth), and carries
//   - a MeshRenderer whose Mesh shows exactly that part of the sprite (uvs per corner), drawn in
//     the sprite's sorting order;
//   - a dynamic Rigidbody2D moving as that point of the piece moved (the piece body's velocity at
//     the centroid, its angular velocity, gravity scale and drags);
//   - a PolygonCollider2D of the fragment's outline with the piece collider's physics material.
// The fragments tile the piece: their areas add up to the collider's world area, less any slivers
// Box2D could not simulate (see IsSolid), which are left out. The piece itself is not changed.
class SpriteExploder {
public:
    // Box2D welds polygon corners closer than half its linear slop (0.005) and fails on polygons
    // without area; fragments thinner than the slop behave badly. World units.
    static constexpr float kLinearSlop = 0.005f;
    static constexpr float kMinFragmentArea = kLinearSlop * kLinearSlop;
    // A circle collider is read as a regular polygon of this many corners.
    static constexpr int kCircleSegments = 24;

    // With a seed drawn from engine::Random, so a seeded run repeats its fragments. `mat` null:
    // a material from the sprite's texture.
    static std::vector<engine::Ref<engine::GameObject>>
    GenerateTriangularPieces(engine::GameObject& source, int extraPoints, int subshatterSteps,
                             std::shared_ptr<engine::Material> mat = nullptr);
    static std::vector<engine::Ref<engine::GameObject>>
    GenerateVoronoiPieces(engine::GameObject& source, int extraPoints, int subshatterSteps,
                          std::shared_ptr<engine::Material> mat = nullptr);

    // The fragments, or none (logged) when the piece is not in a scene, has no collider to read
    // or its outline cannot be cut. A piece without a sprite gives untextured white fragments
    // (logged).
    static std::vector<engine::Ref<engine::GameObject>> GeneratePieces(engine::GameObject& source,
                                                                       const PieceOptions& options);

    // The collider whose outline is cut: the piece's first enabled box or polygon collider, else
    // its first enabled circle, else the same search below it. Null when there is none.
    static engine::Collider2D* FindOutlineCollider(const engine::GameObject& source);
    // That collider's outline in its object's own units (offset applied; a circle as a regular
    // polygon). False for a collider of another kind.
    static bool ReadOutline(const engine::Collider2D& collider, Outline& outline);

    // Whether Box2D makes a solid polygon of these world points: at least three corners apart
    // by more than its weld distance, an area of at least kMinFragmentArea and nowhere thinner
    // than kLinearSlop.
    static bool IsSolid(const std::vector<engine::Vec2>& worldPoints);
};

} // namespace shatter
