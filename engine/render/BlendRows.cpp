/*
 * Combines rows of 32-bit pixels whose alpha is the top byte: a constant colour, tinted source
 * pixels or premultiplied ones laid over the row. Each operation exists as a plain loop, four
 * pixels at a time with SSE2 and eight with AVX2, and a wider loop hands the end of its row to the
 * narrower one, so all widths have to round alike or the seam would show. The public row functions
 * call through one table of pointers, filled for the best width on first use and replaced by Use.
 * Clamping and run finding bypass the table.
 */
#include "engine/render/BlendRows.h"

#include <algorithm>
#include <initializer_list>

#if defined(__SSE2__)
#include <immintrin.h>
#define BP_BLEND_X86 1
#endif

namespace engine {
namespace {
// The narrower loops are inlined into the wider ones for the ends of rows: a call from vector
// code of one width into another costs more than a short row.
#define BP_INLINE inline __attribute__((always_inline))

constexpr auto Div255 = BlendRows::Div255;
constexpr auto ScaleArgb = BlendRows::Scale;

// Each channel becomes d·inva/255 plus its byte of add. The sum is one 32-bit addition, so no
// channel may pass 255 or it carries into the next: with inva 127, bytes of add up to 128 fit, as
// 127 + 128 = 255.
BP_INLINE void FillPlain(uint32_t* __restrict d, int n, uint32_t inva, uint32_t add) {
    for (int i = 0; i < n; ++i)
        d[i] = ScaleArgb(d[i], inva) + add;
}

BP_INLINE void BlendPlain(uint32_t* __restrict d, const uint32_t* __restrict s, int n, BlendRows::Mod m) {
    for (int i = 0; i < n; ++i) {
        uint32_t v = s[i];
        // Taken first, because the next line rebuilds v from the tinted colours alone, without
        // alpha.
        const uint32_t sa = Div255((v >> 24) * m.a);
        v = Div255((v & 0xffu) * m.b) | Div255(((v >> 8) & 0xffu) * m.g) << 8 | Div255(((v >> 16) & 0xffu) * m.r) << 16;
        // Premultiplied colours are at most sa and the kept row at most 255 - sa, so the channels
        // add up without a carry.
        d[i] = ((ScaleArgb(v, sa) & 0x00ffffffu) | sa << 24) + ScaleArgb(d[i], 255 - sa);
    }
}

// k fades colour and alpha together. Colours in s must not exceed their alpha: at k = 255, red 200
// with alpha 100 over red 255 would give 200 + 155 = 355 and spill into the next channel.
// ClampToAlpha brings pixels into the right form.
BP_INLINE void BlendPremultipliedPlain(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t k) {
    for (int i = 0; i < n; ++i) {
        const uint32_t v = ScaleArgb(s[i], k);
        d[i] = v + ScaleArgb(d[i], 255 - (v >> 24));
    }
}

#ifdef BP_BLEND_X86
// For a multiplier k ≤ 254 that stays the same along the row, x·k/255 (rounded down, x ≤ 255) is
// the high half of x·ceil(k·65536/255): the error stays below 255/65536, under the 1/255 step.
inline short Magic(uint32_t k) { return static_cast<short>((k * 65536u + 254u) / 255u); }

// Both widths share one body: V is the vector type, the lambdas its operations. Pixels are
// widened to 16-bit lanes, where x·y/255 is mulhi(x·y, 0x8081) >> 7 (exact for x·y ≤ 65025).
#define BP_DIV255(W, x) W##_srli_epi16(W##_mulhi_epu16((x), W##_set1_epi16(static_cast<short>(0x8081))), 7)
// W is the intrinsics' prefix, _mm or _mm256. Only the low 16 bits of the product are kept, which
// is enough for 255·255 = 65025.
#define BP_SCALE(W, x, k) BP_DIV255(W, W##_mullo_epi16((x), (k)))

// Two pixels' lanes, each in the order b, g, r, a.
BP_INLINE __m128i Sse2Lanes(int b, int g, int r, int a) {
    // The intrinsic takes the highest lane first, hence the reversed order.
    return _mm_set_epi16(static_cast<short>(a), static_cast<short>(r), static_cast<short>(g), static_cast<short>(b),
                         static_cast<short>(a), static_cast<short>(r), static_cast<short>(g), static_cast<short>(b));
}

BP_INLINE void FillSse2(uint32_t* __restrict d, int n, uint32_t inva, uint32_t add) {
    // Magic(255) is 65536, which wraps to 0 in 16 bits and would wipe the row instead of keeping
    // it.
    if (inva >= 255) return FillPlain(d, n, inva, add);
    // For inva 128 the multiplier is 32897: a channel of 200 gives 200·32897 = 6579400, whose high
    // half is 100, the same as 200·128/255 rounded down.
    const __m128i zero = _mm_setzero_si128(), k = _mm_set1_epi16(Magic(inva));
    const __m128i plus = _mm_set1_epi32(static_cast<int>(add));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = _mm_mulhi_epu16(_mm_unpacklo_epi8(v, zero), k);
        const __m128i hi = _mm_mulhi_epu16(_mm_unpackhi_epi8(v, zero), k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_add_epi8(_mm_packus_epi16(lo, hi), plus));
    }
    FillPlain(d + i, n - i, inva, add);
}

// Two pixels in 16-bit lanes: modulated, premultiplied, over two of the row.
BP_INLINE __m128i BlendSse2Half(__m128i s, __m128i d, __m128i mod, __m128i alphaLanes, __m128i full) {
    s = BP_SCALE(_mm, s, mod);
    // Copies each pixel's alpha, its fourth lane, over all four. Taking the larger of that and
    // alphaLanes then multiplies colours by a but alpha by 255.
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
    // The alpha lane keeps a itself: a·255/255.
    const __m128i p = BP_SCALE(_mm, s, _mm_max_epi16(a, alphaLanes));
    // Red 200 at alpha 128 over red 100, untinted: 200·128/255 = 100 and 100·127/255 = 49,
    // together 149.
    return _mm_add_epi16(p, BP_SCALE(_mm, d, _mm_sub_epi16(full, a)));
}

BP_INLINE void BlendSse2(uint32_t* __restrict d, const uint32_t* __restrict s, int n, BlendRows::Mod m) {
    const __m128i zero = _mm_setzero_si128(), mod = Sse2Lanes(m.b, m.g, m.r, m.a);
    const __m128i alphaLanes = Sse2Lanes(0, 0, 0, 255), full = _mm_set1_epi16(255);
    const bool plain = m.b == 255 && m.g == 255 && m.r == 255 && m.a == 255;
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // SSE2 has no single test for set bits, so the alphas are compared and the 16 byte flags
        // collected; one translucent pixel sends all four through the blend.
        if (plain && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, opaque), opaque)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i lo = BlendSse2Half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), mod, alphaLanes, full);
        const __m128i hi = BlendSse2Half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), mod, alphaLanes, full);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
    }
    BlendPlain(d + i, s + i, n - i, m);
}

