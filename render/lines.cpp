// The line hook, direct lines and antialiased lines.
#include "render/lines.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/numeric.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/pens.h"
#include "mac/rects.h"
#include "mac/regions.h"
#include "platform/gdi/wingdi.h"

namespace {

constexpr float kGridSize = 480.0f;
constexpr float kGridStep = 0.0020833334f;  // 1 / 480
constexpr int kFractionBits = 20;

// The pixels of the current port when it is a 32-bit offscreen port.
struct Target {
  uint8_t* base;
  int32_t rowBytes;
  RECT port;
  uint8_t red, green, blue;

  void Put(int32_t h, int32_t v, uint8_t r, uint8_t g, uint8_t b) const {
    uint32_t word = (uint32_t)r << 16 | (uint32_t)g << 8 | b;
    std::memcpy(base + (int64_t)(v - port.top) * rowBytes + (int64_t)(h - port.left) * 4, &word, 4);
  }
  void Put(int32_t h, int32_t v) const { Put(h, v, red, green, blue); }
  // The colour weighted by w (0 to 255).
  void PutWeighted(int32_t h, int32_t v, int32_t w) const {
    Put(h, v, RndAAWeight(red, w), RndAAWeight(green, w), RndAAWeight(blue, w));
  }
};

bool CurrentTarget(Target* out) {
  GrafPort* port = TbCurrentPort();
  if (!port || !port->pixMap || !*port->pixMap) return false;
  const PixMap& pm = **port->pixMap;
  if (pm.pixelSize != 32 || !pm.baseAddr) return false;
  int32_t width = port->portRect.right - port->portRect.left;
  int32_t rowBytes = TbPixMapRowBytes(port->pixMap);
  if (width <= 0 || (int64_t)width * 4 > rowBytes) return false;
  out->base = reinterpret_cast<uint8_t*>(pm.baseAddr);
  out->rowBytes = rowBytes;
  out->port = port->portRect;
  out->red = (uint8_t)(port->foreColor.red >> 8);
  out->green = (uint8_t)(port->foreColor.green >> 8);
  out->blue = (uint8_t)(port->foreColor.blue >> 8);
  return true;
}

bool Inside(const RECT& area, int32_t h, int32_t v) {
  return h >= area.left && h < area.right && v >= area.top && v < area.bottom;
}

void PenLine(int32_t ha, int32_t va, int32_t hb, int32_t vb) {
  MoveTo(ha, va);
  LineTo(hb, vb);
}

// Horizontal, vertical and exactly diagonal lines, both ends drawn.
// Returns false for any other line.
bool SolidLine(const Target& t, int32_t ha, int32_t va, int32_t hb, int32_t vb) {
  int32_t dh = hb - ha, dv = vb - va;
  if (dv == 0) {
    int32_t from = ha < hb ? ha : hb, to = ha < hb ? hb : ha;
    for (int32_t h = from; h <= to; ++h) t.Put(h, va);
    return true;
  }
  if (dh != 0 && std::abs(dh) != dv) return false;
  int32_t step = dh > 0 ? 1 : dh < 0 ? -1 : 0;
  for (int32_t v = va, h = ha; v <= vb; ++v, h += step) t.Put(h, v);
  return true;
}

// Walks one half of an antialiased line: the major coordinate m steps by
// dm, the minor position (with kFractionBits of fraction) by slope.
void AAPair(const Target& t, bool flat, int32_t m, int64_t position) {
  int32_t minor = (int32_t)(position >> kFractionBits);
  int32_t w = (int32_t)((position & ((1 << kFractionBits) - 1)) >> (kFractionBits - 8));
  if (flat) {
    t.PutWeighted(m, minor, 255 - w);
    t.PutWeighted(m, minor + 1, w);
  } else {
    t.PutWeighted(minor, m, 255 - w);
    t.PutWeighted(minor + 1, m, w);
  }
}

int16_t Clamp16(float value) {
  if (!(value > -32768.0f)) return -32768;  // also NaN
  if (value > 32767.0f) return 32767;
  return (int16_t)value;
}

}  // namespace

void RndInitLineHooks() {
  gEngLineHookSource.drawLine = EngDrawLineHook;
  gEngLineHookSource.floatToGrid = EngFloatToGridPoint;
  gEngLineHookSource.gridToFloat = EngGridPointToFloat;
}

void EngDrawLineHook(int32_t a, int32_t b) {
  if (TbDrawingInto32BitOffscreen())
    RndDrawAALine(TbPointH(a), TbPointV(a), TbPointH(b), TbPointV(b));
  else
    PenLine(TbPointH(a), TbPointV(a), TbPointH(b), TbPointV(b));
}

int32_t EngFloatToGridPoint(float x, float y) {
  return TbPackPoint(Clamp16(x * kGridSize), Clamp16(kGridSize - y * kGridSize));
}

void EngGridPointToFloat(int32_t point, float* x, float* y) {
  if (x) *x = (float)TbPointH(point) * kGridStep;
  if (y) *y = (float)(480 - TbPointV(point)) * kGridStep;
}

void RndDrawAALine(int16_t ha, int16_t va, int16_t hb, int16_t vb) { RndDrawAALineCore(ha, va, hb, vb); }

