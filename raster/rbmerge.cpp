// Merge-mode arithmetic shared by the span, colour and paint kernels.
//
// The mode is resolved once per call into one loop of its own; weighted
// calls first fill a small stack buffer with the weights of up to 256
// pixels, so the per-pixel loops carry no test on the variant.
#include "raster/rbmerge.h"

#include <algorithm>
#include <cstring>

#include "color/clrmodel.h"
#include "raster/rbhooks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace {

inline int Blend(int d, int s, int a) { return d + (s - d) * a / 255; }

// One channel at full weight; K marks CMYK ink amounts.
template <int M, bool K>
inline int Full(int d, int s) {
  if constexpr (M == 1) return K ? std::max(0, d + s - 255) : std::min(255, d + s);
  if constexpr (M == 2) return K ? std::min(255, d + s) : std::max(0, d + s - 255);
  if constexpr (M == 3 || M == 7) return d * s / 255;
  if constexpr (M == 4) return s == 0 ? 255 : 255 * d / s;
  if constexpr (M == 5) return std::max(d, s);
  if constexpr (M == 6) return std::min(d, s);
  if constexpr (M == 8) return K ? std::min(d, s) : std::max(d, s);
  if constexpr (M == 9) return 255 - s;
  if constexpr (M == 17) return d > s ? d - s : s - d;
  if constexpr (M == 18) return d ^ s;
  if constexpr (M == 19) return d | s;
  if constexpr (M == 20) return d & s;
  if constexpr (M == 21) return std::max(0, d - s);
  return s;
}

// One channel at weight a.
template <int M, bool K>
inline int Partial(int d, int s, int a) {
  if constexpr (M == 1)
    return K ? std::max(0, d - a * (255 - s) / 255) : std::min(255, d + a * s / 255);
  if constexpr (M == 2)
    return K ? std::min(255, d + a * s / 255) : std::max(0, d - a * (255 - s) / 255);
  if constexpr (M == 3 || M == 7) return d + (s - 255) * a * d / 65025;
  if constexpr (M == 4) return s == 0 ? d + a * (255 - d) / 255 : d + a * d * (255 - s) / (255 * s);
  if constexpr (M == 5) return std::max(d, Blend(d, s, a));
  if constexpr (M == 6) return std::min(d, Blend(d, s, a));
  if constexpr (M == 8) return K ? std::min(d, Blend(d, s, a)) : std::max(d, Blend(d, s, a));
  if constexpr (M == 9) return Blend(d, 255 - s, a);
  if constexpr (M == 17) {
    int v = d - a * s / 255;
    return v < 0 ? -v : v;
  }
  if constexpr (M == 18) return Blend(d, s ^ d, a);
  if constexpr (M == 19) return Blend(d, s | d, a);
  if constexpr (M == 20) return Blend(d, s & d, a);
  if constexpr (M == 21) return std::max(0, d - a * s / 255);
  return Blend(d, s, a);
}

typedef void (*FullFn)(uint8_t* d, const uint8_t* s, int step, uint32_t n);
typedef void (*PartialFn)(uint8_t* d, const uint8_t* s, int step, const uint8_t* w, uint32_t n);

// Every channel by the same formula.
template <int CH, int M>
void FullLoop(uint8_t* d, const uint8_t* s, int step, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step)
    for (int c = 0; c < CH; ++c) d[c] = static_cast<uint8_t>(Full<M, CH == 4>(d[c], s[c]));
}

template <int CH, int M>
void PartialLoop(uint8_t* d, const uint8_t* s, int step, const uint8_t* w, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step) {
    int a = w[i];
    for (int c = 0; c < CH; ++c) d[c] = static_cast<uint8_t>(Partial<M, CH == 4>(d[c], s[c], a));
  }
}

// Replace at full weight: a block copy, or a fill with one colour.
template <int CH>
void ReplaceFull(uint8_t* d, const uint8_t* s, int step, uint32_t n) {
  if (step) {
    std::memmove(d, s, static_cast<size_t>(n) * CH);
  } else if (CH == 1) {
    std::memset(d, s[0], n);
  } else {
    for (uint32_t i = 0; i < n; ++i, d += CH) std::memcpy(d, s, CH);
  }
}

// One channel only (modes 13-16).
template <int CH, int K>
void OneFull(uint8_t* d, const uint8_t* s, int step, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step) d[K] = s[K];
}

template <int CH, int K>
void OnePartial(uint8_t* d, const uint8_t* s, int step, const uint8_t* w, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step)
    d[K] = static_cast<uint8_t>(Blend(d[K], s[K], w[i]));
}

// Brightness max(blue, green, red) of a pixel (CMYK through its RGB).
template <int CH>
inline int Brightness(const uint8_t* p) {
  if constexpr (CH == 4) {
    uint8_t bgr[3];
    RasterCmykToRgb(bgr, p[0], p[1], p[2], p[3]);
    return std::max({bgr[0], bgr[1], bgr[2]});
  }
  return std::max({p[0], p[1], p[2]});
}

