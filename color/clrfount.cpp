// Fountain colours: the colours of the steps of a fountain fill, the blend
// between two colours, and the colour wheel with a blend's path across it.
#include "color/clrfount.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/clrhooks.h"
#include "color/palmain.h"
#include "platform/gdi/wingdi.h"
#include "platform/user/winuser.h"

namespace {

// Computes the step colours of a fountain fill, blends two colours at one point, and draws a
// colour wheel with a blend's path over it. ClrFountainSteps picks the direct, hue or custom
// routine and returns COLORREF values in handle memory; ClrFountainColours turns those into colour
// records. The CMYK form and ClrFountainBlend do their own interpolation on records. Direct and
// hue steps share Scheme, which spreads the fractions around the mid-point, while their callers
// write the two end colours.
inline int Channel(COLORREF v, int i) { return (int)((v >> (8 * i)) & 0xFF); }

// The colour h / f of the way from s to e, per channel, truncated; never
// below 0.
COLORREF Between(COLORREF s, COLORREF e, int64_t h, int64_t f, bool paletteRelative) {
  COLORREF out = 0;
  for (int i = 0; i < 3; ++i) {
    int64_t a = Channel(s, i), b = Channel(e, i);
    // Multiplied before dividing, in 64 bits. A third of the way from 10 to 20 is 13, and from 20
    // to 10 it is 17, since division cuts toward zero. A zero f gives the start colour.
    int64_t v = f ? a + (b - a) * h / f : a;
    v = v < 0 ? 0 : (v > 255 ? 255 : v);
    out |= (COLORREF)v << (8 * i);
  }
  return paletteRelative ? out | kClrPaletteRelative : out;
}

// The in-between entries 1..n-2 of a blend of n steps with mid-point m: each
// gets the fraction h / f of the way.  With m other than 50 the half-way
// colour sits at entry q.
template <class Put>
void Scheme(int n, int m, Put put) {
  // Two steps or fewer have no entry between the ends.
  if (n <= 2) return;
  if (m == 50) {
    for (int i = 1; i <= n - 2; ++i) put(i, i, n - 1);
    return;
  }
  // With n = 11 and m = 25, q is 3: entries 1-3 get 1/6, 2/6 and 3/6, then entries 4-9 get 8/14 to
  // 13/14.
  int q = (int)((int64_t)m * (n + 1) / 100);
  // Keeps q among the in-between entries, so both divisors stay above zero even for a mid-point of
  // 0 or 100.
  if (q >= n - 1) q = n - 2;
  if (q < 1) q = 1;
  for (int i = 1; i <= q; ++i) put(i, i, 2 * q);
  int rest = n - q - 1;
  if (rest > 1)
    for (int i = q + 1; i <= n - 2; ++i) put(i, rest + (i - q), 2 * rest);
}

// The hue takes the first two bytes as a 16-bit number and is not range-checked here; callers fold
// it below 360 first. The other two are cut to a byte.
ColourRecord Hsb(int hue, int saturation, int brightness) {
  ColourRecord r{CLR_MODEL_HSB, PAL_TYPE_CUSTOM, 0, {0, 0, 0, 0}};
  ClrSetShort(&r, 0, hue);
  r.c[2] = (uint8_t)std::clamp(saturation, 0, 255);
  r.c[3] = (uint8_t)std::clamp(brightness, 0, 255);
  return r;
}

ColourRecord ToHsbForTarget(const ColourRecord* colour) {
  ColourRecord hsb = Hsb(0, 0, 0);
  // A failed conversion, or one that ends in another model, counts as black, so the caller can
  // read hue, saturation and brightness without checking.
  if (!ClrConvertForTarget(nullptr, &hsb, CLR_MODEL_HSB, colour) || hsb.model != CLR_MODEL_HSB) hsb = Hsb(0, 0, 0);
  return hsb;
}

ColourRecord Converted(int model, const ColourRecord* colour, const ColourRecord& fallback) {
  // Starts as the fallback, and the conversion's result is not examined; what the record then
  // holds is returned.
  ColourRecord r = fallback;
  ClrConvert(&r, model, colour);
  return r;
}

// A step count in the fill overrides the caller's. A negative one passes through and is refused by
// the callers' tests for n.
int StepCount(const FountainFill* fill, int count) { return fill->steps != 0 ? fill->steps : count; }

// More steps than this are more than any device has pixels to show; such a
// count is refused rather than allocated (its size would not even fit the
// allocator's 32-bit sizes at the top of the int range).
constexpr int kMaxSteps = 1 << 24;

// A block of n items of the size in handle memory, or 0.
HmHandle AllocItems(int n, size_t itemSize) {
  return n > 0 && n <= kMaxSteps ? HmAlloc(1, 0, (DWORD)(n * itemSize)) : 0;
}

}  // namespace

