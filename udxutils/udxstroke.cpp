// The outline stroker.
//
// Every subpath is first turned into a polyline (curves flattened) whose
// vertices remember whether a join is drawn there (corner nodes) and
// whether the subpath is closed.  Dashing splits the polylines into open
// pieces.  A thin pen sends each polyline as StrokePolyline calls of at
// most 4,000 points; a thick pen fills one quadrilateral per segment, the
// bevel wedges at every inner vertex, the miter or round piece at corners
// and the caps at open ends.  The pieces are filled as separate polygons,
// so overlapping pieces never cancel each other under the alternate fill.
#include "udxutils/udxstroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "suite/runtime/hmem.h"
#include "suite/runtime/xform.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxnodes.h"

namespace {

constexpr int kBufferPoints = kUdxStrokeBufferBytes / static_cast<int>(sizeof(POINT));
constexpr int kPenSides = 32;

LONG Clamp(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return static_cast<LONG>(-2147483647 - 1);
  return static_cast<LONG>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

int32_t Stretch(const OutlineRecord* o) { return o->nibStretch == 0 ? 100 : o->nibStretch; }

void Linear(const XfMatrix& m, double x, double y, double* ox, double* oy) {
  *ox = m.m[0] * x + m.m[1] * y;
  *oy = m.m[3] * x + m.m[4] * y;
}

struct Vertex {
  double x, y;
  bool corner;  // a join is drawn here
};

struct Polyline {
  std::vector<Vertex> v;
  bool closed = false;
};

struct Stroker {
  UdxDevice* device;
  const OutlineRecord* outline;
  int32_t quality;
  int32_t miterLimit;
  XfMatrix pen{}, inverse{};
  POINT* buffer = nullptr;
  int32_t result = 0;
  bool thick = false;

  // Half-width offset across the direction (dx, dy): the perpendicular of
  // length 256 in pen space mapped back by the pen matrix.
  void Offset(double dx, double dy, double* ox, double* oy) const {
    double ix, iy;
    Linear(inverse, dx, dy, &ix, &iy);
    double len = std::trunc(std::sqrt(ix * ix + iy * iy));
    if (len < 1) {
      *ox = *oy = 0;
      return;
    }
    Linear(pen, iy * 256 / len, -ix * 256 / len, ox, oy);
  }
  // The outward offset of half-width length along the direction.
  void Along(double dx, double dy, double* ox, double* oy) const {
    double ix, iy;
    Linear(inverse, dx, dy, &ix, &iy);
    double len = std::sqrt(ix * ix + iy * iy);
    if (len < 1e-9) {
      ix = 256, iy = 0, len = 256;
    }
    Linear(pen, ix * 256 / len, iy * 256 / len, ox, oy);
  }
  // Pen-space length of a segment.
  double PenLength(double dx, double dy) const {
    double ix, iy;
    Linear(inverse, dx, dy, &ix, &iy);
    return std::sqrt(ix * ix + iy * iy);
  }

  void Fill(const double* xy, int n) {
    if (n < 3 || n > kBufferPoints) return;
    for (int i = 0; i < n; ++i) buffer[i] = {Clamp(xy[2 * i]), Clamp(xy[2 * i + 1])};
    device->FillPolygons(buffer, n, &outline->colour);
  }

  // The pen's own outline around a point: round caps and joins.
  void PenShape(double px, double py) {
    double xy[2 * kPenSides];
    for (int k = 0; k < kPenSides; ++k) {
      double a = 2 * M_PI * k / kPenSides;
      double ox, oy;
      Linear(pen, 256 * std::cos(a), 256 * std::sin(a), &ox, &oy);
      xy[2 * k] = px + ox;
      xy[2 * k + 1] = py + oy;
    }
    Fill(xy, kPenSides);
  }

  // A cap at p, the line arriving along (dx, dy).
  void Cap(double px, double py, double dx, double dy) {
    if (dx == 0 && dy == 0) dx = 1;
    switch (outline->capStyle) {
      case 1:
        PenShape(px, py);
        break;
      case 2: {
        double nx, ny, ax, ay;
        Offset(dx, dy, &nx, &ny);
        Along(dx, dy, &ax, &ay);
        double xy[8] = {px + nx, py + ny, px + nx + ax, py + ny + ay, px - nx + ax, py - ny + ay, px - nx, py - ny};
        Fill(xy, 4);
        break;
      }
      default:
        break;
    }
  }

  // The join at p between the directions d1 (arriving) and d2 (leaving).
  void Join(double px, double py, double d1x, double d1y, double d2x, double d2y, bool corner) {
    double nx, ny, mx, my;
    Offset(d1x, d1y, &nx, &ny);
    Offset(d2x, d2y, &mx, &my);
    // Bevel wedges on both sides close the corner for every join kind.
    double w1[6] = {px, py, px + nx, py + ny, px + mx, py + my};
    double w2[6] = {px, py, px - nx, py - ny, px - mx, py - my};
    Fill(w1, 3);
    Fill(w2, 3);
    if (!corner) return;
    if (outline->joinStyle == 1) {
      PenShape(px, py);
      return;
    }
    if (outline->joinStyle != 0) return;
    // Miter: the perpendiculars of length 256 in pen space.
    double i1x, i1y, i2x, i2y;
    Linear(inverse, d1x, d1y, &i1x, &i1y);
    Linear(inverse, d2x, d2y, &i2x, &i2y);
    double l1 = std::trunc(std::sqrt(i1x * i1x + i1y * i1y)), l2 = std::trunc(std::sqrt(i2x * i2x + i2y * i2y));
    if (l1 < 1 || l2 < 1) return;
    double n0x = i1y * 256 / l1, n0y = -i1x * 256 / l1;
    double m0x = i2y * 256 / l2, m0y = -i2x * 256 / l2;
    double limit = std::round(miterLimit * 0.017453292519943) * 1e-6;
    double q = std::sin(limit) * 65536;
    double cross = n0y * m0x - n0x * m0y;
    if (-q < cross && cross < q) return;
    double dot = n0x * m0x + n0y * m0y;
    if (dot == -65536) dot += 1;
    double vx = (n0x + m0x) * 65536 / (dot + 65536), vy = (n0y + m0y) * 65536 / (dot + 65536);
    double ox, oy;
    Linear(pen, vx, vy, &ox, &oy);
    if (cross < 0) {
      double xy[8] = {px, py, px + nx, py + ny, px + ox, py + oy, px + mx, py + my};
      Fill(xy, 4);
    } else {
      double xy[8] = {px, py, px - mx, py - my, px - ox, py - oy, px - nx, py - ny};
      Fill(xy, 4);
    }
  }

  // Fills a polyline with the thick pen.
  void Thick(const Polyline& line) {
    const auto& v = line.v;
    int n = static_cast<int>(v.size());
    if (n == 1) {
      // A dot: the caps of a zero-length line.
      if (!line.closed) {
        Cap(v[0].x, v[0].y, -1, 0);
        Cap(v[0].x, v[0].y, 1, 0);
      }
      return;
    }
    for (int i = 0; i + 1 < n; ++i) {
      double dx = v[i + 1].x - v[i].x, dy = v[i + 1].y - v[i].y;
      double nx, ny;
      Offset(dx, dy, &nx, &ny);
      double xy[8] = {v[i].x + nx, v[i].y + ny, v[i + 1].x + nx, v[i + 1].y + ny,
                      v[i + 1].x - nx, v[i + 1].y - ny, v[i].x - nx, v[i].y - ny};
      Fill(xy, 4);
    }
    for (int i = 1; i + 1 < n; ++i)
      Join(v[i].x, v[i].y, v[i].x - v[i - 1].x, v[i].y - v[i - 1].y, v[i + 1].x - v[i].x, v[i + 1].y - v[i].y,
           v[i].corner);
    if (line.closed) {
      Join(v[0].x, v[0].y, v[0].x - v[n - 2].x, v[0].y - v[n - 2].y, v[1].x - v[0].x, v[1].y - v[0].y, v[0].corner);
    } else {
      Cap(v[0].x, v[0].y, v[0].x - v[1].x, v[0].y - v[1].y);
      Cap(v[n - 1].x, v[n - 1].y, v[n - 1].x - v[n - 2].x, v[n - 1].y - v[n - 2].y);
    }
  }

  // Sends a polyline with the thin pen, 4,000 points at a time, each piece
  // starting at the last point of the one before.
  void Thin(const Polyline& line) {
    const auto& v = line.v;
    int n = static_cast<int>(v.size());
    if (n < 2) return;
    int at = 0;
    while (at < n - 1) {
      int take = std::min(n - at, kUdxStrokeFlushPoints);
      for (int k = 0; k < take; ++k) buffer[k] = {Clamp(v[at + k].x), Clamp(v[at + k].y)};
      device->StrokePolyline(buffer, take, &outline->colour);
      at += take - 1;
    }
  }

  void Draw(const Polyline& line) {
    if (thick) Thick(line);
    else Thin(line);
  }

  // Splits a polyline into on-dashes.  Lengths are measured in pen space,
  // where the pen is as wide as the outline, and kept in sixteenths.  A
  // walk that would make more than kMaxDashes pieces in one call draws
  // the rest solid, so that a tiny dash on a long line cannot hang.
  static constexpr int64_t kMaxDashes = 200000;
  int64_t dashPieces = 0;
  void Dash(const Polyline& line, const int16_t* dashes, int count) {
    const auto& v = line.v;
    int n = static_cast<int>(v.size());
    if (n < 2) return;
    int64_t width16 = static_cast<int64_t>(outline->width > 0 ? outline->width : 1) * 16;
    auto element = [&](int i) { return std::max<int64_t>(0, dashes[i]) * width16; };
    int index = 0;
    int64_t remaining = element(0);
    bool on = true;
    Polyline piece;
    piece.v.push_back({v[0].x, v[0].y, false});
    for (int i = 0; i + 1 < n; ++i) {
      double ax = v[i].x, ay = v[i].y, bx = v[i + 1].x, by = v[i + 1].y;
      int64_t seg = static_cast<int64_t>(std::trunc(PenLength(bx - ax, by - ay) * 16));
      int64_t done = 0;
      while (seg - done >= remaining && dashPieces < kMaxDashes) {
        done += remaining;
        double t = seg ? static_cast<double>(done) / static_cast<double>(seg) : 1;
        Vertex p = {std::trunc(ax + (bx - ax) * t), std::trunc(ay + (by - ay) * t), false};
        if (on) {
          piece.v.push_back(p);
          Draw(piece);
          ++dashPieces;
        }
        piece.v.clear();
        index = (index + 1) % count;
        on = index % 2 == 0;
        remaining = element(index);
        if (on) piece.v.push_back(p);
      }
      if (dashPieces >= kMaxDashes) {
        // Solid from here on.
        if (piece.v.empty()) piece.v.push_back({ax, ay, false});
        on = true;
        remaining = INT64_MAX;
      } else {
        remaining -= seg - done;
      }
      if (on) piece.v.push_back({bx, by, v[i + 1].corner});
    }
    if (on && piece.v.size() >= 2) Draw(piece);
  }
};

// The subpaths of the path as polylines; curves flattened.
void BuildPolylines(UdxDevice* device, const BYTE* types, const POINT* points, int32_t count, int32_t quality,
                    std::vector<Polyline>* out) {
  Polyline cur;
  auto finish = [&]() {
    if (!cur.v.empty()) out->push_back(cur);
    cur = Polyline();
  };
  POINT flat[33];
  for (int32_t i = 0; i < count; ++i) {
    BYTE t = types[i];
    bool corner = (t & 0x30) == 0;
    switch (t & 0xC0) {
      case 0x00:
        finish();
        cur.v.push_back({static_cast<double>(points[i].x), static_cast<double>(points[i].y), corner});
        break;
      case 0x40:
        if (cur.v.empty()) cur.v.push_back({static_cast<double>(points[i].x), static_cast<double>(points[i].y), true});
        else cur.v.push_back({static_cast<double>(points[i].x), static_cast<double>(points[i].y), corner});
        break;
      case 0x80: {
        if (i < 3 || cur.v.empty()) {
          cur.v.push_back({static_cast<double>(points[i].x), static_cast<double>(points[i].y), corner});
          break;
        }
        int32_t steps = UdxFlattenCurve(device, points + i - 3, flat, quality);
        for (int32_t k = 1; k <= steps; ++k)
          cur.v.push_back({static_cast<double>(flat[k].x), static_cast<double>(flat[k].y), k == steps && corner});
        break;
      }
      default:
        break;
    }
    if (t & 0x08) {
      cur.closed = true;
      // A closed subpath ends at its start.
      if (cur.v.size() >= 2 && (cur.v.back().x != cur.v.front().x || cur.v.back().y != cur.v.front().y))
        cur.v.push_back({cur.v.front().x, cur.v.front().y, cur.v.front().corner});
      if ((t & 0xC0) != 0x00) finish();
    }
  }
  finish();
  // Drop repeated points: they have no direction.
  for (auto& p : *out) {
    std::vector<Vertex> kept;
    for (auto& v : p.v)
      if (kept.empty() || kept.back().x != v.x || kept.back().y != v.y) kept.push_back(v);
      else kept.back().corner = kept.back().corner || v.corner;
    p.v.swap(kept);
    if (p.v.size() < 3) p.closed = false;
  }
}

// The arrowhead width: the pen's full width across the line's end
// direction, kept between 3,556 and 127,000.
double ArrowWidth(const Stroker& s, double dx, double dy) {
  if (dx == 0 && dy == 0) dx = 254000;
  double ox, oy;
  s.Offset(dx, dy, &ox, &oy);
  double len = std::sqrt(dx * dx + dy * dy);
  if (len < 1e-9) return 127000;
  double w = std::fabs(ox * dy - oy * dx) * 32 / (len * 16);
  w = w < 0 ? -std::floor(-w + 0.5) : std::floor(w + 0.5);
  if (!(w == w) || w <= 0) return 127000;
  return std::clamp(w, 3556.0, 127000.0);
}

void DrawArrowhead(Stroker& s, uint32_t block, double px, double py, double dx, double dy, bool mirror) {
  UdxArrowheadView a;
  if (!UdxArrowheadRead(block, &a) || a.count <= 0) return;
  double width = ArrowWidth(s, dx, dy);
  double scale = width * 7.874016e-6;
  double angle = std::round(std::atan2(dy, dx) * XF_MICRODEG_PER_RAD) * 1e-6 * 0.017453292519943;
  double c = std::cos(angle), sn = std::sin(angle);
  std::vector<POINT> pts(static_cast<size_t>(a.count));
  for (int i = 0; i < a.count; ++i) {
    const uint8_t* q = a.points + 8 * i;
    int32_t x = static_cast<int32_t>(q[0] | q[1] << 8 | q[2] << 16 | static_cast<uint32_t>(q[3]) << 24);
    int32_t y = static_cast<int32_t>(q[4] | q[5] << 8 | q[6] << 16 | static_cast<uint32_t>(q[7]) << 24);
    double ax = x * scale * (mirror ? -1 : 1), ay = y * scale;
    pts[static_cast<size_t>(i)] = {Clamp(px + ax * c - ay * sn), Clamp(py + ax * sn + ay * c)};
  }
  std::vector<Polyline> lines;
  BuildPolylines(nullptr, a.types, pts.data(), a.count, s.quality, &lines);
  for (auto& l : lines) {
    int n = std::min<int>(static_cast<int>(l.v.size()), kUdxStrokeFlushPoints);
    if (n < 2) continue;
    for (int k = 0; k < n; ++k) s.buffer[k] = {Clamp(l.v[k].x), Clamp(l.v[k].y)};
    if (l.closed) s.device->FillPolygons(s.buffer, n, &s.outline->colour);
    else s.device->StrokePolyline(s.buffer, n, &s.outline->colour);
  }
}

}  // namespace

bool UdxArrowheadRead(uint32_t block, UdxArrowheadView* view) {
  if (!block || !view) return false;
  const auto* p = static_cast<const uint8_t*>(HmLock(block, 0));
  DWORD size = HmGetSize(block);
  if (!p || size < UDX_ARROW_OFF_TYPES) return false;
  int32_t length = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
  int32_t count = static_cast<int16_t>(p[4] | p[5] << 8);
  int32_t offset = static_cast<uint16_t>(p[6] | p[7] << 8);
  if (count < 0) return false;
  // The types and the points must lie inside the block.
  if (static_cast<int64_t>(UDX_ARROW_OFF_TYPES) + count > size) return false;
  if (4 + static_cast<int64_t>(offset) + 8 * static_cast<int64_t>(count) > size) return false;
  view->length = length;
  view->count = count;
  view->types = p + UDX_ARROW_OFF_TYPES;
  view->points = p + 4 + offset;
  return true;
}

void UdxPenMatrices(const OutlineRecord* outline, XfMatrix* pen, XfMatrix* inverse) {
  XfMatrix p, inv;
  XfSetIdentity(&p);
  XfSetIdentity(&inv);
  if (outline) {
    double W = outline->width / 512.0;
    double s = Stretch(outline);
    double theta = -std::round(outline->nibAngle * 0.017453292519943) * 1e-6;
    double c = std::cos(theta), t = std::sin(theta);
    if (s == 100) {
      p.m[0] = W;
      p.m[4] = W;
    } else {
      p.m[0] = s * W * c / 100;
      p.m[1] = W * t;
      p.m[3] = -s * W * t / 100;
      p.m[4] = W * c;
      inv.m[0] = 100 * c / s;
      inv.m[1] = -100 * t / s;
      inv.m[3] = t;
      inv.m[4] = c;
    }
    if (outline->flags & OUTLINE_SCALED) {
      XfMatrix t2 = outline->penMatrix;
      t2.m[2] = t2.m[5] = 0;
      XfMatrix ti = t2;
      XfInvert(&ti);
      XfConcat(&ti, &inv);
      inv = ti;
      XfConcat(&p, &t2);
    }
  }
  if (pen) *pen = p;
  if (inverse) *inverse = inv;
}

int32_t UdxOutlineWidth(const OutlineRecord* outline) {
  if (!outline || (outline->flags & OUTLINE_NONE)) return 0;
  double w = outline->width;
  if (outline->nibStretch > 100) w = w * outline->nibStretch / 100;
  if (outline->flags & OUTLINE_SCALED) {
    double x, y;
    Linear(outline->penMatrix, outline->width, outline->width, &x, &y);
    w = std::sqrt(x * x + y * y);
  }
  return Clamp(w);
}

int32_t UdxOutlineIsThick(UdxDevice* device, int32_t limit, const OutlineRecord* outline) {
  if (!outline) return 0;
  if (limit < 0) limit = device ? device->GetThinLineLimit() : 8;
  double v[2][2] = {{static_cast<double>(outline->width) * Stretch(outline) / 100, 0},
                    {0, static_cast<double>(outline->width)}};
  for (auto& e : v) {
    double x = e[0], y = e[1];
    if (outline->flags & OUTLINE_SCALED) Linear(outline->penMatrix, e[0], e[1], &x, &y);
    POINT in[2] = {{0, 0}, {Clamp(x), Clamp(y)}}, out[2] = {in[0], in[1]};
    if (device) device->ToDevice(2, in, out);
    double dx = static_cast<double>(out[1].x) - out[0].x, dy = static_cast<double>(out[1].y) - out[0].y;
    double len = std::sqrt(dx * dx + dy * dy);
    if (limit > 1 ? len >= limit : len > limit) return 1;
  }
  return 0;
}

int32_t UdxStrokeOutline(UdxDevice* device, const BYTE* types, const POINT* points, int32_t count,
                         const OutlineRecord* outline, int32_t flattening, int32_t miterLimit) {
  if (!outline || (outline->flags & OUTLINE_NONE)) return 1;
  if (!device || !types || !points || count <= 0) return 1;
  bool thick = UdxOutlineIsThick(device, -1, outline) != 0;
  bool arrows = outline->startArrow || outline->endArrow;
  if (!thick && (outline->flags & OUTLINE_SOLID) && (!arrows || !UdxHasOpenSubpath(types, count))) {
    if (device->StrokePathColour(points, types, count, &outline->colour) == 0) return 1;
  }
  HmHandle block = 0;
  void* address = nullptr;
  if (!HmAllocLock(&block, &address, kUdxStrokeBufferBytes)) return 0;
  Stroker s{device, outline, flattening < 1 ? 1 : flattening, miterLimit};
  s.buffer = static_cast<POINT*>(address);
  s.thick = thick;
  UdxPenMatrices(outline, &s.pen, &s.inverse);

  int dashCount = outline->dashCount;
  bool dashed = (outline->flags & OUTLINE_DASHED) && dashCount >= 1 && dashCount <= 10;
  if (dashed) {
    bool any = false;
    for (int i = 0; i < dashCount; ++i) any = any || outline->dashes[i] > 0;
    dashed = any;
  }

  std::vector<Polyline> lines;
  BuildPolylines(device, types, points, count, s.quality, &lines);
  if (thick) device->SetPolyFillMode(1);
  for (auto& line : lines) {
    if (line.v.empty()) continue;
    if (!line.closed && line.v.size() >= 2) {
      size_t n = line.v.size();
      double sdx = line.v[1].x - line.v[0].x, sdy = line.v[1].y - line.v[0].y;
      double edx = line.v[n - 1].x - line.v[n - 2].x, edy = line.v[n - 1].y - line.v[n - 2].y;
      Vertex start = line.v[0], end = line.v[n - 1];
      // The end arrowhead pulls the line's end back along the last segment.
      UdxArrowheadView endView;
      if (outline->endArrow && UdxArrowheadRead(outline->endArrow, &endView)) {
        double width = ArrowWidth(s, edx, edy);
        double back = std::max(0.0, endView.length * width * 16 * 7.874015748031496e-6 / 16);
        double seg = std::sqrt(edx * edx + edy * edy);
        if (seg > 0) {
          double t = std::min(1.0, back / seg);
          line.v[n - 1].x -= edx * t;
          line.v[n - 1].y -= edy * t;
        }
      }
      if (outline->startArrow) DrawArrowhead(s, outline->startArrow, start.x, start.y, sdx, sdy, true);
      if (outline->endArrow) DrawArrowhead(s, outline->endArrow, end.x, end.y, edx, edy, false);
    }
    if (dashed) s.Dash(line, outline->dashes, dashCount);
    else s.Draw(line);
  }
  if (thick) device->RestorePolyFillMode();
  HmFree(block);
  return 1;
}
