#pragma once
#include "engine/core/Ref.h"
#include "src/level/BaseObject.h"

class Door;

// A switch that opens the door named by its "door" key when something strikes it faster than
// kHitSpeed (relative speed at the first touch). It switches once: the picture turns from
// "Switchoff" to "Switchon" and later contacts do nothing. A switch whose "door" names no door
// of the chapter removes itself when the chapter has loaded.
//
// Template: the Switch component, a static Rigidbody2D, a solid box collider of 0.8 × 0.5 and a
// SpriteRenderer.
class Switch : public BaseObject {
public:
    BP_TYPE_NAME("Switch")

    static constexpr float kHitSpeed = 4.5f; // world units per second; only faster hits count

    // True once it has been switched.
    bool isDesting = false;

    Door* GetDoor() const;

    void onLoadData() override;
    // Finds the door among the chapter's objects; destroys the switch when there is none.
    void onLoadEnd(engine::Transform* tsParent) override;
    // False (not saved) without a door; else "door", then the base's keys.
    bool onMakeData() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;

private:
    engine::Ref<Door> _door;
};
