// Plane-weighted blends between bitmaps of different types (and paletted
// onto paletted): each source pixel is converted to the destination's form
// and blended over the destination pixel by its weight byte,
// (d x (255 - w) + s x w) / 255 per channel.
#include "raster/rbkern.h"
#include "raster/rbpalette.h"
#include "raster/rbrowops.h"

namespace {

// Weight 0 returns d and 255 returns s exactly; between them the division rounds down. For d =
// 100, s = 200, w = 128 the sum is 38300 and the result 150. When d equals s the result is that
// value at any weight.
inline uint8_t Mix(int d, int s, int w) { return static_cast<uint8_t>((d * (255 - w) + s * w) / 255); }


// A paletted destination: blend its entry with the colour, take the nearest
// index.  The lookup is chosen once per call.
struct IndexBlender {
  // Must stay the first member: members are initialised in declaration order, and the two below
  // are computed from it.
  RasterPalette* palette;
  const uint8_t* entries;
  RasterIndexLookupFn lookup;
  explicit IndexBlender(RasterAux aux)
      : palette(RasterAuxPalette(aux)),
        entries(RasterPaletteEntries(palette)),
        lookup(RasterPaletteLookupFn(palette)) {}
  // b, g, r: the source colour.
  uint8_t Blend(uint8_t index, int b, int g, int r, int w) const {
    // The blend is done on colours because index values have no order to mix. Even weight 0 passes
    // through the lookup, so the result is the index the lookup returns for the entry's colour,
    // not a copy of the old index.
    const uint8_t* e = entries + 3 * index;
    return static_cast<uint8_t>(lookup(palette, Mix(e[2], r, w), Mix(e[1], g, w), Mix(e[0], b, w)));
  }
};

// A 1-bit destination: each channel blended with the current bit (0 or
// 255); set when the blended grey is at least 128.
inline bool MonoBlend(bool current, int b, int g, int r, int w) {
  // A 1-bit pixel cannot hold a partial blend, so the result is cut to black or white at once and
  // successive light blends do not add up.
  int t = current ? 255 : 0;
  int bb = Mix(t, b, w), gg = Mix(t, g, w), rr = Mix(t, r, w);
  return RasterGreyOf(rr, gg, bb) >= 128;
}

}  // namespace

// The functions from here on share one parameter list and ignore the unnamed parameters. A
// RasterAux carries what the row pointer cannot: the palette of an indexed row, or the bit
// position of the first pixel in a 1-bit row.
void RasterBlendGreyToRgb(uint8_t* dst, RasterAux, const uint8_t* src, RasterAux,
                          const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  for (uint32_t i = 0; i < count; ++i, dst += 3)
    for (int c = 0; c < 3; ++c) dst[c] = Mix(dst[c], src[i], w[i]);
}

// The grey value serves as blue, green and red alike.
void RasterBlendGreyToIndex(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux,
                            const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  IndexBlender blend(dstAux);
  for (uint32_t i = 0; i < count; ++i) dst[i] = blend.Blend(dst[i], src[i], src[i], src[i], w[i]);
}

// Over a black pixel, full white sets the bit from weight 128 on, as Mix(0, 255, w) is w. Over a
// white pixel, black at weight 127 leaves 128 and the bit stays set; at 128 it leaves 127 and the
// bit clears.
void RasterBlendGreyToMono(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux,
                           const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  uint32_t p = static_cast<uint32_t>(dstAux);
  for (uint32_t i = 0; i < count; ++i, ++p) {
    int t = BitAt(dst, p) ? 255 : 0;
    PutBit(dst, p, Mix(t, src[i], w[i]) >= 128);
  }
}

// The colour is reduced to grey first and then blended, so one Mix per pixel is enough.
void RasterBlendRgbToGrey(uint8_t* dst, RasterAux, const uint8_t* src, RasterAux,
                          const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  for (uint32_t i = 0; i < count; ++i, src += 3)
    dst[i] = Mix(dst[i], RasterGreyOf(src[2], src[1], src[0]), w[i]);
}

void RasterBlendRgbToIndex(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux,
                           const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  IndexBlender blend(dstAux);
  // Source bytes come blue, green, red, the order in which Blend takes its colour arguments.
  for (uint32_t i = 0; i < count; ++i, src += 3)
    dst[i] = blend.Blend(dst[i], src[0], src[1], src[2], w[i]);
}