// Modes 5 and 6 on whole RGB or CMYK pixels.  Lighten writes when the
// destination is the darker one; darken when it is as bright or brighter.
template <int CH, bool Lighten>
void ExtremeFull(uint8_t* d, const uint8_t* s, int step, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step) {
    int bd = Brightness<CH>(d), bs = Brightness<CH>(s);
    if (Lighten ? bd < bs : bd >= bs) std::memmove(d, s, CH);
  }
}

template <int CH, bool Lighten>
void ExtremePartial(uint8_t* d, const uint8_t* s, int step, const uint8_t* w, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step) {
    uint8_t b[CH];
    for (int c = 0; c < CH; ++c) b[c] = static_cast<uint8_t>(Blend(d[c], s[c], w[i]));
    int bd = Brightness<CH>(d), bb = Brightness<CH>(b);
    if (Lighten ? bd < bb : bd >= bb) std::memcpy(d, b, CH);
  }
}

// Mode 7 on RGB or CMYK: the source's luminance scales every channel.
template <int CH>
inline int LuminanceOf(const uint8_t* s) {
  if constexpr (CH == 4) return RasterCmykLuminance(s[0], s[1], s[2], s[3]);
  return (6 * s[1] + 3 * s[2] + s[0]) / 10;
}

template <int CH>
void LuminanceFull(uint8_t* d, const uint8_t* s, int step, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step) {
    int l = LuminanceOf<CH>(s);
    for (int c = 0; c < CH; ++c) d[c] = static_cast<uint8_t>(d[c] * l / 255);
  }
}

template <int CH>
void LuminancePartial(uint8_t* d, const uint8_t* s, int step, const uint8_t* w, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step) {
    int l = LuminanceOf<CH>(s);
    for (int c = 0; c < CH; ++c) d[c] = static_cast<uint8_t>(d[c] + w[i] * d[c] * (l - 255) / 65025);
  }
}

// Modes 10-12: one HSB component of the destination moves to the source's.
template <int CH>
inline void ToHsb(ColourRecord* out, const uint8_t* p) {
  if constexpr (CH == 4)
    RasterCmykToHsb(out, p);
  else
    RasterRgbToHsb(out, p[2], p[1], p[0]);
}

inline int HsbComponent(const ColourRecord* h, int k) {
  return k == 0 ? RasterHsbHue(h) : h->c[k + 1];
}

inline void SetHsbComponent(ColourRecord* h, int k, int v) {
  if (k == 0) {
    h->c[0] = static_cast<uint8_t>(v);
    h->c[1] = static_cast<uint8_t>(v >> 8);
  } else {
    h->c[k + 1] = static_cast<uint8_t>(v);
  }
}

template <int CH>
inline void FromHsb(uint8_t* d, const ColourRecord* hsb) {
  ColourRecord rgb;
  RasterHsbToRgb(&rgb, hsb);
  if constexpr (CH == 4) {
    uint8_t cmyk[4] = {d[0], d[1], d[2], d[3]};
    RasterHookRgbToCmykRows(nullptr, cmyk, rgb.c, 1, 1);
    std::memcpy(d, cmyk, 4);
  } else {
    std::memcpy(d, rgb.c, 3);
  }
}

template <int CH, int K>
void HsbFull(uint8_t* d, const uint8_t* s, int step, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step) {
    ColourRecord hs, hd;
    ToHsb<CH>(&hs, s);
    ToHsb<CH>(&hd, d);
    SetHsbComponent(&hd, K, HsbComponent(&hs, K));
    FromHsb<CH>(d, &hd);
  }
}

template <int CH, int K>
void HsbPartial(uint8_t* d, const uint8_t* s, int step, const uint8_t* w, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i, d += CH, s += step) {
    ColourRecord hs, hd;
    ToHsb<CH>(&hs, s);
    ToHsb<CH>(&hd, d);
    int v = HsbComponent(&hd, K);
    SetHsbComponent(&hd, K, Blend(v, HsbComponent(&hs, K), w[i]));
    FromHsb<CH>(d, &hd);
  }
}

template <int CH>
FullFn PickFull(uint32_t mode) {
  constexpr bool grey = CH == 1;
  switch (mode) {
    case 1: return FullLoop<CH, 1>;
    case 2: return FullLoop<CH, 2>;
    case 3: return FullLoop<CH, 3>;
    case 4: return FullLoop<CH, 4>;
    case 5: return grey ? FullLoop<CH, 5> : ExtremeFull<CH, true>;
    case 6: return grey ? FullLoop<CH, 6> : ExtremeFull<CH, false>;
    case 7: return grey ? FullLoop<CH, 7> : LuminanceFull<CH>;
    case 8: return FullLoop<CH, 8>;
    case 9: return FullLoop<CH, 9>;
    case 10: return grey ? ReplaceFull<CH> : HsbFull<CH, 0>;
    case 11: return grey ? ReplaceFull<CH> : HsbFull<CH, 1>;
    case 12: return grey ? ReplaceFull<CH> : HsbFull<CH, 2>;
    case 13: return grey ? ReplaceFull<CH> : OneFull<CH, 0>;
    case 14: return grey ? ReplaceFull<CH> : OneFull<CH, (CH > 1 ? 1 : 0)>;
    case 15: return grey ? ReplaceFull<CH> : OneFull<CH, (CH > 2 ? 2 : 0)>;
    case 16: return CH == 4 ? OneFull<CH, (CH > 3 ? 3 : 0)> : ReplaceFull<CH>;
    case 17: return FullLoop<CH, 17>;
    case 18: return FullLoop<CH, 18>;
    case 19: return FullLoop<CH, 19>;
    case 20: return FullLoop<CH, 20>;
    case 21: return FullLoop<CH, 21>;
    default: return ReplaceFull<CH>;
  }
}

