// Pixel painting with the binary raster operations.
#include "platform/gdi/raster.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace gdi {

uint32_t Rop2(int rop, uint32_t p, uint32_t d) {
  switch (rop) {
    case R2_COPYPEN: return p;
    case R2_XORPEN: return p ^ d;
    case R2_NOT: return ~d;
    case R2_NOP: return d;
  }
  uint32_t code = static_cast<uint32_t>(rop - 1), r = 0;
  if (code & 1) r |= ~p & ~d;
  if (code & 2) r |= ~p & d;
  if (code & 4) r |= p & ~d;
  if (code & 8) r |= p & d;
  return r;
}

const uint8_t* HatchBits(int hatch) {
  static const uint8_t kHatches[6][8] = {
      {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
      {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
      {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal: down to the right
      {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal: up to the right
      {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
      {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
  };
  if (hatch < 0 || hatch > 5) hatch = 0;
  return kHatches[hatch];
}

Paint SolidPaint(DC* dc, COLORREF color, int rop2) {
  Paint p;
  p.none = false;
  p.value = DeviceValue(dc, color);
  p.rop2 = rop2;
  return p;
}

Paint BrushPaint(DC* dc, HBRUSH h, int rop2, bool transparentGaps) {
  Paint p;
  p.rop2 = rop2;
  Brush* b = As<Brush>(h, OBJ_BRUSH);
  if (!b || !dc->target) return p;
  p.orgX = dc->st.brushOrg.x;
  p.orgY = dc->st.brushOrg.y;
  switch (b->log.lbStyle) {
    case BS_NULL: return p;
    case BS_SOLID:
      return SolidPaint(dc, b->dcBrush ? dc->st.dcBrushColor : b->log.lbColor, rop2);
    case BS_HATCHED: {
      p.none = false;
      const uint8_t* bits = HatchBits(static_cast<int>(b->log.lbHatch));
      uint32_t fore = DeviceValue(dc, b->log.lbColor), back = DeviceValue(dc, dc->st.bkColor);
      p.pw = p.ph = 8;
      p.pattern.resize(64);
      if (transparentGaps) p.skip.resize(64);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
          bool on = (bits[y] >> (7 - x)) & 1;
          p.pattern[y * 8 + x] = on ? fore : back;
          if (transparentGaps) p.skip[y * 8 + x] = !on;
        }
      return p;
    }
    default: {
      if (!b->pattern) return p;
      const PixelBuffer& src = b->pattern->px;
      p.none = false;
      p.pw = src.width;
      p.ph = src.height;
      p.pattern.resize(static_cast<size_t>(p.pw) * p.ph);
      uint32_t fore = DeviceValue(dc, dc->st.textColor), back = DeviceValue(dc, dc->st.bkColor);
      Converter convert(src, *dc->target);
      for (int y = 0; y < p.ph; ++y)
        for (int x = 0; x < p.pw; ++x) {
          uint32_t v = src.Get(x, y);
          p.pattern[static_cast<size_t>(y) * p.pw + x] =
              b->patternMono && !dc->target->monoDevice ? (v ? back : fore) : convert(v);
        }
      return p;
    }
  }
}

Paint FillPaint(DC* dc) { return BrushPaint(dc, dc->st.brush, dc->st.rop2, dc->st.bkMode == TRANSPARENT); }

Paint PenPaint(DC* dc) {
  Paint p;
  p.rop2 = dc->st.rop2;
  Pen* pen = PenOf(dc->st.pen);
  if (!pen || pen->Dash() == PS_NULL || !dc->target) return p;
  COLORREF color = (pen->style & 0x80000000u) ? dc->st.dcPenColor : pen->color;
  return SolidPaint(dc, color, dc->st.rop2);
}

namespace {

// Writes n pixels of the 24-bit value b0 b1 b2 from p.
inline void Fill24(uint8_t* p, int n, uint8_t b0, uint8_t b1, uint8_t b2) {
  if (b0 == b1 && b1 == b2 && n >= 8) {
    const size_t bytes = static_cast<size_t>(n) * 3;
    if (bytes > 128) {
      std::memset(p, b0, bytes);
      return;
    }
    // A short run (a stroke piece's row) in eight-byte stores, the last one
    // ending at the run's end: no call.
    const uint64_t v = 0x0101010101010101ull * b0;
    for (size_t i = 0; i + 8 < bytes; i += 8) std::memcpy(p + i, &v, 8);
    std::memcpy(p + bytes - 8, &v, 8);
    return;
  }
  // Four pixels (12 bytes) at a time, then one pixel at a time as four
  // bytes, the fourth of which the next pixel writes over; the last pixel
  // writes its three alone, not to touch the byte after the run.
  if (n >= 8) {
    uint8_t four[12];
    for (int i = 0; i < 12; i += 3) four[i] = b0, four[i + 1] = b1, four[i + 2] = b2;
    for (; n >= 4; n -= 4, p += 12) std::memcpy(p, four, 12);
  }
  const uint8_t one[4] = {b0, b1, b2, b0};
  for (; n > 1; --n, p += 3) std::memcpy(p, one, 4);
  if (n == 1) {
    p[0] = b0;
    p[1] = b1;
    p[2] = b2;
  }
}

}  // namespace

void PaintRun(DC* dc, int y, int x0, int x1, const Paint& paint) {
  PixelBuffer* t = dc->target;
  int ty = y + dc->originY;
  int tx0 = x0 + dc->originX, tx1 = x1 + dc->originX;
  if (ty < 0 || ty >= t->height) return;
  tx0 = std::max(tx0, 0);
  tx1 = std::min(tx1, t->width);
  if (tx0 >= tx1) return;
  uint32_t mask = t->ValueMask();
  if (!paint.Patterned() && paint.rop2 == R2_COPYPEN && t->bpp == 32) {
    uint32_t* row = reinterpret_cast<uint32_t*>(t->Row(ty));
    std::fill(row + tx0, row + tx1, paint.value);
    return;
  }
  if (!paint.Patterned() && paint.rop2 == R2_COPYPEN && t->bpp == 24) {
    const uint32_t v = paint.value & mask;
    Fill24(t->Row(ty) + static_cast<ptrdiff_t>(tx0) * 3, tx1 - tx0, static_cast<uint8_t>(v),
           static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16));
    return;
  }
  if (!paint.Patterned() && paint.rop2 == R2_COPYPEN && t->bpp == 8) {
    std::memset(t->Row(ty) + tx0, static_cast<int>(paint.value & mask), static_cast<size_t>(tx1 - tx0));
    return;
  }
  for (int tx = tx0; tx < tx1; ++tx) {
    uint32_t v;
    if (!paint.At(tx - dc->originX, y, &v)) continue;
    uint32_t d = paint.rop2 == R2_COPYPEN ? 0 : t->Get(tx, ty);
    t->Put(tx, ty, Rop2(paint.rop2, v, d) & mask);
  }
}

void FillRegion(DC* dc, const Region& coverage, const Paint& paint) {
  if (paint.none || !dc->target || coverage.Empty()) return;
  Region clipped = Region::Combine(coverage, dc->Clip(), RGN_AND);
  for (const Band& b : clipped.Bands())
    for (int y = b.top; y < b.bottom; ++y)
      for (size_t k = 0; k < b.xs.size(); k += 2) PaintRun(dc, y, b.xs[k], b.xs[k + 1], paint);
}

namespace {

// Whether the spans come by row, then by x, each non-empty span starting at
// or after the end of the one before it on its row: as a polygon's scan
// conversion gives them.
bool SortedAndDisjoint(const std::vector<Span>& spans) {
  int y = INT_MIN, end = INT_MIN;
  for (const Span& s : spans) {
    if (s.x0 >= s.x1) continue;
    if (s.y < y || (s.y == y && s.x0 < end)) return false;
    y = s.y;
    end = s.x1;
  }
  return true;
}

// Paints the runs of one row after another, rows ascending, each run cut to
// the clip's bands: the same pixels as the region they make, without
// building it.  A solid copy into a 24-bit picture writes each row's runs
// straight into it; everything else goes run by run through PaintRun.
class ClippedRows : public SpanRows {
 public:
  ClippedRows(DC* dc, const Paint& paint) : dc_(dc), paint_(paint), bands_(dc->Clip().Bands()) {
    const PixelBuffer* t = dc->target;
    if (!paint.Patterned() && paint.rop2 == R2_COPYPEN && t->bpp == 24) {
      const uint32_t v = paint.value & t->ValueMask();
      direct24_ = true;
      b0_ = static_cast<uint8_t>(v);
      b1_ = static_cast<uint8_t>(v >> 8);
      b2_ = static_cast<uint8_t>(v >> 16);
    }
  }
  // False once the rows have passed the clip's last band.
  bool More() const { return band_ < bands_.size(); }
  // For another shape, whose rows start again from the top.
  void Restart() { band_ = 0; }
  void Row(int y, const int* xs, size_t count) override { PaintRows(y, 1, xs, count); }
  void Runs(int y, int count, const int* xs) override { PaintRows(y, count, xs, 2); }

 private:
  // Rows y, y + 1, ... (rowCount of them), each of perRow run ends from xs.
  void PaintRows(int y, int rowCount, const int* xs, size_t perRow) {
    // (In locals: the pixel writes could alias the members otherwise.)
    const Band* bands = bands_.data();
    const size_t bandCount = bands_.size();
    size_t band = band_;
    const PixelBuffer* t = dc_->target;
    uint8_t* const scan0 = t->scan0;
    const ptrdiff_t pitch = t->pitch;
    const int ox = dc_->originX, oy = dc_->originY, width = t->width, height = t->height;
    const bool direct = direct24_;
    const uint8_t b0 = b0_, b1 = b1_, b2 = b2_;
    for (int r = 0; r < rowCount; ++r, xs += perRow) {
      const int row = y + r;
      while (band < bandCount && bands[band].bottom <= row) ++band;
      if (band == bandCount) break;
      if (bands[band].top > row) continue;
      const int* clip = bands[band].xs.data();
      const size_t clipCount = bands[band].xs.size();
      uint8_t* line = nullptr;
      if (direct) {
        const int ty = row + oy;
        if (ty < 0 || ty >= height) continue;
        line = scan0 + pitch * ty;
      }
      size_t k = 0;
      for (size_t i = 0; i < perRow; i += 2) {
        const int s0 = xs[i], s1 = xs[i + 1];
        while (k < clipCount && clip[k + 1] <= s0) k += 2;
        for (size_t m = k; m < clipCount && clip[m] < s1; m += 2) {
          const int x0 = std::max(s0, clip[m]), x1 = std::min(s1, clip[m + 1]);
          if (x0 >= x1) continue;
          if (!line) {
            PaintRun(dc_, row, x0, x1, paint_);
            continue;
          }
          const int tx0 = std::max(x0 + ox, 0), tx1 = std::min(x1 + ox, width);
          if (tx0 < tx1) Fill24(line + static_cast<ptrdiff_t>(tx0) * 3, tx1 - tx0, b0, b1, b2);
        }
      }
    }
    band_ = band;
  }

  DC* dc_;
  const Paint& paint_;
  const std::vector<Band>& bands_;
  size_t band_ = 0;
  bool direct24_ = false;
  uint8_t b0_ = 0, b1_ = 0, b2_ = 0;
};

// Sorted, disjoint spans, row by row.
void PaintSortedSpans(DC* dc, const std::vector<Span>& spans, const Paint& paint) {
  ClippedRows rows(dc, paint);
  std::vector<int> xs;
  for (size_t i = 0; i < spans.size() && rows.More();) {
    const int y = spans[i].y;
    xs.clear();
    for (; i < spans.size() && spans[i].y == y; ++i)
      if (spans[i].x0 < spans[i].x1) xs.insert(xs.end(), {spans[i].x0, spans[i].x1});
    if (!xs.empty()) rows.Row(y, xs.data(), xs.size());
  }
}

}  // namespace

void FillSpans(DC* dc, std::vector<Span>&& spans, const Paint& paint) {
  if (paint.none || !dc->target || spans.empty()) return;
  if (SortedAndDisjoint(spans)) {
    PaintSortedSpans(dc, spans, paint);
    return;
  }
  FillRegion(dc, Region::FromSpans(std::move(spans)), paint);
}

class PolygonPainter::Rows : public ClippedRows {
 public:
  using ClippedRows::ClippedRows;
};

PolygonPainter::PolygonPainter(DC* dc, const Paint& paint) : dc_(dc), paint_(paint) {
  if (!paint.none && dc->target) rows_ = std::make_unique<Rows>(dc, paint);
}
PolygonPainter::~PolygonPainter() = default;

void PolygonPainter::Fill(const std::vector<Contour>& contours, int fillMode, RowLimit rows) {
  if (!rows_) return;
  rows_->Restart();
  PolygonRows(contours, fillMode, rows, *rows_);
}

void FillPolygon(DC* dc, const std::vector<Contour>& contours, int fillMode, RowLimit rows, const Paint& paint) {
  PolygonPainter(dc, paint).Fill(contours, fillMode, rows);
}

void FillDeviceRect(DC* dc, const RECT& r, const Paint& paint) {
  FillRegion(dc, Region::FromRect(r), paint);
}

void Plotter::Plot(int x, int y) {
  if (!band_ || y < band_->top || y >= band_->bottom) {
    band_ = clip_.BandAt(y);
    if (!band_) return;
  }
  const std::vector<int>& xs = band_->xs;
  auto it = std::upper_bound(xs.begin(), xs.end(), x);
  if (((it - xs.begin()) & 1) == 0) return;
  uint32_t v;
  if (!paint_.At(x, y, &v)) return;
  PixelBuffer* t = dc_->target;
  int tx = x + dc_->originX, ty = y + dc_->originY;
  uint32_t d = paint_.rop2 == R2_COPYPEN ? 0 : t->Get(tx, ty);
  t->Put(tx, ty, Rop2(paint_.rop2, v, d) & t->ValueMask());
}

}  // namespace gdi
