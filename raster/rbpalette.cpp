// Palettes: creation, entries, copying, classification, nearest colours.
#include "raster/rbpalette.h"

#include <cstring>

#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbinvmap.h"

namespace {

// A palette of up to 256 entries gets room for 256: pixels may hold any
// 8-bit index whatever the count (a DIB with a short table, plug-in bits),
// and the row routines read the entry of every index.  Entries past the
// count are black; the count itself is unchanged.
RasterPalette* AllocPalette(int kind, int count) {
  size_t room = count < kRasterPaletteRoom ? kRasterPaletteRoom : static_cast<size_t>(count);
  auto* palette = static_cast<RasterPalette*>(RasterAlloc(sizeof(RasterPalette) + 3 * room));
  if (!palette) return nullptr;
  // Only the tail is blackened; the first count entries are left for the caller to fill. A count
  // of 16 clears 720 bytes.
  std::memset(RasterPaletteEntries(palette) + 3 * static_cast<size_t>(count), 0,
              3 * (room - static_cast<size_t>(count)));
  palette->kind = static_cast<uint16_t>(kind);
  palette->count = static_cast<int16_t>(count);
  palette->mapState = 0;
  palette->map = nullptr;
  return palette;
}

bool IsGrey(const uint8_t* e) { return e[0] == e[1] && e[1] == e[2]; }

// 1 when the palette's entries equal a fixed palette's byte for byte; a
// temporary of that kind serves for the comparison.
bool EqualsFixed(const RasterPalette* palette, int kind) {
  // The count passed is ignored for the fixed kinds. If the temporary cannot be allocated the
  // answer is false, and classification falls back to colour.
  RasterPalette* fixed = RasterCreatePalette(kind, 0);
  if (!fixed) return false;
  bool same = fixed->count == palette->count &&
              std::memcmp(RasterPaletteEntries(fixed), RasterPaletteEntries(palette),
                          3 * static_cast<size_t>(palette->count)) == 0;
  RasterFreePalette(fixed);
  return same;
}

}  // namespace

RasterPalette* RasterCreatePalette(int kind, int count) {
  RasterPalette* palette = nullptr;
  switch (kind) {
    case RASTER_PAL_BLACK_WHITE:
      if ((palette = AllocPalette(kind, 2))) RasterFillBlackWhite(RasterPaletteEntries(palette));
      break;
    case RASTER_PAL_GREY_RAMP:
      if ((palette = AllocPalette(kind, 256))) RasterFillGreyRamp(RasterPaletteEntries(palette));
      break;
    case RASTER_PAL_FIXED236:
      if ((palette = AllocPalette(kind, 236))) RasterFillFixed236(RasterPaletteEntries(palette));
      break;
    case RASTER_PAL_FIXED16:
      if ((palette = AllocPalette(kind, 16))) RasterFillFixed16(RasterPaletteEntries(palette));
      break;
    case RASTER_PAL_GREY:
    case RASTER_PAL_COLOUR:
      // The count is stored in 16 signed bits, hence the upper limit. The kinds above ignore the
      // count argument, and these two leave their entries unfilled.
      if (count >= 1 && count <= 32767) palette = AllocPalette(kind, count);
      break;
    default:
      break;
  }
  return palette;
}

int RasterFreePalette(RasterPalette* palette) {
  if (!palette) return 1;
  // The map hangs off the palette block, so it must go first.
  InverseMapFree(palette->map);
  RasterFreeBlock(palette);
  return 1;
}

int RasterGetPaletteKind(const RasterPalette* palette) { return palette ? palette->kind : 0; }

int RasterGetPaletteCount(const RasterPalette* palette) { return palette ? palette->count : -1; }

int RasterSetPaletteEntry(RasterPalette* palette, unsigned index, int red, int green, int blue) {
  // The sign is tested before the cast, since a negative count would turn into a huge unsigned
  // limit.
  if (!palette || palette->count < 1 || index >= static_cast<unsigned>(palette->count)) return 0;
  uint8_t* e = RasterPaletteEntries(palette) + 3 * index;
  // Entries are stored blue, green, red, and each value keeps its low eight bits. The kind is not
  // updated here; RasterClassifyPalette does that.
  e[0] = static_cast<uint8_t>(blue);
  e[1] = static_cast<uint8_t>(green);
  e[2] = static_cast<uint8_t>(red);
  return 1;
}

int RasterGetPaletteEntry(const RasterPalette* palette, int* red, int* green, int* blue,
                          unsigned index) {
  // On failure the outputs are left unwritten, so callers must test the result.
  if (!palette || palette->count < 1 || index >= static_cast<unsigned>(palette->count)) return 0;
  const uint8_t* e = RasterPaletteEntries(palette) + 3 * index;
  if (red) *red = e[2];
  if (green) *green = e[1];
  if (blue) *blue = e[0];
  return 1;
}

