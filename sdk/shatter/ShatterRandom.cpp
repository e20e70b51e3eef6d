/*
 * Spreads one seed over four state words, then steps them with shifts, rotations and XORs.
 * Everything is unsigned 64-bit arithmetic that wraps on overflow, and each draw advances the
 * state, so the order of calls decides who gets which number.
 */
#include "sdk/shatter/ShatterRandom.h"

namespace shatter {
namespace {

std::uint64_t SplitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

} // namespace

ShatterRandom::ShatterRandom(std::uint64_t seed) {
    std::uint64_t state = seed;
    // Mixing keeps seed 0 from giving four zero words, a state NextU64 could never leave.
    for (std::uint64_t& s : s_) s = SplitMix64(state);
}

std::uint64_t ShatterRandom::NextU64() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
}

// The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and never rounds up to
// 1.
double ShatterRandom::NextDouble() { return static_cast<double>(NextU64() >> 11) * 0x1.0p-53; }

} // namespace shatter