namespace {

// The part of the current port the direct lines write: the clip's bounds
// within the port, and the clip itself where it is not a rectangle.
struct ClipMask {
  RECT area;
  Region shape = nullptr;
  bool Takes(int32_t h, int32_t v) const {
    if (!Inside(area, h, v)) return false;
    return !shape || PtInRgn(POINT{h, v}, shape);
  }
};

ClipMask CurrentClip(const Target& t) {
  ClipMask m{t.port};
  GrafPort* port = TbCurrentPort();
  if (port && port->clipRgn && *port->clipRgn) {
    const RECT& clip = (*port->clipRgn)->bounds;
    if (clip.left > m.area.left) m.area.left = clip.left;
    if (clip.top > m.area.top) m.area.top = clip.top;
    if (clip.right < m.area.right) m.area.right = clip.right;
    if (clip.bottom < m.area.bottom) m.area.bottom = clip.bottom;
    RECT box{};
    HRGN native = (*port->clipRgn)->rgn;
    if (native && GetRgnBox(native, &box) == COMPLEXREGION) m.shape = port->clipRgn;
  }
  return m;
}

}  // namespace

// Which pixels a line gets depends on its ends and the port alone, never on
// the clip: the clip only masks them.  A view redrawn in part (its clip the
// out-of-date part) so gets the pixels of the same lines drawn whole, with
// no pixel left over from the picture before.
void RndDrawAALineCore(int32_t ha, int32_t va, int32_t hb, int32_t vb) {
  Target t;
  if (!CurrentTarget(&t)) {
    PenLine(ha, va, hb, vb);
    return;
  }
  RECT area = t.port;
  InsetRect(&area, 1, 1);
  if (!Inside(area, ha, va) || !Inside(area, hb, vb)) {
    PenLine(ha, va, hb, vb);
    return;
  }
  const ClipMask clip = CurrentClip(t);
  if (clip.area.left >= clip.area.right || clip.area.top >= clip.area.bottom) return;
  auto put = [&](int32_t h, int32_t v) {
    if (clip.Takes(h, v)) t.Put(h, v);
  };
  // The line runs downwards, so both directions give the same pixels.
  if (va > vb) {
    std::swap(ha, hb);
    std::swap(va, vb);
  }
  int32_t dh = hb - ha, dv = vb - va;
  if (dv == 0) {
    const int32_t from = ha < hb ? ha : hb, to = ha < hb ? hb : ha;
    for (int32_t h = from; h <= to; ++h) put(h, va);
    return;
  }
  int32_t step = dh > 0 ? 1 : -1, adh = std::abs(dh);
  if (dh == 0 || adh == dv) {
    step = dh == 0 ? 0 : step;
    for (int32_t v = va, h = ha; v <= vb; ++v, h += step) put(h, v);
    return;
  }
  if (adh > dv) {
    // Flat octants: along the row, a row down when the error term allows.
    int32_t error = adh / 2;
    for (int32_t h = ha, v = va;; h += step) {
      put(h, v);
      if (h == hb) break;
      error -= dv;
      if (error < 0) {
        ++v;
        error += adh;
      }
    }
  } else {
    // Steep octants: a row per step, a column across when it allows.
    int32_t error = dv / 2;
    for (int32_t v = va, h = ha; v <= vb; ++v) {
      put(h, v);
      error -= adh;
      if (error < 0) {
        h += step;
        error += dv;
      }
    }
  }
}

void RndDrawAALine2(int32_t ha, int32_t va, int32_t hb, int32_t vb) {
  Target t;
  if (!CurrentTarget(&t)) {
    PenLine(ha, va, hb, vb);
    return;
  }
  // Every pixel written lies between the ends' rows and columns, the
  // neighbour one further right or down at most up to the far end; so ends
  // inside the port less its last column and row keep every write inside.
  RECT area = t.port;
  --area.right;
  --area.bottom;
  if (!Inside(area, ha, va) || !Inside(area, hb, vb)) {
    PenLine(ha, va, hb, vb);
    return;
  }
  t.Put(ha, va);
  t.Put(hb, vb);
  if (va > vb) {
    std::swap(ha, hb);
    std::swap(va, vb);
  }
  if (SolidLine(t, ha, va, hb, vb)) return;

  int32_t dh = hb - ha, dv = vb - va;
  bool flat = std::abs(dh) > dv;
  // Major coordinate from a to b increasing; the minor one follows.
  int32_t ma = flat ? ha : va, mb = flat ? hb : vb;
  int32_t na = flat ? va : ha, nb = flat ? vb : hb;
  if (ma > mb) {
    std::swap(ma, mb);
    std::swap(na, nb);
  }
  double slope = (double)(nb - na) / (double)(mb - ma);
  int64_t fixed = std::llround(slope * (double)(1 << kFractionBits));
  int64_t fromA = (int64_t)na * (1 << kFractionBits);
  int64_t fromB = (int64_t)nb * (1 << kFractionBits);
  for (int32_t i = 1; ma + i <= mb - i; ++i) {
    fromA += fixed;
    AAPair(t, flat, ma + i, fromA);
    if (ma + i != mb - i) {
      fromB -= fixed;
      AAPair(t, flat, mb - i, fromB);
    }
  }
}

uint8_t RndAAWeight(uint8_t value, int32_t weight) {
  float share = (float)weight / 255.0f;
  if (share < 0.25f) share = 0.25f;
  if (share > 1.0f) share = 1.0f;
  return (uint8_t)((float)value * share);
}
