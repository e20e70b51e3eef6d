#pragma once
#include <cstdint>

namespace shatter {

// The cutter's own seedable generator (xoshiro256**, seeded through splitmix64), so a seed gives
// the same fragments on every platform and nothing else that draws random numbers disturbs it.
class ShatterRandom {
public:
    explicit ShatterRandom(std::uint64_t seed);
    std::uint64_t NextU64();
    // Uniform in [0, 1), 53 bits.
    double NextDouble();
    // Uniform in [lo, hi).
    double Range(double lo, double hi) { return lo + (hi - lo) * NextDouble(); }

private:
    std::uint64_t s_[4];
};

} // namespace shatter