BOOL ClrFountainDirectSteps(BOOL paletteRelative, const ColourRecord* start, const ColourRecord* end, int count,
                            int midFlag, int midPoint, COLORREF* out) {
  if (count <= 0) return TRUE;
  COLORREF s = ClrToColorRef(nullptr, start, paletteRelative), e = ClrToColorRef(nullptr, end, paletteRelative);
  // The ends are stored as converted and not interpolated, so they are exact.
  out[0] = s;
  if (count == 1) return TRUE;
  out[count - 1] = e;
  // The mid-point counts only when its flag is 1; otherwise the steps are even.
  Scheme(count, midFlag == 1 ? midPoint : 50,
         [&](int i, int h, int f) { out[i] = Between(s, e, h, f, paletteRelative); });
  return TRUE;
}

BOOL ClrFountainHueSteps(BOOL paletteRelative, const ColourRecord* start, const ColourRecord* end, int count,
                         int midFlag, int midPoint, int direction, COLORREF* out) {
  if (count <= 0) return TRUE;
  ColourRecord a = ToHsbForTarget(start), b = ToHsbForTarget(end);
  int h0 = ClrGetShort(&a, 0), s0 = a.c[2], b0 = a.c[3];
  int h1 = ClrGetShort(&b, 0), s1 = b.c[2], b1 = b.c[3];
  // Equal hues would give no hue change at all, so the blend goes almost the whole way round:
  // upward for direction 2, downward otherwise.
  if (h0 == h1) {
    (direction == 2 ? h1 : h0) += 359;
  } else if (direction == 1 && h0 < h1) {
    // Direction 1 runs the hue downward: 30 to 300 becomes 390 to 300, passing through 0.
    h0 += 360;
  } else if (direction == 2 && h1 < h0) {
    // Direction 2 runs it upward: 300 to 30 becomes 300 to 390.
    h1 += 360;
  }
  auto value = [&](int h, int s, int v) {
    // Undoes the extra turn added above. One subtraction is enough for hues that began below 360.
    if (h >= 360) h -= 360;
    ColourRecord c = Hsb(h, s, v);
    return ClrToColorRef(nullptr, &c, paletteRelative);
  };
  out[0] = value(h0, s0, b0);
  if (count == 1) return TRUE;
  out[count - 1] = value(h1, s1, b1);
  auto lerp = [](int x, int y, int h, int f) { return std::max(0, (int)(x + (int64_t)(y - x) * h / f)); };
  // Hue, saturation and brightness move by the same fraction, so a shifted mid-point affects all
  // three alike.
  Scheme(count, midFlag == 1 ? midPoint : 50, [&](int i, int h, int f) {
    out[i] = value(lerp(h0, h1, h, f), lerp(s0, s1, h, f), lerp(b0, b1, h, f));
  });
  return TRUE;
}

