#pragma once

// A coin collected during a play: its id and the score it counts for.
struct SUseBonusInfo {
    int id = 0;
    float fScore = 0;
};