template <int CH>
PartialFn PickPartial(uint32_t mode) {
  constexpr bool grey = CH == 1;
  switch (mode) {
    case 1: return PartialLoop<CH, 1>;
    case 2: return PartialLoop<CH, 2>;
    case 3: return PartialLoop<CH, 3>;
    case 4: return PartialLoop<CH, 4>;
    case 5: return grey ? PartialLoop<CH, 5> : ExtremePartial<CH, true>;
    case 6: return grey ? PartialLoop<CH, 6> : ExtremePartial<CH, false>;
    case 7: return grey ? PartialLoop<CH, 7> : LuminancePartial<CH>;
    case 8: return PartialLoop<CH, 8>;
    case 9: return PartialLoop<CH, 9>;
    case 10: return grey ? PartialLoop<CH, 0> : HsbPartial<CH, 0>;
    case 11: return grey ? PartialLoop<CH, 0> : HsbPartial<CH, 1>;
    case 12: return grey ? PartialLoop<CH, 0> : HsbPartial<CH, 2>;
    case 13: return grey ? PartialLoop<CH, 0> : OnePartial<CH, 0>;
    case 14: return grey ? PartialLoop<CH, 0> : OnePartial<CH, (CH > 1 ? 1 : 0)>;
    case 15: return grey ? PartialLoop<CH, 0> : OnePartial<CH, (CH > 2 ? 2 : 0)>;
    case 16: return CH == 4 ? OnePartial<CH, (CH > 3 ? 3 : 0)> : PartialLoop<CH, 0>;
    case 17: return PartialLoop<CH, 17>;
    case 18: return PartialLoop<CH, 18>;
    case 19: return PartialLoop<CH, 19>;
    case 20: return PartialLoop<CH, 20>;
    case 21: return PartialLoop<CH, 21>;
    default: return PartialLoop<CH, 0>;
  }
}

// Replace and add (modes 0 and 1) on flat runs of bytes.  Their formulas
// treat every channel alike, so a run of pixels is a run of bytes with one
// weight per byte; the vector loops below give the same bytes as Partial and
// Full.  The weighted forms avoid signed quotients: with X = d (255 - a) + s a,
// d + (s - d) a / 255 truncated toward zero is X / 255 rounded down when
// s >= d and rounded up when s < d, that is (X + 254) / 255; X + 254 stays
// below 65536, where x / 255 is exactly (x * 0x8081) >> 23.
#if defined(__SSE2__)
inline __m128i Div255(__m128i x) {
  return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// Eight channels widened to 16 bits: d, s and their weight w.
template <int M, bool K>
inline __m128i PartialLanes(__m128i d, __m128i s, __m128i w) {
  const __m128i c255 = _mm_set1_epi16(255);
  if constexpr (M == 0) {
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(c255, w)), _mm_mullo_epi16(s, w));
    x = _mm_add_epi16(x, _mm_and_si128(_mm_cmpgt_epi16(d, s), _mm_set1_epi16(254)));
    return Div255(x);
  } else if constexpr (K) {
    // max(0, d - a (255 - s) / 255): the pack clamps below 0.
    return _mm_sub_epi16(d, Div255(_mm_mullo_epi16(w, _mm_sub_epi16(c255, s))));
  } else {
    // min(255, d + a s / 255): the pack clamps above 255.
    return _mm_add_epi16(d, Div255(_mm_mullo_epi16(w, s)));
  }
}
#endif

// The same lanes 32 bytes at a time on processors with AVX2 (checked once at
// start-up); the first i bytes done are returned.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define RASTER_WIDE __attribute__((target("avx2")))
RASTER_WIDE inline __m256i Div255Wide(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

template <int M, bool K>
RASTER_WIDE inline __m256i PartialLanesWide(__m256i d, __m256i s, __m256i w) {
  const __m256i c255 = _mm256_set1_epi16(255);
  if constexpr (M == 0) {
    __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(c255, w)), _mm256_mullo_epi16(s, w));
    x = _mm256_add_epi16(x, _mm256_and_si256(_mm256_cmpgt_epi16(d, s), _mm256_set1_epi16(254)));
    return Div255Wide(x);
  } else if constexpr (K) {
    return _mm256_sub_epi16(d, Div255Wide(_mm256_mullo_epi16(w, _mm256_sub_epi16(c255, s))));
  } else {
    return _mm256_add_epi16(d, Div255Wide(_mm256_mullo_epi16(w, s)));
  }
}