BOOL ClrFountainCustomSteps(BOOL paletteRelative, const FountainFill* fill, int count, COLORREF* out) {
  int n = StepCount(fill, count);
  if (n <= 0 || fill->stopCount < 1 || !fill->stops) return TRUE;
  // Work entries per percent of the fill, enough that the table is at least as fine as the steps:
  // 2 to 101 steps need 1, 102 steps need 2.
  const int c = (n + 98) / 100;
  const int64_t size = 100LL * c + 3;
  if (n > kMaxSteps) return FALSE;
  COLORREF* work = (COLORREF*)std::calloc((size_t)size, sizeof(COLORREF));
  if (!work) return FALSE;
  const COLORREF bit = paletteRelative ? kClrPaletteRelative : 0;
  int64_t at = 0;
  auto put = [&](COLORREF v) {
    // The position moves on even when the table is full; only the write is held back.
    if (at < size) work[at] = v | bit;
    ++at;
  };
  for (int i = 0; i + 1 < fill->stopCount; ++i) {
    COLORREF d = ClrToColorRef(nullptr, &fill->stops[i].colour, FALSE);
    COLORREF e = ClrToColorRef(nullptr, &fill->stops[i + 1].colour, FALSE);
    // The distance to the next stop in percent. Zero writes nothing, which makes a sharp change of
    // colour at that point.
    int g = fill->stops[i + 1].position - fill->stops[i].position;
    if (g == 1) {
      // A gap of one percent is filled with the first stop's colour, without a blend.
      for (int j = 0; j < c; ++j) put(d);
    } else if (g >= 2) {
      int64_t total = (int64_t)g * c;
      // The second colour is not reached here, as the next gap begins with it. A gap of 30 with c
      // = 2 writes 60 entries at 0/60 to 59/60 of the way.
      for (int64_t j = 0; j < total && at < size; ++j) put(Between(d, e, j, total, false));
    } else if (g < 0) {
      // A stop placed before its predecessor moves the position back, so later gaps overwrite what
      // was there.
      at = std::max<int64_t>(0, at + g);
    }
    at = std::min(at, size);
  }
  // The last colour closes the table, and fills whatever the stops left
  // unwritten when they do not span 0 to 100.
  COLORREF last = ClrToColorRef(nullptr, &fill->stops[fill->stopCount - 1].colour, FALSE) | bit;
  // Starting at size - 1 at the latest guarantees that the final entry gets the last colour.
  for (int64_t k = std::min(at, size - 1); k < size; ++k) work[k] = last;
  // Samples the table evenly: with 50 steps and c = 1, step 1 reads entry 2 and step 48 reads
  // entry 96.
  for (int k = 0; k + 1 < n; ++k) out[k] = work[(int64_t)k * 100 * c / n];
  // The last step is read at exactly 100 percent, which the even sampling does not reach.
  if (n >= 2) out[n - 1] = work[100LL * c];
  std::free(work);
  return TRUE;
}

// On success the caller owns the handle and must free it; on failure it gets 0.
BOOL ClrFountainSteps(BOOL paletteRelative, const FountainFill* fill, int count, HmHandle* out) {
  *out = 0;
  int n = StepCount(fill, count);
  if (n <= 0 || fill->stopCount < 1 || !fill->stops) return FALSE;
  HmHandle handle = AllocItems(n, sizeof(COLORREF));
  COLORREF* values = handle ? (COLORREF*)HmLock(handle, 2) : nullptr;
  if (!values) return FALSE;
  // Direct and hue blends see just the first and last stops. Those in between matter only to the
  // custom blend.
  const ColourRecord* first = &fill->stops[0].colour;
  const ColourRecord* last = &fill->stops[fill->stopCount - 1].colour;
  BOOL ok = TRUE;
  switch (fill->blend) {
    case CLR_BLEND_DIRECT:
      ok = ClrFountainDirectSteps(paletteRelative, first, last, n, fill->midFlag, fill->midPoint, values);
      break;
    case CLR_BLEND_HUE_1:
    case CLR_BLEND_HUE_2:
      ok = ClrFountainHueSteps(paletteRelative, first, last, n, fill->midFlag, fill->midPoint, fill->blend, values);
      break;
    case CLR_BLEND_CUSTOM:
      ok = ClrFountainCustomSteps(paletteRelative, fill, n, values);
      break;
    default:
      // The call still succeeds, and the block is handed over as it was allocated.
      break;  // other blends compute nothing
  }
  if (!ok) {
    HmFree(handle);
    return FALSE;
  }
  *out = handle;
  return TRUE;
}

