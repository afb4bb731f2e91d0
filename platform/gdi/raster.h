// Putting pixels: what a pen or brush paints into each covered pixel, the
// binary raster operation, and filling clipped coverage.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/scan.h"

namespace gdi {

struct Paint {
  bool none = true;    // paints nothing (a null pen or brush)
  uint32_t value = 0;  // the pixel value of a solid paint
  // A patterned brush: pixel values, and the pixels a transparent hatch skips.
  std::vector<uint32_t> pattern;
  std::vector<uint8_t> skip;
  int pw = 0;
  int ph = 0;
  int orgX = 0;
  int orgY = 0;
  int rop2 = R2_COPYPEN;

  bool Patterned() const { return pw > 0; }
  // The value at device pixel (x, y); false where the pattern leaves it alone.
  bool At(int x, int y, uint32_t* v) const {
    if (!pw) {
      *v = value;
      return true;
    }
    int px = (x - orgX) % pw, py = (y - orgY) % ph;
    if (px < 0) px += pw;
    if (py < 0) py += ph;
    size_t i = static_cast<size_t>(py) * pw + px;
    if (!skip.empty() && skip[i]) return false;
    *v = pattern[i];
    return true;
  }
};

// The 16 binary raster operations on pixel values.
uint32_t Rop2(int rop, uint32_t pen, uint32_t dest);

Paint SolidPaint(DC* dc, COLORREF color, int rop2);
// A brush's paint; hatches leave their gaps alone when `transparentGaps`.
Paint BrushPaint(DC* dc, HBRUSH brush, int rop2, bool transparentGaps);
// The brush of the context as shapes fill with it (gaps of hatches follow the background mode).
Paint FillPaint(DC* dc);
// The colour of the context's pen.
Paint PenPaint(DC* dc);
// A hatch pattern: 8 rows of 8 bits, bit 7 leftmost.
const uint8_t* HatchBits(int hatch);

// The rows a drawing call on the context can touch, with a margin.
inline RowLimit RowsFor(DC* dc, int margin) {
  RECT box = dc->Clip().Box();
  RowLimit r;
  r.top = box.top - margin;
  r.bottom = box.bottom + margin;
  return r;
}

// Paints coverage given in device coordinates, clipped to the context.
void FillRegion(DC* dc, const Region& coverage, const Paint& paint);
void FillSpans(DC* dc, std::vector<Span>&& spans, const Paint& paint);
// Fills closed contours by the rule, as FillSpans of their PolygonSpans
// would, without gathering the spans first.
void FillPolygon(DC* dc, const std::vector<Contour>& contours, int fillMode, RowLimit rows, const Paint& paint);
// FillPolygon for many shapes in turn with one paint on one context: the
// clip's bands and the paint are looked up once, each shape is filled as if
// alone (where shapes overlap, the raster operation applies twice).
class PolygonPainter {
 public:
  PolygonPainter(DC* dc, const Paint& paint);
  ~PolygonPainter();
  void Fill(const std::vector<Contour>& contours, int fillMode, RowLimit rows);

 private:
  class Rows;
  DC* dc_;
  const Paint& paint_;
  std::unique_ptr<Rows> rows_;
};
void FillDeviceRect(DC* dc, const RECT& r, const Paint& paint);
// Paints one row run [x0, x1) of device pixels without clipping.
void PaintRun(DC* dc, int y, int x0, int x1, const Paint& paint);

// Paints single device pixels, clipped; used by line drawing.
class Plotter {
 public:
  Plotter(DC* dc, const Paint& paint) : dc_(dc), paint_(paint), clip_(dc->Clip()) {}
  void Plot(int x, int y);

 private:
  DC* dc_;
  const Paint& paint_;
  const Region& clip_;
  const Band* band_ = nullptr;
};

}  // namespace gdi