template <int M, bool K>
RASTER_WIDE size_t PartialBytesWide(uint8_t* d, const uint8_t* s, const uint8_t* wb, int a, size_t n) {
  const __m256i z = _mm256_setzero_si256();
  const __m256i wc = _mm256_set1_epi16(static_cast<short>(a));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
    __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    __m256i wl = wc, wh = wc;
    if (wb) {
      __m256i wv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wb + i));
      wl = _mm256_unpacklo_epi8(wv, z);
      wh = _mm256_unpackhi_epi8(wv, z);
    }
    // Unpacking and packing both work within each 128-bit half, so the
    // bytes come back in their places.
    __m256i lo = PartialLanesWide<M, K>(_mm256_unpacklo_epi8(dv, z), _mm256_unpacklo_epi8(sv, z), wl);
    __m256i hi = PartialLanesWide<M, K>(_mm256_unpackhi_epi8(dv, z), _mm256_unpackhi_epi8(sv, z), wh);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
  }
  return i;
}
// And 64 bytes at a time with AVX-512 (byte and word instructions).
#define RASTER_WIDEST __attribute__((target("avx512f,avx512bw")))
RASTER_WIDEST inline __m512i Div255Widest(__m512i x) {
  return _mm512_srli_epi16(_mm512_mulhi_epu16(x, _mm512_set1_epi16(static_cast<short>(0x8081))), 7);
}

template <int M, bool K>
RASTER_WIDEST inline __m512i PartialLanesWidest(__m512i d, __m512i s, __m512i w) {
  const __m512i c255 = _mm512_set1_epi16(255);
  if constexpr (M == 0) {
    __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(d, _mm512_sub_epi16(c255, w)), _mm512_mullo_epi16(s, w));
    x = _mm512_mask_add_epi16(x, _mm512_cmpgt_epi16_mask(d, s), x, _mm512_set1_epi16(254));
    return Div255Widest(x);
  } else if constexpr (K) {
    return _mm512_sub_epi16(d, Div255Widest(_mm512_mullo_epi16(w, _mm512_sub_epi16(c255, s))));
  } else {
    return _mm512_add_epi16(d, Div255Widest(_mm512_mullo_epi16(w, s)));
  }
}

template <int M, bool K>
RASTER_WIDEST size_t PartialBytesWidest(uint8_t* d, const uint8_t* s, const uint8_t* wb, int a, size_t n) {
  const __m512i z = _mm512_setzero_si512();
  const __m512i wc = _mm512_set1_epi16(static_cast<short>(a));
  size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i dv = _mm512_loadu_si512(d + i);
    __m512i sv = _mm512_loadu_si512(s + i);
    __m512i wl = wc, wh = wc;
    if (wb) {
      __m512i wv = _mm512_loadu_si512(wb + i);
      wl = _mm512_unpacklo_epi8(wv, z);
      wh = _mm512_unpackhi_epi8(wv, z);
    }
    // As above, within each 128-bit quarter.
    __m512i lo = PartialLanesWidest<M, K>(_mm512_unpacklo_epi8(dv, z), _mm512_unpacklo_epi8(sv, z), wl);
    __m512i hi = PartialLanesWidest<M, K>(_mm512_unpackhi_epi8(dv, z), _mm512_unpackhi_epi8(sv, z), wh);
    _mm512_storeu_si512(d + i, _mm512_packus_epi16(lo, hi));
  }
  return i;
}

// One colour replacing RGB bytes by weight (a weight row, or one weight for
// every pixel): 64 pixels, three 64-byte blocks, at a time.  Byte permutes
// spread the colour's three bytes and each pixel's weight over its bytes,
// so no colour or weight buffer is filled, and the last pixels go through
// one more group instead of narrower loops.  The lanes are those
// of PartialLanesWidest, so the bytes are Partial's.
#define RASTER_PERMUTE __attribute__((target("avx512f,avx512bw,avx512vbmi")))
struct ThreeByteIndices {
  alignas(64) uint8_t pixel[3][64];    // the pixel of each byte of block k
  alignas(64) uint8_t channel[3][64];  // the channel of each byte of block k
  constexpr ThreeByteIndices() : pixel{}, channel{} {
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 64; ++j) {
        pixel[k][j] = static_cast<uint8_t>((64 * k + j) / 3);
        channel[k][j] = static_cast<uint8_t>((64 * k + j) % 3);
      }
  }
};
constexpr ThreeByteIndices kThreeByte;


RASTER_PERMUTE inline __m512i OneWeightLanes(__m512i d, __m512i s, __m512i given, __m512i keep, __m512i up) {
  __m512i x = _mm512_add_epi16(_mm512_mullo_epi16(d, keep), given);
  x = _mm512_mask_add_epi16(x, _mm512_cmpgt_epi16_mask(d, s), x, up);
  return Div255Widest(x);
}

// The colour's bytes under the three blocks of a group, widened to 16 bits.
struct GroupColour {
  __m512i lo[3], hi[3];
};

