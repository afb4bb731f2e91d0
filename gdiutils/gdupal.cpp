// The screen palette and dithered brushes of the path renderer.
#include <cmath>
#include <cstring>

#include "color/clrdevice.h"
#include "gdiutils/gdudcint.h"
#include "platform/kernel/globalmem.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/sysutil.h"

namespace {

// The 8 x 8 ordered-dither thresholds.
const BYTE kBayer[64] = {0,  32, 8,  40, 2,  34, 10, 42, 48, 16, 56, 24, 50, 18, 58, 26, 12, 44, 4,  36, 14, 46,
                         6,  38, 60, 28, 52, 20, 62, 30, 54, 22, 3,  35, 11, 43, 1,  33, 9,  41, 51, 19, 59, 27,
                         49, 17, 57, 25, 15, 47, 7,  39, 13, 45, 5,  37, 63, 31, 55, 23, 61, 29, 53, 21};

// Lower level and how many of the 64 entries take the next level up.
void Levels(int v, int steps, int* low, int* count) {
  // Needs steps of at least 2, since steps - 1 is a divisor. For v = 128 and steps = 5, d is 2, g
  // is 127 and next is 191, so one entry in 64 moves up to level 3. Rounding can make count a full
  // 64: v = 63 gives level 0 with all entries raised.
  int d = v * (steps - 1) / 255;
  *low = d;
  // The top level has no level above it to mix with.
  if (d >= steps - 1) {
    *count = 0;
    return;
  }
  int g = d * 255 / (steps - 1);
  int next = ((d + 1) * 255) / (steps - 1);
  *count = next > g ? ((v - g) * 64) / (next - g) : 0;
}

void PutU16(BYTE* p, int v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void PutU32(BYTE* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

int GduPaletteSize(HDC dc) {
  // Zero stands for a display without a palette, or one under 32 entries, and makes callers skip
  // the colour cube.
  if (!dc || !(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE)) return 0;
  int size = GetDeviceCaps(dc, SIZEPALETTE);
  if (4 * size + 8 > 64000) size = 16000;
  return size < 32 ? 0 : size;
}

int GduColourCubeSize(HDC dc, int* side, int* greys) {
  int n = GduPaletteSize(dc);
  if (!n) {
    if (side) *side = 0;
    if (greys) *greys = 0;
    return 0;
  }
  // Twenty entries stay outside the cube. With n = 256, 236 remain, so side is 6 (216 entries) and
  // greys is 20. The loops correct any floating-point error in the root.
  int s = static_cast<int>(std::cbrt(double(n - 20)) + 1e-9);
  while ((s + 1) * (s + 1) * (s + 1) <= n - 20) ++s;
  while (s > 0 && s * s * s > n - 20) --s;
  int g = n - (s * s * s + 20);
  if (g > 256) g = 256;
  if (side) *side = s;
  if (greys) *greys = g;
  return s;
}

HPALETTE GduCreateScreenPalette(HDC dc, int kind, const LOGPALETTE* logical) {
  if (kind == 1) return nullptr;
  if (kind == 2) return logical ? CreatePalette(logical) : nullptr;
  int n = GduPaletteSize(dc);
  return n ? CreateColorCubePalette(n) : nullptr;
}

UINT GduSelectScreenPalette(DrawSurface* surface) {
  HPALETTE palette = GduState().screenPalette;
  HDC dc = GduDC(surface);
  if (!palette || !dc) return 0;
  SelectPalette(dc, palette, FALSE);
  // Colours reach the device only on realizing, so this must follow the selection.
  return RealizePalette(dc);
}

int GduBuildDitherBits(COLORREF colour, int side, int greys, BYTE out[236]) {
  int r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  if (side < 2) return 0;
  bool between = (r > 0 && r < 255) || (g > 0 && g < 255) || (b > 0 && b < 255);
  // Channels that are all 0 or 255 need no mixing; out is left untouched.
  if (!between) return 0;
  std::memset(out, 0, 236);
  PutU32(out, 40);
  PutU32(out + 4, 8);
  PutU32(out + 8, 8);
  PutU16(out + 12, 1);
  PutU16(out + 14, 8);
  PutU32(out + 32, 64);  // colours used
  // The table holds 64 16-bit palette indices, not RGB values, hence 128 bytes before the pixels.
  BYTE* table = out + 40;
  BYTE* pixels = out + 40 + 128;
  if (r == g && g == b && greys >= 2) {
    int low, count;
    Levels(r, greys, &low, &count);
    // Greys are indexed after the cube. Grey 128 with side 6 and greys 20 gives low 9 and count
    // 36, so 36 entries hold 226 and 28 hold 225.
    for (int i = 0; i < 64; ++i) PutU16(table + 2 * i, side * side * side + low + (i < count ? 1 : 0));
  } else {
    int lr, cr, lg, cg, lb, cb;
    Levels(r, side, &lr, &cr);
    Levels(g, side, &lg, &cg);
    Levels(b, side, &lb, &cb);
    for (int i = 0; i < 64; ++i) {
      int ri = lr + (i < cr), gi = lg + (i < cg), bi = lb + (i < cb);
      PutU16(table + 2 * i, (ri * side + gi) * side + bi);
    }
  }
  // Each pixel is its own threshold used as a table index, so the raised entries below count land
  // scattered over the tile.
  std::memcpy(pixels, kBayer, 64);
  return 1;
}

HBRUSH GduCreateDitherBrush(DrawSurface* surface, COLORREF colour, int kind, int plain) {
  if (kind == 1) return nullptr;
  int tech = GduTechnology(surface);
  int side = 0, greys = 0;
  if (tech == DT_RASDISPLAY && !(colour & 0x02000000) && kind != 2 && !plain &&
      GduColourCubeSize(GduDC(surface), &side, &greys)) {
    BYTE bits[236];
    if (GduBuildDitherBits(colour, side, greys, bits)) {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof bits);
      if (block) {
        if (void* p = GlobalLock(block)) {
          std::memcpy(p, bits, sizeof bits);
          GlobalUnlock(block);
          // DIB_PAL_COLORS resolves the indices through the palette selected in the target DC, so
          // the cube palette must be selected there when painting.
          HBRUSH brush = CreateDIBPatternBrush(block, DIB_PAL_COLORS);
          GlobalFree(block);
          if (brush) return brush;
        } else {
          GlobalFree(block);
        }
      }
    }
  }
  // Clearing the top byte drops palette flags and leaves a plain RGB value.
  if (tech == DT_METAFILE || (plain && kind != 2)) colour &= 0x00FFFFFF;
  return CreateSolidBrush(colour);
}

HPALETTE PalGetDevicePalette(PaletteContext* context) {
  return PalIsPaletteDisplay() ? PalGetLogicalPalette(context) : nullptr;
}
