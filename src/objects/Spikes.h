#pragma once
#include "src/level/BaseObject.h"

// Spikes shatter the first ball that strikes them harder than kDestSpeed; afterwards they are
// inert for the rest of the play.
class Spikes : public BaseObject {
public:
    BP_TYPE_NAME("Spikes")

    // Relative speed of the contact (world units per second) a ball must exceed.
    static constexpr float kDestSpeed = 1.5f;

    bool isDesting = false;

    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void onLoadData() override;
    bool onMakeData() override { return BaseObject::onMakeData(); }
};