// 64 pixels (192 bytes at d) by the weights w of each pixel; only the
// first `blocks` 64-byte blocks when fewer hold pixels.
RASTER_PERMUTE inline void WeightedGroup(uint8_t* d, __m512i w, const GroupColour& s, const __m512i* pick,
                                         int blocks = 3) {
  const __m512i z = _mm512_setzero_si512();
  for (int k = 0; k < blocks; ++k) {
    __m512i dv = _mm512_loadu_si512(d + 64 * k);
    __m512i wk = _mm512_permutexvar_epi8(pick[k], w);
    __m512i lo = PartialLanesWidest<0, false>(_mm512_unpacklo_epi8(dv, z), s.lo[k], _mm512_unpacklo_epi8(wk, z));
    __m512i hi = PartialLanesWidest<0, false>(_mm512_unpackhi_epi8(dv, z), s.hi[k], _mm512_unpackhi_epi8(wk, z));
    _mm512_storeu_si512(d + 64 * k, _mm512_packus_epi16(lo, hi));
  }
}

// 64 pixels at one weight: d (255 - a) + s a + (254 where d > s), with
// s a (given) and 255 - a (keep) worked out once.
RASTER_PERMUTE inline void OneWeightGroup(uint8_t* d, const GroupColour& s, const GroupColour& given, __m512i keep,
                                          __m512i up, int blocks = 3) {
  const __m512i z = _mm512_setzero_si512();
  for (int k = 0; k < blocks; ++k) {
    __m512i dv = _mm512_loadu_si512(d + 64 * k);
    __m512i lo = OneWeightLanes(_mm512_unpacklo_epi8(dv, z), s.lo[k], given.lo[k], keep, up);
    __m512i hi = OneWeightLanes(_mm512_unpackhi_epi8(dv, z), s.hi[k], given.hi[k], keep, up);
    _mm512_storeu_si512(d + 64 * k, _mm512_packus_epi16(lo, hi));
  }
}

// Copies n bytes (below 256) by fixed-size moves: the library copy of a few
// bytes uses masked moves, which stall on some processors.
inline void CopyFew(uint8_t* d, const uint8_t* s, size_t n) {
  if (n & 128) __builtin_memcpy(d, s, 128), d += 128, s += 128;
  if (n & 64) __builtin_memcpy(d, s, 64), d += 64, s += 64;
  if (n & 32) __builtin_memcpy(d, s, 32), d += 32, s += 32;
  if (n & 16) __builtin_memcpy(d, s, 16), d += 16, s += 16;
  if (n & 8) __builtin_memcpy(d, s, 8), d += 8, s += 8;
  if (n & 4) __builtin_memcpy(d, s, 4), d += 4, s += 4;
  if (n & 2) __builtin_memcpy(d, s, 2), d += 2, s += 2;
  if (n & 1) *d = *s;
}

// Whole groups are worked in place with plain loads and stores; the last
// pixels (fewer than 64) are copied into a group-sized buffer, worked there
// and copied back.  Masked loads and stores would save the copies but stall
// for many cycles on some processors, outside the cache above all.
RASTER_PERMUTE void OneColourThreeBytes(uint8_t* d, const uint8_t* colour, const uint8_t* wrow, int a,
                                        uint32_t n) {
  const __m512i z = _mm512_setzero_si512();
  uint32_t word = uint32_t(colour[0]) | uint32_t(colour[1]) << 8 | uint32_t(colour[2]) << 16;
  const __m512i cv = _mm512_set1_epi32(static_cast<int>(word));
  GroupColour s;
  __m512i pick[3];
  for (int k = 0; k < 3; ++k) {
    __m512i b = _mm512_permutexvar_epi8(_mm512_load_si512(kThreeByte.channel[k]), cv);
    s.lo[k] = _mm512_unpacklo_epi8(b, z);
    s.hi[k] = _mm512_unpackhi_epi8(b, z);
    pick[k] = _mm512_load_si512(kThreeByte.pixel[k]);
  }
  const uint32_t whole = n & ~uint32_t{63}, rest = n - whole;
  alignas(64) uint8_t tail[192];
  const size_t tailBytes = static_cast<size_t>(rest) * 3;
  const int tailBlocks = static_cast<int>((tailBytes + 63) / 64);
  uint8_t* last = d + static_cast<size_t>(whole) * 3;
  if (!wrow) {
    const __m512i wc = _mm512_set1_epi16(static_cast<short>(a));
    const __m512i keep = _mm512_set1_epi16(static_cast<short>(255 - a)), up = _mm512_set1_epi16(254);
    GroupColour given;
    for (int k = 0; k < 3; ++k) {
      given.lo[k] = _mm512_mullo_epi16(s.lo[k], wc);
      given.hi[k] = _mm512_mullo_epi16(s.hi[k], wc);
    }
    for (uint32_t i = 0; i < whole; i += 64) OneWeightGroup(d + static_cast<size_t>(i) * 3, s, given, keep, up);
    if (rest) {
      CopyFew(tail, last, tailBytes);
      OneWeightGroup(tail, s, given, keep, up, tailBlocks);
      CopyFew(last, tail, tailBytes);
    }
    return;
  }
  for (uint32_t i = 0; i < whole; i += 64)
    WeightedGroup(d + static_cast<size_t>(i) * 3, _mm512_loadu_si512(wrow + i), s, pick);
  if (rest) {
    alignas(64) uint8_t w[64] = {};
    CopyFew(w, wrow + whole, rest);
    CopyFew(tail, last, tailBytes);
    WeightedGroup(tail, _mm512_load_si512(w), s, pick, tailBlocks);
    CopyFew(last, tail, tailBytes);
  }
}
const bool kHasPermute = __builtin_cpu_supports("avx512vbmi");