BOOL ClrFountainColours(BOOL paletteRelative, const FountainFill* fill, int count, HmHandle* out) {
  *out = 0;
  HmHandle steps = 0;
  if (!ClrFountainSteps(paletteRelative, fill, count, &steps)) return FALSE;
  // The count comes from the block itself, so it includes a step count set in the fill.
  int n = (int)(HmGetSize(steps) / sizeof(COLORREF));
  const COLORREF* values = (const COLORREF*)HmLock(steps, 2);
  HmHandle handle = AllocItems(n, sizeof(ColourRecord));
  ColourRecord* records = handle ? (ColourRecord*)HmLock(handle, 2) : nullptr;
  if (!values || !records) {
    HmFree(steps);
    if (handle) HmFree(handle);
    return FALSE;
  }
  // Records come out in the first stop's model, but a grey start defers to the last stop so that
  // its colour is not lost: grey to CMYK gives CMYK. Spot inks become RGB, since in-between
  // colours are not tints of one ink.
  int target = fill->stops[0].colour.model;
  if (target == CLR_MODEL_GREY) target = fill->stops[fill->stopCount - 1].colour.model;
  if (target == CLR_MODEL_SPOT) target = CLR_MODEL_RGB;
  for (int i = 0; i < n; ++i) {
    ColourRecord rgb = ClrMakeRgb(Channel(values[i], 0), Channel(values[i], 1), Channel(values[i], 2));
    records[i] = rgb;
    ClrConvertForTarget(nullptr, &records[i], target, &rgb);
  }
  // Released only now, because the loop reads the values from it.
  HmFree(steps);
  *out = handle;
  return TRUE;
}

BOOL ClrFountainCmykColours(int, const FountainFill* fill, int count, HmHandle* out) {
  *out = 0;
  int n = StepCount(fill, count);
  if (n <= 0 || fill->stopCount < 1 || !fill->stops) return FALSE;
  HmHandle handle = AllocItems(n, sizeof(ColourRecord));
  ColourRecord* records = handle ? (ColourRecord*)HmLock(handle, 2) : nullptr;
  if (!records) return FALSE;
  // Stands in for a stop that cannot be converted, so such an end is blank paper.
  ColourRecord white = ClrMakeCmyk(CLR_MODEL_CMYK, 0, 0, 0, 0);
  ColourRecord s = Converted(CLR_MODEL_CMYK, &fill->stops[0].colour, white);
  ColourRecord e = Converted(CLR_MODEL_CMYK, &fill->stops[fill->stopCount - 1].colour, white);
  records[0] = s;
  if (n >= 2) records[n - 1] = e;
  for (int k = 1; k + 1 < n; ++k) {
    int v[4];
    // Steps are even; the fill's blend kind and mid-point are not consulted. From 0 to 100 in 5
    // steps, step 1 gets 100 * 1 / 4 = 25.
    for (int i = 0; i < 4; ++i) v[i] = std::max(0, (int)(s.c[i] + (int64_t)(e.c[i] - s.c[i]) * k / (n - 1)));
    records[k] = ClrMakeCmyk(CLR_MODEL_CMYK, v[0], v[1], v[2], v[3]);
  }
  *out = handle;
  return TRUE;
}

void ClrFountainBlend(ColourRecord* result, const ColourRecord* end, const ColourRecord* start, int step, int steps,
                      int hueMode) {
  // The fraction in 65536ths: step 1 of 4 is 16384. With zero steps the result is the start
  // colour.
  const int64_t t = steps != 0 ? (int64_t)step * 65536 / steps : 0, u = 65536 - t;
  // Adding 32768 rounds to nearest: a quarter of the way from 10 to 20 is 12.5 and gives 13.
  auto mix = [&](int64_t a, int64_t b) { return (int)((a * u + b * t + 32768) >> 16); };
  // Copied first, so the result may be the same record as either input.
  const ColourRecord s = *start, e = *end;
  int endModel = e.model == CLR_MODEL_SPOT ? (int)CLR_MODEL_RGB : (int)e.model;
  // Two tints of the same ink stay in that ink and only the tint is mixed. The casts keep tints
  // above 32767 from turning negative.
  if (s.model == CLR_MODEL_SPOT && e.model == CLR_MODEL_SPOT && ClrGetShort(&s, 0) == ClrGetShort(&e, 0)) {
    *result = ClrMakeSpot(ClrGetShort(&s, 0),
                          std::clamp(mix((uint16_t)ClrGetShort(&s, 2), (uint16_t)ClrGetShort(&e, 2)), 0, 0xFFFF));
    return;
  }
  if (hueMode) {
    ColourRecord a = Converted(CLR_MODEL_HSB, &s, Hsb(0, 0, 0)), b = Converted(CLR_MODEL_HSB, &e, Hsb(0, 0, 0));
    // Mode 1 raises the end hue where needed so the hue climbs from start to end; mode 2 raises
    // the start hue so it falls. Equal hues are set 359 degrees apart.
    int hs = ClrGetShort(&a, 0), he = ClrGetShort(&b, 0);
    if (hs == he)
      (hueMode == 2 ? hs : he) += 359;
    else if (hueMode == 1 && he < hs)
      he += 360;
    else if (hueMode == 2 && hs < he)
      hs += 360;
    int h = mix(hs, he);
    if (h >= 360) h -= 360;
    ColourRecord hsb = Hsb(h, mix(a.c[2], b.c[2]), mix(a.c[3], b.c[3]));
    // The RGB form is the fallback in case the end colour's model cannot be produced.
    ColourRecord rgb = Converted(CLR_MODEL_RGB, &hsb, hsb);
    *result = Converted(endModel, &hsb, rgb);
    return;
  }
  // Mixing the four inks directly keeps each ink's share, which a detour through RGB would lose.
  if (s.model == CLR_MODEL_CMYK && e.model == CLR_MODEL_CMYK) {
    *result = ClrMakeCmyk(CLR_MODEL_CMYK, mix(s.c[0], e.c[0]), mix(s.c[1], e.c[1]), mix(s.c[2], e.c[2]),
                          mix(s.c[3], e.c[3]));
    return;
  }
  ColourRecord black = ClrMakeRgb(0, 0, 0);
  ColourRecord a = Converted(CLR_MODEL_RGB, &s, black), b = Converted(CLR_MODEL_RGB, &e, black);
  // Red is the third byte of a record, and ClrMakeRgb takes red first.
  ColourRecord rgb = ClrMakeRgb(mix(a.c[2], b.c[2]), mix(a.c[1], b.c[1]), mix(a.c[0], b.c[0]));
  *result = Converted(endModel, &rgb, rgb);
}

