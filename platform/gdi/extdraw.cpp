// Parallelogram blits, flood fills and text with tab stops.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/raster.h"
#include "platform/gdi/wingdifont.h"

using namespace gdi;

namespace {

// A source rectangle in buffer pixels; a negative size runs towards
// smaller coordinates from the given pixel's far edge.
struct SourceRect {
  int x, y, width, height;
};

// Maps the source rectangle onto the device parallelogram p[0] (its
// upper-left corner), p[1] (upper-right), p[2] (lower-left).  Each device
// pixel whose centre falls inside takes the source pixel under it; a mask
// bit of 0 leaves the pixel alone, and a mask smaller than the source
// repeats.
bool Parallelogram(DC* dc, const PointF p[3], const PixelBuffer& S, const SourceRect& r, const PixelBuffer* mask,
                   int maskX, int maskY) {
  PixelBuffer* T = dc->target;
  if (!T) return false;
  if (r.width == 0 || r.height == 0) return true;
  const double ax = p[1].x - p[0].x, ay = p[1].y - p[0].y;
  const double bx = p[2].x - p[0].x, by = p[2].y - p[0].y;
  const double det = ax * by - ay * bx;
  if (det == 0) return true;  // a flat parallelogram covers no pixel centre
  const double minX = std::min({p[0].x, p[1].x, p[2].x, p[1].x + bx});
  const double maxX = std::max({p[0].x, p[1].x, p[2].x, p[1].x + bx});
  const double minY = std::min({p[0].y, p[1].y, p[2].y, p[1].y + by});
  const double maxY = std::max({p[0].y, p[1].y, p[2].y, p[1].y + by});
  auto clampI = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
  Region area = Region::Combine(
      Region::FromRect(clampI(std::floor(minX)), clampI(std::floor(minY)), clampI(std::ceil(maxX)) + 1,
                       clampI(std::ceil(maxY)) + 1),
      dc->Clip(), RGN_AND);
  if (area.Empty()) return true;
  const int sw = std::abs(r.width), sh = std::abs(r.height);
  // The source's leftmost column and top row, and the step across it.
  const int sx0 = r.width < 0 ? r.x + r.width + 1 : r.x, sy0 = r.height < 0 ? r.y + r.height + 1 : r.y;
  const bool flipX = r.width < 0, flipY = r.height < 0;
  Converter convert(S, *T);
  const uint32_t fg = DeviceValue(dc, dc->st.textColor), bg = DeviceValue(dc, dc->st.bkColor);
  const uint32_t valueMask = T->ValueMask();
  for (const Band& b : area.Bands())
    for (int yy = b.top; yy < b.bottom; ++yy)
      for (size_t k = 0; k < b.xs.size(); k += 2)
        for (int xx = b.xs[k]; xx < b.xs[k + 1]; ++xx) {
          const double dx = xx + 0.5 - p[0].x, dy = yy + 0.5 - p[0].y;
          const double fu = (dx * by - dy * bx) / det, fv = (ax * dy - ay * dx) / det;
          if (fu < 0 || fu >= 1 || fv < 0 || fv >= 1) continue;
          int i = std::min(sw - 1, static_cast<int>(fu * sw)), j = std::min(sh - 1, static_cast<int>(fv * sh));
          if (mask) {
            int mi = (maskX + i) % mask->width, mj = (maskY + j) % mask->height;
            if (mi < 0) mi += mask->width;
            if (mj < 0) mj += mask->height;
            if (!mask->Get(mi, mj)) continue;
          }
          const int sx = sx0 + (flipX ? sw - 1 - i : i), sy = sy0 + (flipY ? sh - 1 - j : j);
          if (sx < 0 || sy < 0 || sx >= S.width || sy >= S.height) continue;
          const uint32_t v = S.Get(sx, sy);
          uint32_t out;
          if (S.monoDevice && !T->monoDevice)
            out = v ? bg : fg;
          else
            out = convert(v);
          T->Put(xx + dc->originX, yy + dc->originY, out & valueMask);
        }
  return true;
}

void DevicePoints(const DC* dc, const POINT* points, PointF out[3]) {
  for (int k = 0; k < 3; ++k) ToDeviceF(dc, points[k].x, points[k].y, &out[k].x, &out[k].y);
}

// The pixels of the 4-connected area around (x, y), inside the clip, whose
// values satisfy `inside`.
template <class Inside>
std::vector<Span> FloodSpans(DC* dc, int x, int y, Inside inside) {
  std::vector<Span> spans;
  const Region& clip = dc->Clip();
  const RECT box = clip.Box();
  const int w = box.right - box.left, h = box.bottom - box.top;
  if (w <= 0 || h <= 0) return spans;
  std::vector<uint8_t> seen(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  const PixelBuffer* T = dc->target;
  auto ok = [&](int px, int py) {
    if (px < box.left || py < box.top || px >= box.right || py >= box.bottom) return false;
    if (seen[static_cast<size_t>(py - box.top) * w + (px - box.left)]) return false;
    if (!clip.Contains(px, py)) return false;
    return inside(T->Get(px + dc->originX, py + dc->originY));
  };
  std::vector<POINT> stack{POINT{x, y}};
  while (!stack.empty()) {
    POINT s = stack.back();
    stack.pop_back();
    if (!ok(s.x, s.y)) continue;
    int x0 = s.x, x1 = s.x + 1;
    while (ok(x0 - 1, s.y)) --x0;
    while (ok(x1, s.y)) ++x1;
    uint8_t* row = &seen[static_cast<size_t>(s.y - box.top) * w];
    std::fill(row + (x0 - box.left), row + (x1 - box.left), 1);
    spans.push_back(Span{s.y, x0, x1});
    for (int ny : {s.y - 1, s.y + 1}) {
      bool open = false;
      for (int xx = x0; xx < x1; ++xx) {
        const bool in = ok(xx, ny);
        if (in && !open) stack.push_back(POINT{xx, ny});
        open = in;
      }
    }
  }
  return spans;
}

int DefaultTabWidth(HDC dc) {
  TEXTMETRICA tm{};
  if (!GetTextMetricsA(dc, &tm)) return 0;
  return std::max(1, static_cast<int>(tm.tmAveCharWidth) * 8);
}

// The x of the first tab stop right of `at`, all logical.  One stop is a
// spacing; several are positions from the origin, beyond the last of which
// tabs fall on multiples of the default spacing.
int NextTabStop(int at, int origin, int count, const INT* stops, int defaultWidth) {
  if (stops && count == 1 && stops[0] != 0) {
    const int step = std::abs(stops[0]);
    return origin + ((at - origin) / step + 1) * step;
  }
  if (stops && count > 1)
    for (int i = 0; i < count; ++i)
      if (origin + std::abs(stops[i]) > at) return origin + std::abs(stops[i]);
  if (defaultWidth <= 0) return at;
  const int from = at - origin;
  return origin + (from < 0 ? 0 : (from / defaultWidth + 1) * defaultWidth);
}

// Lays the tabbed text out from x = 0: each tab-free run's start, and the
// whole width; the height is the font's.
bool LayTabs(HDC dc, LPCSTR text, int count, int tabCount, const INT* stops, int origin, std::vector<int>* starts,
             std::vector<std::string>* runs, SIZE* size) {
  const int defaultWidth = DefaultTabWidth(dc);
  if (!defaultWidth) return false;
  SIZE line{};
  if (!GetTextExtentPoint32A(dc, "", 0, &line)) return false;
  int at = 0;
  int start = 0;
  for (int i = 0; i <= count; ++i) {
    if (i < count && text[i] != '\t') continue;
    SIZE run{};
    if (!GetTextExtentPoint32A(dc, text + start, i - start, &run)) return false;
    if (starts) starts->push_back(at);
    if (runs) runs->emplace_back(text + start, static_cast<size_t>(i - start));
    at += run.cx;
    if (i < count) at = NextTabStop(at, origin, tabCount, stops, defaultWidth);
    start = i + 1;
  }
  size->cx = at;
  size->cy = line.cy;
  return true;
}

LONG PackSize(const SIZE& s) {
  return static_cast<LONG>((static_cast<DWORD>(s.cy & 0xFFFF) << 16) | static_cast<DWORD>(s.cx & 0xFFFF));
}

}  // namespace

BOOL PlgBlt(HDC hdest, const POINT* points, HDC hsrc, int xSrc, int ySrc, int width, int height, HBITMAP hmask,
            int xMask, int yMask) {
  DC* dc = DCOf(hdest);
  DC* src = DCOf(hsrc);
  if (!dc || !points || !src || !src->target) return FALSE;
  // Only scaling, reflection and translation may map the source.
  if (!AxisAligned(src)) return FALSE;
  Bitmap* mask = nullptr;
  if (hmask) {
    mask = As<Bitmap>(hmask, OBJ_BITMAP);
    if (!mask || mask->px().bpp != 1 || mask->px().width <= 0 || mask->px().height <= 0) return FALSE;
  }
  const POINT a = ToDevice(src, xSrc, ySrc), b = ToDevice(src, xSrc + width, ySrc + height);
  SourceRect r{a.x + src->originX, a.y + src->originY, b.x - a.x, b.y - a.y};
  if (r.width < 0) r.x -= 1;
  if (r.height < 0) r.y -= 1;
  if (dc->meta) {
    // The recording keeps the source and mask as they are now.
    auto image = std::make_shared<Image>();
    const int left = r.width < 0 ? r.x + r.width + 1 : r.x, top = r.height < 0 ? r.y + r.height + 1 : r.y;
    image->CopyFrom(*src->target, left, top, std::abs(r.width), std::abs(r.height));
    image->px.monoDevice = src->target->monoDevice;
    std::shared_ptr<Image> maskCopy;
    if (mask) {
      maskCopy = std::make_shared<Image>();
      maskCopy->CopyFrom(mask->px(), 0, 0, mask->px().width, mask->px().height);
    }
    const POINT p[3] = {points[0], points[1], points[2]};
    const SourceRect local{r.width < 0 ? std::abs(r.width) - 1 : 0, r.height < 0 ? std::abs(r.height) - 1 : 0,
                           r.width, r.height};
    Record(dc, [=](HDC t) {
      DC* target = DCOf(t);
      if (!target) return FALSE;
      PointF d[3];
      DevicePoints(target, p, d);
      return static_cast<BOOL>(
          Parallelogram(target, d, image->px, local, maskCopy ? &maskCopy->px : nullptr, xMask, yMask));
    });
    return TRUE;
  }
  PointF d[3];
  DevicePoints(dc, points, d);
  return Parallelogram(dc, d, *src->target, r, mask ? &mask->px() : nullptr, xMask, yMask) ? TRUE : FALSE;
}

BOOL ExtFloodFill(HDC h, int x, int y, COLORREF color, UINT type) {
  DC* dc = DCOf(h);
  if (!dc || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return FALSE;
  if (Record(dc, [=](HDC t) { return ExtFloodFill(t, x, y, color, type); })) return TRUE;
  if (!dc->target) return FALSE;
  const POINT p = ToDevice(dc, x, y);
  if (!dc->Clip().Contains(p.x, p.y)) return FALSE;
  const uint32_t value = DeviceValue(dc, color);
  const uint32_t start = dc->target->Get(p.x + dc->originX, p.y + dc->originY);
  // Border: the area stops at pixels of the colour; surface: the area is
  // the pixels of the colour.
  if ((type == FLOODFILLBORDER) == (start == value)) return FALSE;
  std::vector<Span> spans =
      type == FLOODFILLBORDER ? FloodSpans(dc, p.x, p.y, [value](uint32_t v) { return v != value; })
                              : FloodSpans(dc, p.x, p.y, [value](uint32_t v) { return v == value; });
  FillSpans(dc, std::move(spans), FillPaint(dc));
  return TRUE;
}

BOOL FloodFill(HDC dc, int x, int y, COLORREF color) { return ExtFloodFill(dc, x, y, color, FLOODFILLBORDER); }

LONG TabbedTextOutA(HDC h, int x, int y, LPCSTR text, int count, int tabCount, const INT* tabStops, int tabOrigin) {
  DC* dc = DCOf(h);
  if (!dc || count < 0 || (count && !text)) return 0;
  std::vector<int> starts;
  std::vector<std::string> runs;
  SIZE size{};
  const UINT align = GetTextAlign(h);
  const bool updateCp = (align & TA_UPDATECP) != 0;
  POINT ref{x, y};
  if (updateCp) GetCurrentPositionEx(h, &ref);
  // Stops count from the tab origin; the layout runs from the start point.
  if (!LayTabs(h, text ? text : "", count, tabCount, tabStops, tabOrigin - ref.x, &starts, &runs, &size)) return 0;
  int left = ref.x;
  switch (align & (TA_CENTER | TA_RIGHT)) {
    case TA_CENTER: left = ref.x - size.cx / 2; break;
    case TA_RIGHT: left = ref.x - size.cx; break;
  }
  // The runs go out left-aligned at their own places.
  SetTextAlign(h, (align & ~(TA_CENTER | TA_RIGHT | TA_UPDATECP)) | TA_LEFT);
  BOOL ok = TRUE;
  for (size_t i = 0; i < runs.size() && ok; ++i)
    if (!runs[i].empty()) ok = TextOutA(h, left + starts[i], ref.y, runs[i].data(), static_cast<int>(runs[i].size()));
  SetTextAlign(h, align);
  if (!ok) return 0;
  if (updateCp && (align & (TA_CENTER | TA_RIGHT)) != TA_CENTER)
    MoveToEx(h, (align & TA_RIGHT) == TA_RIGHT ? ref.x - size.cx : ref.x + size.cx, ref.y, nullptr);
  return PackSize(size);
}

DWORD GetTabbedTextExtentA(HDC h, LPCSTR text, int count, int tabCount, const INT* tabStops) {
  if (!DCOf(h) || count < 0 || (count && !text)) return 0;
  SIZE size{};
  if (!LayTabs(h, text ? text : "", count, tabCount, tabStops, 0, nullptr, nullptr, &size)) return 0;
  return static_cast<DWORD>(PackSize(size));
}

BOOL SetTextJustification(HDC h, int extra, int breakCount) {
  DC* dc = DCOf(h);
  if (!dc || breakCount < 0) return FALSE;
  Record(dc, [=](HDC t) { return SetTextJustification(t, extra, breakCount); });
  dc->st.breakExtra = breakCount > 0 ? extra : 0;
  dc->st.breakCount = breakCount;
  return TRUE;
}