// The widest lanes the processor has: 2 for AVX-512, 1 for AVX2, 0 for
// SSE2 alone; tests lower it to reach every form.
int DetectWidth() {
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return 2;
  return __builtin_cpu_supports("avx2") ? 1 : 0;
}
const int kMostWidth = DetectWidth();
int gWidth = kMostWidth;
#endif

// n bytes at weights wb[i], or all at weight a when wb is null.
template <int M, bool K>
void PartialBytes(uint8_t* d, const uint8_t* s, const uint8_t* wb, int a, size_t n) {
  size_t i = 0;
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  if (gWidth == 2 && n >= 64)
    i = PartialBytesWidest<M, K>(d, s, wb, a, n);
  else if (gWidth >= 1 && n >= 32)
    i = PartialBytesWide<M, K>(d, s, wb, a, n);
#endif
#if defined(__SSE2__)
  const __m128i z = _mm_setzero_si128();
  const __m128i wc = _mm_set1_epi16(static_cast<short>(a));
  for (; i + 16 <= n; i += 16) {
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i wl = wc, wh = wc;
    if (wb) {
      __m128i wv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wb + i));
      wl = _mm_unpacklo_epi8(wv, z);
      wh = _mm_unpackhi_epi8(wv, z);
    }
    __m128i lo = PartialLanes<M, K>(_mm_unpacklo_epi8(dv, z), _mm_unpacklo_epi8(sv, z), wl);
    __m128i hi = PartialLanes<M, K>(_mm_unpackhi_epi8(dv, z), _mm_unpackhi_epi8(sv, z), wh);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) d[i] = static_cast<uint8_t>(Partial<M, K>(d[i], s[i], wb ? wb[i] : a));
}

// Each of k weights copied into the three bytes of its pixel.
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("ssse3"))) void WidenThreeShuffle(uint8_t* wb, const uint8_t* w, uint32_t k) {
  const __m128i m0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i m1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i m2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  uint32_t i = 0;
  for (; i + 16 <= k; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + i));
    __m128i* out = reinterpret_cast<__m128i*>(wb + 3 * i);
    _mm_storeu_si128(out, _mm_shuffle_epi8(v, m0));
    _mm_storeu_si128(out + 1, _mm_shuffle_epi8(v, m1));
    _mm_storeu_si128(out + 2, _mm_shuffle_epi8(v, m2));
  }
  for (; i < k; ++i) wb[3 * i] = wb[3 * i + 1] = wb[3 * i + 2] = w[i];
}
const bool kHasShuffle = __builtin_cpu_supports("ssse3");
#endif

// Each of k weights copied into all CH bytes of its pixel, by one four-byte
// store per pixel (the next store overwrites the spare bytes; wb has room
// for four past the end).
template <int CH>
void WidenWeights(uint8_t* wb, const uint8_t* w, uint32_t k) {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  if (CH == 3 && kHasShuffle) {
    WidenThreeShuffle(wb, w, k);
    return;
  }
#endif
  for (uint32_t i = 0; i < k; ++i) {
    uint32_t v = w[i] * 0x01010101u;
    std::memcpy(wb + i * CH, &v, 4);
  }
}

// Add at full weight: saturating byte sums (ink amounts: d + s - 255, at
// least 0, which is d less the complement of s).
template <bool K>
void AddBytes(uint8_t* d, const uint8_t* s, size_t n) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i r = K ? _mm_subs_epu8(dv, _mm_xor_si128(sv, _mm_set1_epi8(-1))) : _mm_adds_epu8(dv, sv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), r);
  }
#endif
  for (; i < n; ++i) d[i] = static_cast<uint8_t>(Full<1, K>(d[i], s[i]));
}

// Weights of n pixels by the variant.
void FillWeights(uint8_t* w, int variant, const uint8_t* a, const uint8_t* b, uint8_t op,
                 uint32_t n) {
  switch (variant) {
    case KERNEL_ONE_ROW: std::memcpy(w, a, n); break;
    case KERNEL_OPACITY: std::memset(w, op, n); break;
    case KERNEL_ONE_ROW_OPACITY:
      for (uint32_t i = 0; i < n; ++i) w[i] = static_cast<uint8_t>(a[i] * op / 255);
      break;
    case KERNEL_TWO_ROWS:
      for (uint32_t i = 0; i < n; ++i) w[i] = static_cast<uint8_t>(a[i] * b[i] / 255);
      break;
    default:
      for (uint32_t i = 0; i < n; ++i) w[i] = static_cast<uint8_t>(a[i] * b[i] * op / 65025);
      break;
  }
}