void RasterBlendRgbToMono(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux,
                          const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  uint32_t p = static_cast<uint32_t>(dstAux);
  // The old bit is read for the blend before PutBit replaces it.
  for (uint32_t i = 0; i < count; ++i, ++p, src += 3)
    PutBit(dst, p, MonoBlend(BitAt(dst, p), src[0], src[1], src[2], w[i]));
}

// The source bit stands for 0 or 255. Black at weight 51 over grey 200 gives 200 x 204 / 255 =
// 160.
void RasterBlendMonoToGrey(uint8_t* dst, RasterAux, const uint8_t* src, RasterAux srcAux,
                           const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  uint32_t p = static_cast<uint32_t>(srcAux);
  for (uint32_t i = 0; i < count; ++i, ++p) dst[i] = Mix(dst[i], BitAt(src, p) ? 255 : 0, w[i]);
}

void RasterBlendMonoToRgb(uint8_t* dst, RasterAux, const uint8_t* src, RasterAux srcAux,
                          const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  uint32_t p = static_cast<uint32_t>(srcAux);
  for (uint32_t i = 0; i < count; ++i, ++p, dst += 3) {
    int s = BitAt(src, p) ? 255 : 0;
    for (int c = 0; c < 3; ++c) dst[c] = Mix(dst[c], s, w[i]);
  }
}

// Both aux values are in use here: the destination's is a palette, the source's a bit position.
void RasterBlendMonoToIndex(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux srcAux,
                            const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  IndexBlender blend(dstAux);
  uint32_t p = static_cast<uint32_t>(srcAux);
  for (uint32_t i = 0; i < count; ++i, ++p) {
    int s = BitAt(src, p) ? 255 : 0;
    dst[i] = blend.Blend(dst[i], s, s, s, w[i]);
  }
}

// The grey is worked out from the palette entry for each pixel, so the index value itself has no
// part in the brightness.
void RasterBlendIndexToGrey(uint8_t* dst, RasterAux, const uint8_t* src, RasterAux srcAux,
                            const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  const uint8_t* e = RasterPaletteEntries(RasterAuxPalette(srcAux));
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* c = e + 3 * src[i];
    dst[i] = Mix(dst[i], RasterGreyOf(c[2], c[1], c[0]), w[i]);
  }
}

void RasterBlendIndexToRgb(uint8_t* dst, RasterAux, const uint8_t* src, RasterAux srcAux,
                           const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  const uint8_t* e = RasterPaletteEntries(RasterAuxPalette(srcAux));
  for (uint32_t i = 0; i < count; ++i, dst += 3) {
    const uint8_t* c = e + 3 * src[i];
    // Palette entry and destination pixel are both blue, green, red, so one subscript serves both.
    for (int k = 0; k < 3; ++k) dst[k] = Mix(dst[k], c[k], w[i]);
  }
}

// Source colours come through the source palette, while the destination bit is treated as black or
// white without one.
void RasterBlendIndexToMono(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux srcAux,
                            const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  const uint8_t* e = RasterPaletteEntries(RasterAuxPalette(srcAux));
  uint32_t p = static_cast<uint32_t>(dstAux);
  for (uint32_t i = 0; i < count; ++i, ++p) {
    const uint8_t* c = e + 3 * src[i];
    PutBit(dst, p, MonoBlend(BitAt(dst, p), c[0], c[1], c[2], w[i]));
  }
}

// The two palettes keep separate roles: the source's supplies the colour to lay on, the
// destination's supplies the colour beneath and the set of possible results. This lookup runs even
// when both are the same palette.
void RasterBlendIndexToIndex(uint8_t* dst, RasterAux dstAux, const uint8_t* src, RasterAux srcAux,
                             const uint8_t* w, const uint8_t*, uint8_t, uint32_t count, uint32_t) {
  IndexBlender blend(dstAux);
  const uint8_t* e = RasterPaletteEntries(RasterAuxPalette(srcAux));
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* c = e + 3 * src[i];
    dst[i] = blend.Blend(dst[i], c[0], c[1], c[2], w[i]);
  }
}
