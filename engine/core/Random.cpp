/*
 * Keeps one global xorshift64* state that all draws advance, so the order of calls determines the
 * results.
 */
#include "engine/core/Random.h"

namespace engine {
namespace {
uint64_t g_state = 0x9E3779B97F4A7C15ULL;
uint64_t Next() {
    g_state ^= g_state >> 12;
    g_state ^= g_state << 25;
    g_state ^= g_state >> 27;
    return g_state * 0x2545F4914F6CDD1DULL;
}
} // namespace

// Zero is replaced because the shifts and xors would keep a zero state at zero forever.
void Random::InitState(uint64_t seed) { g_state = seed ? seed : 0x9E3779B97F4A7C15ULL; }
// The top 24 bits fit a float exactly, so the result stays below 1.
float Random::value() { return static_cast<float>(Next() >> 40) / static_cast<float>(1ULL << 24); }
float Random::Range(float min, float max) { return min + (max - min) * value(); }
int Random::Range(int min, int max) {
    // An empty range consumes no draw.
    if (max <= min) return min;
    return min + static_cast<int>(Next() % static_cast<uint64_t>(max - min));
}

} // namespace engine