// The copy starts without an inverse map even when the original has one; its first nearest-colour
// lookup builds it.
RasterPalette* RasterCopyPalette(const RasterPalette* palette) {
  if (!palette || palette->count < 1) return nullptr;
  RasterPalette* copy = AllocPalette(palette->kind, palette->count);
  if (!copy) return nullptr;
  std::memcpy(RasterPaletteEntries(copy), RasterPaletteEntries(palette),
              3 * static_cast<size_t>(palette->count));
  return copy;
}

int RasterClassifyPalette(RasterPalette* palette) {
  if (!palette) return 0;
  const int count = palette->count;
  const uint8_t* e = RasterPaletteEntries(palette);
  // Two entries are settled apart from the ramp test: 0 and 255 in that order are black and white,
  // while any other grey pair, even 0 and 1, is plain grey.
  if (count == 2) {
    if (IsGrey(e) && IsGrey(e + 3))
      palette->kind = (e[0] == 0 && e[3] == 255) ? RASTER_PAL_BLACK_WHITE : RASTER_PAL_GREY;
    else
      palette->kind = RASTER_PAL_COLOUR;
    return 1;
  }
  bool allGrey = true, ramp = true;
  // Stopping at the first coloured entry may leave ramp true, which is harmless because it is read
  // only when all entries are grey. A shorter run such as 0 to 15 also counts as a ramp.
  for (int i = 0; i < count && allGrey; ++i) {
    allGrey = IsGrey(e + 3 * i);
    if (e[3 * i] != static_cast<uint8_t>(i)) ramp = false;
  }
  if (allGrey) {
    palette->kind = ramp ? RASTER_PAL_GREY_RAMP : RASTER_PAL_GREY;
  } else if (count == 236 && EqualsFixed(palette, RASTER_PAL_FIXED236)) {
    palette->kind = RASTER_PAL_FIXED236;
  } else if (count == 16 && EqualsFixed(palette, RASTER_PAL_FIXED16)) {
    palette->kind = RASTER_PAL_FIXED16;
  } else {
    palette->kind = RASTER_PAL_COLOUR;
  }
  return 1;
}

int RasterNearestPaletteIndex(RasterPalette* palette, int red, int green, int blue) {
  if (!palette) return 0;
  // The map is built on first use and kept. A failed build, as with more than 256 entries, returns
  // 0, which is also a valid index.
  if (palette->mapState != 1 || !palette->map) {
    if (!RasterBuildInverseMap(palette, 1)) return 0;
  }
  // The mask makes the result non-negative: -1 would come out as 65535, beyond any count, so
  // RasterGetPaletteEntry would refuse it.
  return RasterInverseMapLookup(palette->map, red, green, blue, RasterPaletteEntries(palette)) &
         0xFFFF;
}

int RasterNearestPaletteColour(RasterPalette* palette, const uint8_t* in, uint8_t* out) {
  if (!palette || !in || !out) return 0;
  // The pixel is in blue, green, red order while the lookup takes red first. It is read in full
  // before out is written, so both may be the same buffer.
  int index = RasterNearestPaletteIndex(palette, in[2], in[1], in[0]);
  int r, g, b;
  if (!RasterGetPaletteEntry(palette, &r, &g, &b, static_cast<unsigned>(index))) return 0;
  out[0] = static_cast<uint8_t>(b);
  out[1] = static_cast<uint8_t>(g);
  out[2] = static_cast<uint8_t>(r);
  return 1;
}

int RasterNearestGreyIndex(const RasterPalette* palette, int value) {
  const uint8_t* e = RasterPaletteEntries(palette);
  int best = -1;
  long bestDistance = 0;
  for (int i = 0; i < palette->count; ++i, e += 3) {
    if (!IsGrey(e)) continue;
    long d = static_cast<long>(e[0]) - value;
    d *= d;
    // The strict comparison keeps the lower index on a tie: for value 15, greys 10 and 20 are
    // equally far and the earlier entry wins.
    if (best < 0 || d < bestDistance) {
      best = i;
      bestDistance = d;
    }
  }
  // Without a grey entry the result is count + 1, outside the palette, so a caller can tell it
  // from a match.
  return best < 0 ? palette->count + 1 : best;
}

int RasterBuildInverseMap(RasterPalette* palette, int mode) {
  if (!palette || mode != 1 || palette->count < 1 || palette->count > 256) return 0;
  // The new map is made before the old one is freed, so a failed allocation leaves the palette's
  // present map in use.
  InverseColourMap* map = InverseMapCreateDefault(palette->count);
  if (!map) return 0;
  InverseMapFree(palette->map);
  palette->map = map;
  palette->mapState = 1;
  return 1;
}

int RasterFreeInverseMap(RasterPalette* palette) {
  if (!palette) return 0;
  InverseMapFree(palette->map);
  palette->map = nullptr;
  // Clearing both fields makes the next nearest-colour lookup build a new map.
  palette->mapState = 0;
  return 1;
}

void RasterResetInverseMap(RasterPalette* palette) {
  // Without a map there is nothing to reset, as the next lookup creates one.
  if (palette && palette->mapState == 1 && palette->map) InverseMapReset(palette->map);
}
