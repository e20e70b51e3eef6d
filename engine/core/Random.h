#pragma once
#include <cstdint>

namespace engine {

// The game's random numbers: one seedable generator (xorshift64*), so that a seeded run repeats.
class Random {
public:
    static void InitState(uint64_t seed);
    // [0, 1)
    static float value();
    // Floats: [min, max]; ints: [min, max) as game code expects.
    static float Range(float min, float max);
    static int Range(int min, int max);
};

} // namespace engine
