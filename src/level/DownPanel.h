#pragma once
#include "engine/core/Behaviour.h"

// The fall-out line below the board: a ball that enters it is lost (onFail(1)).
class DownPanel : public engine::Behaviour {
public:
    BP_TYPE_NAME("DownPanel")
    void OnTriggerEnter2D(engine::Collider2D& other) override;
};