// ---------------------------------------------------------------------------
// Drawing

void ClrDrawColourWheel(PaletteContext* context, HDC dc, const RECT* rect) {
  // Saved before the palette is selected, so RestoreDC puts the earlier palette back on each way
  // out.
  int saved = SaveDC(dc);
  PalSelect(context, dc);
  // The rectangle includes its right and bottom edges: 0 to 99 is 100 pixels.
  const int w = rect->right - rect->left + 1, h = rect->bottom - rect->top + 1;
  void* picture = w > 0 && h > 0 ? ClrRasterCreateBitmap(1, w, h, 0, 0) : nullptr;
  void* mask = picture ? ClrRasterCreateBitmap(5, w, h, 0, 0) : nullptr;
  ClrRasterBitmapInfo pi{}, mi{};
  // The real sizes are checked because the loops below write w by h pixels directly into the bits.
  if (!picture || !mask || !ClrRasterDescribeBitmap(picture, &pi) || !ClrRasterDescribeBitmap(mask, &mi) ||
      pi.width < w || pi.height < h || mi.width < w || mi.height < h) {
    ClrRasterFreeBitmap(picture);
    ClrRasterFreeBitmap(mask);
    RestoreDC(dc, saved);
    return;
  }
  // The area around the wheel takes the button face colour, so it blends into a dialog.
  COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (int y = 0; y < h; ++y) {
    BYTE* row = pi.bits + (size_t)y * pi.stride;
    for (int x = 0; x < w; ++x) {
      row[3 * x] = (BYTE)(face >> 16);
      row[3 * x + 1] = (BYTE)(face >> 8);
      row[3 * x + 2] = (BYTE)face;
    }
    std::memset(mi.bits + (size_t)y * mi.stride, 0, (size_t)w);
  }
  const int r = std::min(w / 2, h / 2), cx = w / 2, cy = h / 2;
  // One spoke from the centre (grey of the hue) to an edge point (the full
  // hue); rows are bottom-up, so y grows upward as the angle does.
  auto spoke = [&](int dx, int dy) {
    double angle = std::atan2((double)dy, (double)dx) * 180.0 / M_PI;
    // atan2 gives -180 to 180; hues run from 0 to 360.
    if (angle < 0) angle += 360;
    ColourRecord hls{CLR_MODEL_HLS, PAL_TYPE_CUSTOM, 0, {0, 0, 127, 255}};
    ClrSetShort(&hls, 0, (int)angle);
    ColourRecord edge = Converted(CLR_MODEL_RGB, &hls, ClrMakeRgb(0, 0, 0));
    // With saturation 0 the same record gives the grey at the centre.
    hls.c[3] = 0;
    ColourRecord centre = Converted(CLR_MODEL_RGB, &hls, ClrMakeRgb(0, 0, 0));
    // Stepping along the longer axis leaves no gaps in the spoke. A radius of 0 gives zero steps
    // and one centre pixel, hence the tests before each division.
    int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i <= steps; ++i) {
      int x = cx + (steps ? dx * i / steps : 0), y = cy + (steps ? dy * i / steps : 0);
      // An edge point can fall just outside: at width 100 the centre and the radius are both 50,
      // so x reaches 100.
      if (x < 0 || y < 0 || x >= w || y >= h) continue;
      BYTE* p = pi.bits + (size_t)y * pi.stride + 3 * x;
      for (int ch = 0; ch < 3; ++ch)
        p[ch] = (BYTE)(centre.c[ch] + (steps ? (edge.c[ch] - centre.c[ch]) * i / steps : 0));
      mi.bits[(size_t)y * mi.stride + x] = 255;
    }
  };
  // An integer circle walk over one eighth of the rim, mirrored into eight spokes per turn. For r
  // = 3 it visits (0,3), (1,3) and (2,2).
  int x = 0, y = r, d = 3 - 2 * r;
  while (x <= y) {
    const int pts[8][2] = {{x, y}, {y, x}, {-x, y}, {-y, x}, {x, -y}, {y, -x}, {-x, -y}, {-y, -x}};
    for (const auto& p : pts) spoke(p[0], p[1]);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
  // The picture is drawn into a memory bitmap and copied in one go, so the wheel does not build up
  // visibly on screen.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, w, h) : nullptr;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT destination{0, 0, w - 1, h - 1};
    if (ClrRasterDrawBitmapToDC(context ? context->displayRecord : nullptr, memory, picture, &destination, nullptr))
      BitBlt(dc, rect->left, rect->top, w, h, memory, 0, 0, SRCCOPY);
    // A bitmap must be deselected before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  if (memory) DeleteDC(memory);
  ClrRasterFreeBitmap(picture);
  ClrRasterFreeBitmap(mask);
  RestoreDC(dc, saved);
}

