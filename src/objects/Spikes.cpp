/*
 * Breaks a ball that strikes faster than kDestSpeed; isDesting, cleared on load, then turns later
 * hits away.
 */
#include "src/objects/Spikes.h"

#include <glm/geometric.hpp>

#include "engine/physics/Collision2D.h"
#include "src/objects/Ball.h"
#include "src/objects/ContactPiece.h"

void Spikes::onLoadData() {
    BaseObject::onLoadData();
    isDesting = false;
    LoadImage("spikes");
}

void Spikes::OnCollisionEnter2D(const engine::Collision2D& collision) {
    if (isDesting || glm::length(collision.relativeVelocity) <= kDestSpeed) return;
    // A fast hit by anything but a Ball leaves the spikes armed.
    auto* ball = dynamic_cast<Ball*>(ContactPiece::Of(collision));
    if (!ball) return;
    isDesting = true;
    ball->Destructon();
}