// Over opaque pixels of s every a' is k, so that what is kept of the row is one multiplier:
// at k = 255 the pixels themselves, else s·k/255 + d·(255 − k)/255 (k ≥ 1 for the magic number).
template <bool kWhole>
BP_INLINE void BlendPremultipliedSse2Rows(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t k) {
    const __m128i zero = _mm_setzero_si128(), kk = _mm_set1_epi16(kWhole ? 0 : Magic(k)), full = _mm_set1_epi16(255);
    // At k = 0 the kept share would need Magic(255), which wraps to 0 and would blank the row; the
    // general path keeps it whole instead.
    const bool fixed = kWhole || k >= 1;
    const __m128i keep = _mm_set1_epi16(kWhole || k < 1 ? 0 : Magic(255 - k));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xff000000u));
    auto half = [&](__m128i sv, __m128i dv) {
        const __m128i v = kWhole ? sv : _mm_mulhi_epu16(sv, kk);
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xff), 0xff);
        return _mm_add_epi16(v, BP_SCALE(_mm, dv, _mm_sub_epi16(full, a)));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (fixed && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, opaque), opaque)) == 0xffff) {
            if (kWhole) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
                continue;
            }
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            // With k = 128, an opaque red of 200 over 100 gives 100 + 49 = 149: alpha 255 fades to
            // 128, leaving 127/255 of the row.
            const __m128i lo = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(sv, zero), kk),
                                             _mm_mulhi_epu16(_mm_unpacklo_epi8(dv, zero), keep));
            const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(sv, zero), kk),
                                             _mm_mulhi_epu16(_mm_unpackhi_epi8(dv, zero), keep));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
            continue;
        }
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i),
                         _mm_packus_epi16(half(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero)),
                                          half(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero))));
    }
    BlendPremultipliedPlain(d + i, s + i, n - i, k);
}

BP_INLINE void BlendPremultipliedSse2(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t k) {
    // 255 needs its own version because Magic(255) wraps to 0; as a template argument it also
    // takes the choice out of the loop.
    if (k >= 255) BlendPremultipliedSse2Rows<true>(d, s, n, k);
    else BlendPremultipliedSse2Rows<false>(d, s, n, k);
}

// Lets the compiler use AVX2 in these functions alone. They may run only where Runs has found the
// instructions, or the program stops on an illegal one.
#define BP_AVX2 __attribute__((target("avx2")))