void ClrDrawBlendPath(HDC dc, const RECT* rect, const ColourRecord* end, const ColourRecord* start, int hueMode) {
  ColourRecord s = *start, e = *end;
  // Spot colours become CMYK first, so the blend mixes inks and does not take its single-ink path.
  if (s.model == CLR_MODEL_SPOT) ClrConvert(&s, CLR_MODEL_CMYK, &s);
  if (e.model == CLR_MODEL_SPOT) ClrConvert(&e, CLR_MODEL_CMYK, &e);
  // A direct blend is drawn as one straight line between its ends; a hue blend needs 32 segments
  // to follow the curve.
  const int n = hueMode ? 32 : 1;
  const int cx = (rect->left + rect->right) / 2, cy = (rect->top + rect->bottom) / 2;
  const int radius = std::min(std::abs(rect->right - rect->left), std::abs(rect->bottom - rect->top)) / 2;
  std::vector<POINT> points(n + 1);
  for (int j = 0; j <= n; ++j) {
    ColourRecord c;
    ClrFountainBlend(&c, &e, &s, j, n, hueMode);
    ColourRecord hsb = Converted(CLR_MODEL_HSB, &c, Hsb(0, 0, 0));
    // Negated because y grows downward on the device: hue 90 lands above the centre.
    double angle = -ClrGetShort(&hsb, 0) * M_PI / 180.0;
    // Saturation sets the distance, with 255 at the rim. Brightness does not show.
    double distance = (double)hsb.c[2] * radius / 255;
    points[j].x = cx + (LONG)std::lround(distance * std::cos(angle));
    points[j].y = cy + (LONG)std::lround(distance * std::sin(angle));
  }
  if (hueMode) {
    for (int pass = 0; pass < 2; ++pass) {
      // Each pass averages from a copy, so a point already moved does not affect its neighbour.
      std::vector<POINT> before = points;
      // The limits fit n = 32: points 0, 31 and 32 stay where they are.
      for (int j = 1; j <= 30; ++j) {
        points[j].x = (before[j - 1].x + before[j + 1].x) / 2;
        points[j].y = (before[j - 1].y + before[j + 1].y) / 2;
      }
    }
  }
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points.data(), (int)points.size());
  // The old pen goes back first, since a selected pen must not be deleted.
  SelectObject(dc, old);
  DeleteObject(pen);
}
