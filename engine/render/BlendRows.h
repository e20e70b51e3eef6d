#pragma once
#include <cstdint>

namespace engine {

// The inner loops of blended drawing into an ARGB8888 row: one plain version and wider ones for
// the processor's vector units, all with the same integer arithmetic (SDL's), so every version
// draws the same picture. The widest one the processor runs is chosen at start.
class BlendRows {
public:
    enum class Kernel { Plain, Sse2, Avx2 };
    // Channel multipliers in the row's lane order.
    struct Mod {
        uint8_t b, g, r, a;
    };

    static bool Runs(Kernel k);
    static Kernel Best();
    // Tests and benchmarks compare the versions; a kernel this processor lacks leaves the choice alone.
    static void Use(Kernel k);
    static Kernel InUse();

    // Every channel d = d·inva/255 + the channel of `add` (premultiplied, ≤ 255 − d·inva/255).
    static void Fill(uint32_t* d, int n, uint32_t inva, uint32_t add);
    // `s` (ARGB, straight alpha) times `mod`, premultiplied by its alpha a, then d = s + d·(255−a)/255.
    static void Blend(uint32_t* d, const uint32_t* s, int n, Mod mod);
    // `s` (ARGB, premultiplied) at opacity k/255 over the row: s' = s·k/255 in every channel,
    // then d = s' + d·(255−a')/255.
    static void BlendPremultiplied(uint32_t* d, const uint32_t* s, int n, uint32_t k);
};

} // namespace engine