// Modes 0 and 1 run as flat bytes; the other formulas keep their per-pixel
// loops.  A source that does not advance (one colour) is repeated into a
// buffer, the per-pixel weights widened to one per channel byte.
inline bool FlatMode(int channels, int variant, uint32_t mode) {
  if (mode == RASTER_MERGE_ADD) return true;
  // Grey runs the replace loop for modes 10-16 too.
  bool replace = mode == 0 || mode > 21 || (channels == 1 && mode >= 10 && mode <= 16);
  return replace && variant != KERNEL_PLAIN;
}

template <int CH>
void MergeFlat(int variant, uint8_t* d, const uint8_t* s, int step, const uint8_t* a,
               const uint8_t* b, uint8_t op, uint32_t n, uint32_t mode) {
  constexpr bool K = CH == 4;
  const bool add = mode == RASTER_MERGE_ADD;
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  if (CH == 3 && step == 0 && !add && gWidth == 2 && kHasPermute &&
      (variant == KERNEL_ONE_ROW || variant == KERNEL_OPACITY)) {
    OneColourThreeBytes(d, s, variant == KERNEL_ONE_ROW ? a : nullptr, op, n);
    return;
  }
#endif
  uint8_t colour[256 * CH];
  if (step == 0) {
    // The colour repeated by doubling copies (one pixel, two, four, ...).
    const size_t total = static_cast<size_t>(n < 256 ? n : 256) * CH;
    std::memcpy(colour, s, CH);
    for (size_t done = CH; done < total;) {
      size_t k = std::min(done, total - done);
      std::memcpy(colour + done, colour, k);
      done += k;
    }
  }
  uint8_t w[256], wb[256 * CH + 4];
  for (uint32_t done = 0; done < n;) {
    uint32_t k = n - done < 256 ? n - done : 256;
    size_t bytes = static_cast<size_t>(k) * CH;
    uint8_t* dd = d + static_cast<size_t>(done) * CH;
    const uint8_t* ss = step ? s + static_cast<size_t>(done) * CH : colour;
    if (variant == KERNEL_PLAIN) {
      AddBytes<K>(dd, ss, bytes);
    } else if (variant == KERNEL_OPACITY) {
      if (add)
        PartialBytes<1, K>(dd, ss, nullptr, op, bytes);
      else
        PartialBytes<0, K>(dd, ss, nullptr, op, bytes);
    } else {
      FillWeights(w, variant, a ? a + done : nullptr, b ? b + done : nullptr, op, k);
      const uint8_t* wp = w;
      if constexpr (CH > 1) {
        WidenWeights<CH>(wb, w, k);
        wp = wb;
      }
      if (add)
        PartialBytes<1, K>(dd, ss, wp, 0, bytes);
      else
        PartialBytes<0, K>(dd, ss, wp, 0, bytes);
    }
    done += k;
  }
}

template <int CH>
void Merge(int variant, uint8_t* d, const uint8_t* s, int step, const uint8_t* a, const uint8_t* b,
           uint8_t op, uint32_t n, uint32_t mode) {
  // A source overlapping the destination at an offset keeps the pixel order
  // of the per-pixel loops.
  size_t bytes = static_cast<size_t>(n) * CH;
  bool shifted = step == CH && s != d && s < d + bytes && d < s + bytes;
  if ((step == 0 || step == CH) && !shifted && FlatMode(CH, variant, mode)) {
    MergeFlat<CH>(variant, d, s, step, a, b, op, n, mode);
    return;
  }
  if (variant == KERNEL_PLAIN) {
    PickFull<CH>(mode)(d, s, step, n);
    return;
  }
  PartialFn f = PickPartial<CH>(mode);
  uint8_t w[256];
  for (uint32_t done = 0; done < n;) {
    uint32_t k = n - done < 256 ? n - done : 256;
    FillWeights(w, variant, a ? a + done : nullptr, b ? b + done : nullptr, op, k);
    f(d + static_cast<size_t>(done) * CH, s + static_cast<size_t>(done) * step, step, w, k);
    done += k;
  }
}

}  // namespace

int RasterMergeLaneWidth(int most) {
#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
  gWidth = most < 0 ? kMostWidth : std::min(most, kMostWidth);
  return gWidth;
#else
  (void)most;
  return 0;
#endif
}

void RasterMergePixels(int channels, int variant, uint8_t* dst, const uint8_t* src, int sourceStep,
                       const uint8_t* weightA, const uint8_t* weightB, uint8_t opacity,
                       uint32_t count, uint32_t mergeMode) {
  if (count == 0) return;
  switch (channels) {
    case 1: Merge<1>(variant, dst, src, sourceStep, weightA, weightB, opacity, count, mergeMode); break;
    case 3: Merge<3>(variant, dst, src, sourceStep, weightA, weightB, opacity, count, mergeMode); break;
    case 4: Merge<4>(variant, dst, src, sourceStep, weightA, weightB, opacity, count, mergeMode); break;
    default: break;
  }
}

