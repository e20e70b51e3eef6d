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

    // x / 255 rounded down, exactly, for x in 0..65025.
    static uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }
    // Every channel of a pixel times k / 255 (k ≤ 255), rounded down.
    static uint32_t Scale(uint32_t pixel, uint32_t k) {
        return Div255Lanes((pixel & 0x00ff00ffu) * k) | Div255Lanes(((pixel >> 8) & 0x00ff00ffu) * k) << 8;
    }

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
    // Each pixel of `in` with no colour above its alpha (whatever rounding drew it), into `out`.
    static void ClampToAlpha(uint32_t* out, const uint32_t* in, int n);
    // How many pixels from the start of the row repeat its first one (n ≥ 1).
    static int RunLength(const uint32_t* p, int n);
    struct Run {
        int x0, x1;
    };
    // The first run of at least `length` pixels of one colour in [from, n), whole, or {n, n}
    // when there is none. `from` is taken as where a colour starts (the run is not followed left
    // of it).
    static Run LongRun(const uint32_t* p, int from, int n, int length);

private:
    // Div255 for the two 16-bit lanes of x at once (each lane 0..65025).
    static uint32_t Div255Lanes(uint32_t x) {
        return ((x + 0x00010001u + ((x >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    }
};

} // namespace engine