BP_AVX2 inline __m256i Avx2Lanes(int b, int g, int r, int a) {
    // AVX2 unpacks within each 128-bit half, so both halves need the same two pixels' lanes.
    return _mm256_broadcastsi128_si256(Sse2Lanes(b, g, r, a));
}

BP_AVX2 void FillAvx2(uint32_t* __restrict d, int n, uint32_t inva, uint32_t add) {
    if (inva >= 255) return FillPlain(d, n, inva, add);
    const __m256i zero = _mm256_setzero_si256(), k = _mm256_set1_epi16(Magic(inva));
    const __m256i plus = _mm256_set1_epi32(static_cast<int>(add));
    int i = 0;
    // Unpacking and packing work within each 128-bit half, so the pixels keep their order.
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(v, zero), k);
        const __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(v, zero), k);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_add_epi8(_mm256_packus_epi16(lo, hi), plus));
    }
    // At most 7 pixels are left: a row of 15 goes as 8 here, 4 in SSE2 and 3 in the plain loop.
    FillSse2(d + i, n - i, inva, add);
}

BP_AVX2 inline __m256i BlendAvx2Half(__m256i s, __m256i d, __m256i mod, __m256i alphaLanes, __m256i full) {
    s = BP_SCALE(_mm256, s, mod);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
    const __m256i p = BP_SCALE(_mm256, s, _mm256_max_epi16(a, alphaLanes));
    return _mm256_add_epi16(p, BP_SCALE(_mm256, d, _mm256_sub_epi16(full, a)));
}

BP_AVX2 void BlendAvx2(uint32_t* __restrict d, const uint32_t* __restrict s, int n, BlendRows::Mod m) {
    const __m256i zero = _mm256_setzero_si256(), mod = Avx2Lanes(m.b, m.g, m.r, m.a);
    const __m256i alphaLanes = Avx2Lanes(0, 0, 0, 255), full = _mm256_set1_epi16(255);
    // Untinted, an opaque pixel's blend is the pixel itself, whatever lies under it.
    const bool plain = m.b == 255 && m.g == 255 && m.r == 255 && m.a == 255;
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (plain && _mm256_testc_si256(sv, opaque)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo =
            BlendAvx2Half(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), mod, alphaLanes, full);
        const __m256i hi =
            BlendAvx2Half(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), mod, alphaLanes, full);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    BlendSse2(d + i, s + i, n - i, m);
}

template <bool kWhole>
BP_AVX2 inline __m256i PremultipliedAvx2Half(__m256i s, __m256i d, __m256i k, __m256i full) {
    const __m256i v = kWhole ? s : _mm256_mulhi_epu16(s, k);
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xff), 0xff);
    return _mm256_add_epi16(v, BP_SCALE(_mm256, d, _mm256_sub_epi16(full, a)));
}

template <bool kWhole>
BP_AVX2 void BlendPremultipliedAvx2Rows(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t k) {
    const __m256i zero = _mm256_setzero_si256(), kk = _mm256_set1_epi16(kWhole ? 0 : Magic(k));
    const __m256i full = _mm256_set1_epi16(255);
    // As in the narrower loop: opaque pixels of s keep one share of the row.
    const bool fixed = kWhole || k >= 1;
    const __m256i keep = _mm256_set1_epi16(kWhole || k < 1 ? 0 : Magic(255 - k));
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xff000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        if (fixed && _mm256_testc_si256(sv, opaque)) {
            if (kWhole) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), sv);
                continue;
            }
            const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
            const __m256i lo = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(sv, zero), kk),
                                                _mm256_mulhi_epu16(_mm256_unpacklo_epi8(dv, zero), keep));
            const __m256i hi = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(sv, zero), kk),
                                                _mm256_mulhi_epu16(_mm256_unpackhi_epi8(dv, zero), keep));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
            continue;
        }
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        const __m256i lo =
            PremultipliedAvx2Half<kWhole>(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), kk, full);
        const __m256i hi =
            PremultipliedAvx2Half<kWhole>(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), kk, full);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
    }
    BlendPremultipliedSse2(d + i, s + i, n - i, k);
}

BP_AVX2 void BlendPremultipliedAvx2(uint32_t* __restrict d, const uint32_t* __restrict s, int n, uint32_t k) {
    if (k >= 255) BlendPremultipliedAvx2Rows<true>(d, s, n, k);
    else BlendPremultipliedAvx2Rows<false>(d, s, n, k);
}
#endif

struct Kernels {
    BlendRows::Kernel kind;
    void (*fill)(uint32_t*, int, uint32_t, uint32_t);
    // The loops mark their rows __restrict, which a pointer type does not carry: callers have to
    // keep d and s from overlapping.
    void (*blend)(uint32_t*, const uint32_t*, int, BlendRows::Mod);
    void (*premultiplied)(uint32_t*, const uint32_t*, int, uint32_t);
};

