#pragma once
#include <memory>

#include "engine/render/Material.h"
#include "sdk/shatter/ShatterParams.h"

namespace shatter {

// How SpriteExploder turns a piece into fragment objects.
struct PieceOptions {
    // Type, cut points, subdivision steps and seed. The texture mapping is taken from the
    // piece's sprite; `cut.uv` is not read.
    ShatterParams cut;
    // Null: one material per shattering, the sprite's texture tinted by its renderer's colour.
    // Otherwise shared by every fragment as it is.
    std::shared_ptr<engine::Material> material;
    // Kilograms per fragment body. Each fragment weighs the same whatever its size, so that one
    // push throws small and large ones alike.
    float fragmentMass = 1.0f;
};

} // namespace shatter