// HSB conversions.

int RasterHsbHue(const ColourRecord* hsb) {
  return static_cast<int16_t>(hsb->c[0] | (hsb->c[1] << 8));
}

void RasterRgbToHsb(ColourRecord* out, int red, int green, int blue) {
  int v = std::max({red, green, blue}), m = std::min({red, green, blue}), d = v - m;
  int s = v == 0 ? 0 : d * 255 / v;
  int hue = 0;
  if (s != 0) {
    int x;
    if (red == v)
      x = green - blue;
    else if (green == v)
      x = blue + 2 * d - red;
    else
      x = red + 4 * d - green;
    hue = (60 * x + d / 2) / d;
    if (hue < 0) hue += 360;
  }
  out->model = CLR_MODEL_HSB;
  out->paletteType = PAL_TYPE_CUSTOM;
  out->reserved = 0;
  out->c[0] = static_cast<uint8_t>(hue);
  out->c[1] = static_cast<uint8_t>(hue >> 8);
  out->c[2] = static_cast<uint8_t>(s);
  out->c[3] = static_cast<uint8_t>(v);
}

void RasterHsbToRgb(ColourRecord* out, const ColourRecord* hsb) {
  int h = RasterHsbHue(hsb), s = hsb->c[2], v = hsb->c[3];
  int r, g, b;
  if (s == 0) {
    r = g = b = v;
  } else {
    int32_t s16 = s * 65536 / 255;
    int32_t f = ((h % 60 + 60) % 60) * 65536 / 60;
    int p = ((65536 - s16) * v + 32768) >> 16;
    int q = ((65536 - (((f >> 1) * (s16 >> 1)) >> 14)) * v + 32768) >> 16;
    int t = ((65536 - ((((65536 - f) >> 1) * (s16 >> 1)) >> 14)) * v + 32768) >> 16;
    int sector = ((h / 60) % 6 + 6) % 6;
    if (h < 0 && h % 60) sector = (sector + 5) % 6;  // floor for negative hues
    switch (sector) {
      case 0: r = v, g = t, b = p; break;
      case 1: r = q, g = v, b = p; break;
      case 2: r = p, g = v, b = t; break;
      case 3: r = p, g = q, b = v; break;
      case 4: r = t, g = p, b = v; break;
      default: r = v, g = p, b = q; break;
    }
  }
  out->model = CLR_MODEL_RGB;
  out->paletteType = PAL_TYPE_CUSTOM;
  out->reserved = 0;
  out->c[0] = static_cast<uint8_t>(b);
  out->c[1] = static_cast<uint8_t>(g);
  out->c[2] = static_cast<uint8_t>(r);
  out->c[3] = 0;
}

// Weighted blends.

uint8_t RasterBlendByTwoWeights(int target, int value, int w1, int w2) {
  int w = w1 * w2 / 255;
  return static_cast<uint8_t>(value + w * (target - value) / 255);
}

uint8_t RasterBlendByThreeWeights(int target, int value, int w1, int w2, int w3) {
  int w = w1 * w2 * w3 / 65025;
  return static_cast<uint8_t>(value + w * (target - value) / 255);
}

// CMYK helpers.

void RasterCmykToRgb(uint8_t* bgr, int cyan, int magenta, int yellow, int black) {
  uint8_t inks[4] = {static_cast<uint8_t>(cyan), static_cast<uint8_t>(magenta),
                     static_cast<uint8_t>(yellow), static_cast<uint8_t>(black)};
  bgr[0] = bgr[1] = bgr[2] = 0;
  RasterHookCmykToRgbRows(nullptr, bgr, inks, 1, 1);
}

int RasterCmykLuminance(int cyan, int magenta, int yellow, int black) {
  uint8_t bgr[3];
  RasterCmykToRgb(bgr, cyan, magenta, yellow, black);
  return (6 * bgr[1] + 3 * bgr[2] + bgr[0]) / 10;
}

void RasterCmykValuesToHsb(ColourRecord* out, int cyan, int magenta, int yellow, int black) {
  ColourRecord rgb{};
  rgb.model = CLR_MODEL_RGB;
  rgb.paletteType = PAL_TYPE_CUSTOM;
  RasterCmykToRgb(rgb.c, cyan, magenta, yellow, black);
  RasterHookConvert(out, CLR_MODEL_HSB, &rgb);
}

void RasterCmykToHsb(ColourRecord* out, const uint8_t* inks) {
  RasterCmykValuesToHsb(out, inks[0], inks[1], inks[2], inks[3]);
}

int RasterCmykDarker(int c1, int m1, int y1, int k1, int c2, int m2, int y2, int k2) {
  uint8_t a[3], b[3];
  RasterCmykToRgb(a, c1, m1, y1, k1);
  RasterCmykToRgb(b, c2, m2, y2, k2);
  return std::max({a[0], a[1], a[2]}) < std::max({b[0], b[1], b[2]}) ? 1 : 0;
}