Kernels Make(BlendRows::Kernel k) {
    switch (k) {
#ifdef BP_BLEND_X86
    case BlendRows::Kernel::Avx2: return {k, FillAvx2, BlendAvx2, BlendPremultipliedAvx2};
    case BlendRows::Kernel::Sse2: return {k, FillSse2, BlendSse2, BlendPremultipliedSse2};
#endif
    // Also taken for a width this build has no code for; kind then says Plain, not what was asked.
    default: return {BlendRows::Kernel::Plain, FillPlain, BlendPlain, BlendPremultipliedPlain};
    }
}

Kernels& Current() {
    // The first call chooses the width, and the language makes that happen once even with several
    // threads. Later writes by Use have no lock, so no other thread may be blending then.
    static Kernels k = Make(BlendRows::Best());
    return k;
}
} // namespace

// Lowers colours above their pixel's alpha to it, as BlendPremultiplied needs: 0x80ff4020 becomes
// 0x80804020. Each step loads before it stores, so out may be in itself.
void BlendRows::ClampToAlpha(uint32_t* out, const uint32_t* in, int n) {
    int i = 0;
#ifdef BP_BLEND_X86
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i a = _mm_srli_epi32(v, 24);
        // Two doublings spread alpha over the pixel: 0x00000080, 0x00008080, 0x80808080. The alpha
        // byte is then compared with itself and stays.
        a = _mm_or_si128(a, _mm_slli_epi32(a, 8));
        a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_min_epu8(v, a));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t v = in[i], a = v >> 24;
        uint32_t c = v & 0xff000000u;
        for (int shift = 0; shift < 24; shift += 8)
            c |= std::min((v >> shift) & 0xffu, a) << shift;
        out[i] = c;
    }
}

int BlendRows::RunLength(const uint32_t* p, int n) {
    // Pixel 0 counts as equal to itself; n must be at least 1, as p[0] is read regardless.
    int i = 1;
#ifdef BP_BLEND_X86
    const __m128i first = _mm_set1_epi32(static_cast<int>(p[0]));
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, first)) != 0xffff) break;
    }
#endif
    while (i < n && p[i] == p[0])
        ++i;
    return i;
}

// Finds the first run of at least length equal pixels in [from, n), as a half-open range, or {n,
// n}. For from 0, length 4 and a run over pixels 5 to 9 of 12, the probe at 7 walks back to 5,
// RunLength counts 3 from 7 on, and {5, 10} comes back.
BlendRows::Run BlendRows::LongRun(const uint32_t* p, int from, int n, int length) {
    // Probes with a step of 0 would never move on.
    if (length < 1) length = 1;
    // Every run of `length` pixels holds exactly one of the probes, `length` apart, so where the
    // row has no long run only the probes' neighbours are read.
    for (int at = from + length - 1; at < n; at += length) {
        int x0 = at;
        // Stops at from, so equal pixels before it do not count.
        while (x0 > from && p[x0 - 1] == p[at])
            --x0;
        if (n - x0 < length) break; // neither this run nor any after it can be long enough
        const int x1 = at + RunLength(p + at, n - at);
        if (x1 - x0 >= length) return {x0, x1};
    }
    return {n, n};
}

// Both Best and Use ask here before Make fills the table, which keeps AVX2 loops off processors
// that lack the instructions.
bool BlendRows::Runs(Kernel k) {
#ifdef BP_BLEND_X86
    if (k == Kernel::Avx2) return __builtin_cpu_supports("avx2");
    return true; // SSE2 belongs to every x86-64
#else
    return k == Kernel::Plain;
#endif
}

BlendRows::Kernel BlendRows::Best() {
    for (Kernel k : {Kernel::Avx2, Kernel::Sse2})
        if (Runs(k)) return k;
    return Kernel::Plain;
}

// A width that cannot run here is ignored without a word; InUse tells what took effect.
void BlendRows::Use(Kernel k) {
    if (Runs(k)) Current() = Make(k);
}

BlendRows::Kernel BlendRows::InUse() { return Current().kind; }

void BlendRows::Fill(uint32_t* d, int n, uint32_t inva, uint32_t add) { Current().fill(d, n, inva, add); }

void BlendRows::Blend(uint32_t* d, const uint32_t* s, int n, Mod mod) { Current().blend(d, s, n, mod); }

// k runs from 0, which leaves the row as it was, to 255, which lays s over it at full strength.
void BlendRows::BlendPremultiplied(uint32_t* d, const uint32_t* s, int n, uint32_t k) {
    Current().premultiplied(d, s, n, k);
}

} // namespace engine
