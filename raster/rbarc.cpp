// Arcs and pies: one quadrant of an ellipse walked and mirrored into the
// quadrants the arc covers; a pie is filled from the sorted boundary points
// of each row, one span per pair.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "color/clrmodel.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdraw.h"
#include "raster/rbdrawint.h"
#include "raster/rbengine.h"
#include "raster/rbfill.h"
#include "raster/rbrect.h"
#include "raster/rbarcint.h"

namespace {

// Draws elliptical arcs and fills pies, with angles in tenths of a degree that kTenth turns into
// radians. RasterArc scales the radii and RasterArcPixels chooses by fill type; the outline and
// the one-colour pie both go through Prepare, which works out the ArcState, and Walk, which feeds
// positions to ArcWalker::Plot. The pie also gives the walker a PointList; its rows are filled by
// pairing points, which is why the corners are counted with care. Styled fills redraw the same
// shape into a mask.
constexpr double kTenth = 0.0017453292500000002;

int NormaliseStart(int s) { return ((s % 3600) + 3600) % 3600; }
// Ends fall in 1 ... 3600, so an arc to 0 ends in the last quadrant and 0 to 0 is a whole turn.
int NormaliseEnd(int e) {
  int r = ((e % 3600) + 3600) % 3600;
  return r == 0 ? 3600 : r;
}

// The absolute offsets of the point at an angle on the ellipse.
void AngleOffsets(int64_t* ox, int64_t* oy, int angle, int64_t a, int64_t b) {
  // On the axes the offsets are given exactly; the tangent at 900 would be huge, and RasterArcTan
  // answers for a nearby angle there.
  switch (angle) {
    case 900: case 2700: *ox = 0; *oy = b; return;
    case 0: case 1800: case 3600: *ox = a; *oy = 0; return;
    default: break;
  }
  double t = std::tan(angle * kTenth);
  double A = double(a), B = double(b);
  // This is x = a * b / sqrt(a * a * t * t + b * b); y is the tangent times x, cut to b against
  // rounding. With both radii 100 at 450, x is 70.71 and both offsets round to 71.
  double X = std::sqrt(A * A * B * B / (A * A * t * t + B * B));
  *ox = static_cast<int64_t>(X + 0.5);
  *oy = std::min(static_cast<int64_t>(RasterArcTan(angle) * X + 0.5), b);
}

int Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Owns its block. A failed growth drops the point and sets failed, which stays set, so callers may
// add freely and test once at the end.
struct PointList {
  RasterPoint* p = nullptr;
  size_t count = 0, room = 0;
  bool failed = false;
  ~PointList() { RasterFreeBlock(p); }
  bool Reserve(size_t n) {
    if (n <= room) return true;
    auto* q = static_cast<RasterPoint*>(p ? RasterRealloc(p, n * sizeof(RasterPoint))
                                          : RasterAlloc(n * sizeof(RasterPoint)));
    if (!q) return failed = true, false;
    p = q;
    room = n;
    return true;
  }
  void Add(int64_t x, int64_t y) {
    if (count == room && !Reserve(room * 2 + 16)) return;
    p[count++] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
  }
};

struct ArcWalker {
  ArcState st;
  RasterContext* context;
  RasterBitmap* bitmap;
  PointList* list = nullptr;  // the pie's boundary points, or null for an arc
  RasterPoint buffer[4];
  int buffered = 0;
  bool intoBuffer = false;

  // Compares offsets without sign. In quadrants 0 and 2 x shrinks and y grows as the angle grows,
  // in 1 and 3 the reverse. The start and end points themselves count as on the arc.
  bool AfterStart(int q, int64_t x, int64_t y) const {
    return (q % 2 == 0) ? (x <= st.sx && y >= st.sy) : (x >= st.sx && y <= st.sy);
  }
  bool BeforeEnd(int q, int64_t x, int64_t y) const {
    return (q % 2 == 0) ? (x >= st.ex && y <= st.ey) : (x <= st.ex && y >= st.ey);
  }
  bool Wrap(int q, int64_t x, int64_t y) const {
    return (q % 2 == 0) ? ((x <= st.sx || x >= st.ex) && (y >= st.sy || y <= st.ey))
                        : ((x >= st.sx || x <= st.ex) && (y <= st.sy || y >= st.ey));
  }

  void Pixel(int64_t x, int64_t y) const {
    if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return;
    RasterPaintPixelConverted(bitmap, static_cast<int>(x), static_cast<int>(y), &st.colour,
                              context->opacity, context->displayRop, context->mergeMode);
  }
  void Record(int64_t x, int64_t y) {
    if (!list) return;
    if (intoBuffer) {
      if (buffered < 4) buffer[buffered++] = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
    } else {
      list->Add(x, y);
    }
  }

  // Plots (and for a pie records) the points of walk position (x, y) that
  // lie on the arc.
  void Plot(int64_t x, int64_t y) {
    // A quadrant's mode is 0 when the arc misses it, 1 from the start on, 2 whole, 3 up to the
    // end, 4 when the arc begins and ends inside it, and 5 when the arc leaves it and comes back.
    const int* m = st.modes;
    bool p[4] = {false, false, false, false};
    switch (st.form) {
      case ARC_FORM_ONE:
        for (int q = 0; q < 4; ++q) p[q] = q == st.startQuadrant && AfterStart(q, x, y) && BeforeEnd(q, x, y);
        break;
      case ARC_FORM_MULTI:
        p[0] = m[0] == 1 && AfterStart(0, x, y);
        p[1] = m[1] == 2 || (m[1] == 1 && AfterStart(1, x, y)) || (m[1] == 3 && BeforeEnd(1, x, y));
        // On the row y = 0 quadrants 2 and 3 fall on the pixels of 1 and 0, so they take the point
        // there just when that neighbour has no part of the arc; a pie would otherwise list it
        // twice.
        p[2] = (m[2] == 2 && y > 0) ||
               (m[2] == 1 && AfterStart(2, x, y) && (y > 0 || m[1] == 0)) ||
               (m[2] == 3 && BeforeEnd(2, x, y) && (y > 0 || m[1] == 0));
        p[3] = m[3] == 3 && BeforeEnd(3, x, y) && (y > 0 || m[0] == 0);
        break;
      default:
        p[0] = m[0] == 2 || (m[0] == 3 && BeforeEnd(0, x, y)) || (m[0] == 5 && Wrap(0, x, y));
        p[1] = m[1] == 2 || (m[1] == 3 && BeforeEnd(1, x, y)) || (m[1] == 1 && AfterStart(1, x, y)) ||
               (m[1] == 5 && Wrap(1, x, y));
        p[2] = (m[2] == 2 && y > 0) ||
               (m[2] == 3 && BeforeEnd(2, x, y) && (y > 0 || m[1] == 0)) ||
               (m[2] == 1 && AfterStart(2, x, y) && (y > 0 || m[1] == 0)) ||
               (m[2] == 5 && Wrap(2, x, y) && y > 0);
        p[3] = (m[3] == 2 && y > 0) ||
               (m[3] == 1 && AfterStart(3, x, y) && (y > 0 || m[0] == 0)) ||
               (m[3] == 5 && Wrap(3, x, y) && y > 0);
        break;
    }
    const int64_t cx = st.centre.x, cy = st.centre.y;
    int64_t px[4] = {cx + x, cx - x, cx - x, cx + x};
    int64_t py[4] = {cy + y, cy + y, cy - y, cy - y};
    // Painted once per pixel: mirror images on an axis coincide.
    bool paint[4] = {p[0], p[1], p[2], p[3]};
    // This thins the copy used for painting. The list still gets both images at x = 0, so a row of
    // one pixel has a left and a right boundary.
    if (x == 0) {
      if (paint[0] && paint[1]) paint[1] = false;
      if (paint[3] && paint[2]) paint[2] = false;
    }
    if (y == 0) {
      if (paint[0] && paint[3]) paint[3] = false;
      if (paint[1] && paint[2]) paint[2] = false;
    }
    for (int q = 0; q < 4; ++q)
      if (paint[q]) Pixel(px[q], py[q]);
    if (!list) return;
    for (int q = 0; q < 4; ++q) {
      if (!p[q]) continue;
      int64_t rx = px[q];
      // In the row of the arc's start or end the recorded x can be replaced by that end's own
      // offset. The point then equals startPoint or endPoint exactly, and RasterFillPie can drop
      // it before adding the corners.
      bool onS = y == st.sy, onE = y == st.ey;
      int mq = m[q];
      switch (st.form) {
        case ARC_FORM_ONE:
          if (q == 0 && onS) rx = cx + st.sx;
          if (q == 1 && onE) rx = cx - st.ex;
          if (q == 2 && onS) rx = cx - st.sx;
          if (q == 3 && onE) rx = cx + st.ex;
          break;
        case ARC_FORM_MULTI:
          if (q == 0 && mq == 1 && onS) rx = cx + st.sx;
          if (q == 1 && mq == 3 && onE) rx = cx - st.ex;
          if (q == 2 && mq == 1 && onS) rx = cx - st.sx;
          if (q == 3 && mq == 3 && onE) rx = cx + st.ex;
          break;
        default:
          if (q == 0) {
            if (mq == 3 && onE) rx = cx + st.ex;
            else if (mq == 5 && onS) rx = cx + st.sx;
          } else if (q == 1) {
            if ((mq == 3 || mq == 5) && onE) rx = cx - st.ex;
            else if (mq == 1 && onS) rx = cx - st.sx;
          } else if (q == 2) {
            if (mq == 3 && onE) rx = cx - st.ex;
            else if ((mq == 1 || mq == 5) && onS) rx = cx - st.sx;
          } else {
            if (mq == 1 && onS) rx = cx + st.sx;
            else if (mq == 5 && onE) rx = cx + st.ex;
          }
          break;
      }
      Record(rx, py[q]);
    }
  }
};

// The outline walk of quadrant 0; a pie records each region-1 row's last
// position and every region-2 position.
void Walk(ArcWalker* w) {
  const double A2 = double(w->st.rx) * w->st.rx, B2 = double(w->st.ry) * w->st.ry;
  const int64_t ry = w->st.ry;
  int64_t x = 0, y = ry;
  bool pie = w->list != nullptr;
  w->intoBuffer = pie;
  w->buffered = 0;
  w->Plot(0, ry);
  // When this value is 0 or more, the midpoint between the two next pixels is not inside the
  // ellipse and the step also goes down. With radii 10 and 5 it starts at -450 and rises by 75,
  // 125, 175 and 225 to 150 at x = 4, so the fifth step is the first to go down, to (5, 4).
  double d1 = std::trunc(A2 / 4) + B2 - A2 * double(ry);
  double r = 2 * A2 * (1 - double(ry));
  while (B2 * double(x + 1) < A2 * (double(y) - 0.5)) {
    bool down = d1 >= 0;
    if (down) {
      d1 += B2 * double(2 * x + 3) + r;
      r += 2 * A2;
      --y;
    } else {
      d1 += B2 * double(2 * x + 3);
    }
    ++x;
    // The images of the last position are set aside before Plot fills the buffer again. If this
    // step goes down, that position was the last of its row and its points are stored; otherwise
    // they are dropped, as the row goes on.
    RasterPoint aside[4];
    int asideCount = w->buffered;
    std::copy(w->buffer, w->buffer + asideCount, aside);
    w->buffered = 0;
    w->Plot(x, y);
    if (pie && down)
      for (int i = 0; i < asideCount; ++i) w->list->Add(aside[i].x, aside[i].y);
  }
  // The row reached here has had no step down yet. The loop below leaves it at its first step, so
  // its points must go in now.
  if (pie)
    for (int i = 0; i < w->buffered; ++i) w->list->Add(w->buffer[i].x, w->buffer[i].y);
  w->intoBuffer = false;
  // From here on each step goes down a row, so positions are recorded directly; a negative value
  // means the midpoint is inside, and x moves out too.
  double d2 = std::trunc(A2 * (double(y - 1) * double(y - 1) - B2) + B2 * (x + 0.5) * (x + 0.5));
  double s = 2 * B2 * double(x + 1);
  while (y >= 1) {
    if (d2 < 0) {
      d2 += s + A2 * double(3 - 2 * y);
      s += 2 * B2;
      ++x;
    } else {
      d2 += A2 * double(3 - 2 * y);
    }
    --y;
    w->Plot(x, y);
  }
}

bool Prepare(ArcWalker* w, RasterContext* context, RasterBitmap* bitmap, int rx, int ry,
             int startAngle, int endAngle, const ColourRecord* colour) {
  w->context = context;
  w->bitmap = bitmap;
  RasterArcSetUp(&w->st, std::abs(rx), std::abs(ry), NormaliseStart(startAngle),
                 NormaliseEnd(endAngle), context->position.x, context->position.y);
  RasterColourForDrawing(&w->st.colour, bitmap, colour);
  return true;
}

}  // namespace

void RasterArcSetUp(ArcState* st, int rx, int ry, int s, int e, int cx, int cy) {
  *st = ArcState{};
  st->rx = rx;
  st->ry = ry;
  st->start = s;
  st->end = e;
  st->centre = {cx, cy};
  int64_t ox, oy;
  AngleOffsets(&ox, &oy, s, rx, ry);
  st->sx = ox;
  st->sy = oy;
  st->startPoint = {static_cast<int32_t>((s < 900 || s > 2700) ? cx + ox : cx - ox),
                    static_cast<int32_t>(s < 1800 ? cy + oy : cy - oy)};
  AngleOffsets(&ox, &oy, e, rx, ry);
  st->ex = ox;
  st->ey = oy;
  st->endPoint = {static_cast<int32_t>((e < 900 || e > 2700) ? cx + ox : cx - ox),
                  static_cast<int32_t>(e < 1800 ? cy + oy : cy - oy)};
  int qs = s / 900;
  // An end on a quadrant's border belongs to the quadrant before it: 1800 / 900 is 2, made 1, and
  // 3600 gives 3, which keeps the index into modes in range.
  int qe = e / 900 - ((e % 900 == 0 && e != 0) ? 1 : 0);
  st->startQuadrant = qs;
  st->endQuadrant = qe;
  bool wrapsInOne = false;
  if (qs == qe && s < e) {
    st->modes[qs] = 4;
  } else if (qs == qe) {
    // End before the start (or equal: the whole ellipse): the arc leaves the
    // quadrant and comes back.
    st->modes[qs] = 5;
    for (int q = 0; q < 4; ++q)
      if (q != qs) st->modes[q] = 2;
    wrapsInOne = true;
  } else {
    // 300 to 2000 runs from quadrant 0 to 2 and gives the modes 1, 2, 3, 0; at most two whole
    // quadrants lie between.
    st->modes[qs] = 1;
    st->modes[qe] = 3;
    int q = (qs + 1) % 4;
    if (q != qe) {
      st->modes[q] = 2;
      q = (q + 1) % 4;
      if (q != qe) st->modes[q] = 2;
    }
  }
  st->form = (qe < qs || wrapsInOne) ? ARC_FORM_WRAP : qs == qe ? ARC_FORM_ONE : ARC_FORM_MULTI;
}

// Folds the angle onto the first quadrant: 1350 gives the tangent of 450, which is 1. Multiples of
// 900 are first moved back by 10, one degree, so 900 answers as 890 and stays finite.
double RasterArcTan(int angle) {
  int b = ((angle % 3600) + 3600) % 3600;
  if (b % 900 == 0) b -= 10;
  if (b < 900) return std::tan(b * kTenth);
  if (b < 1801) return std::tan((1800 - b) * kTenth);
  if (b < 2701) return std::tan((b - 1800) * kTenth);
  return std::tan((3600 - b) * kTenth);
}

int RasterArcSpan(int startAngle, int endAngle) {
  int qs = startAngle / 900, qe = endAngle / 900;
  if (qe < qs || (qs == qe && endAngle < startAngle)) return endAngle - startAngle + 3600;
  return endAngle - startAngle;
}

int RasterArc(RasterContext* context, RasterBitmap* bitmap, int logicalRadiusX, int logicalRadiusY,
              int startAngle, int endAngle) {
  if (!context || !bitmap || !bitmap->bits || logicalRadiusX <= 0 || logicalRadiusY <= 0) return 0;
  return RasterArcPixels(context, bitmap, RasterScaleX(context, logicalRadiusX),
                         RasterScaleY(context, logicalRadiusY), startAngle, endAngle);
}

// Without a fill style the outline is drawn in the second colour; a uniform fill takes its first
// stop. A type that fits no case draws nothing and returns 0.
int RasterArcPixels(RasterContext* context, RasterBitmap* bitmap, int rx, int ry, int startAngle,
                    int endAngle) {
  if (!context || !bitmap || !bitmap->bits) return 0;
  const FillStyle* style = context->fill;
  uint32_t type = style ? style->type : FILL_OUTLINE;
  if (type == FILL_OUTLINE)
    return RasterArcOutline(context, bitmap, rx, ry, startAngle, endAngle, &context->secondColour);
  if (type == FILL_UNIFORM)
    return RasterFillPie(context, bitmap, rx, ry, startAngle, endAngle, &style->stops[0]);
  if (type >= FILL_LINEAR && type <= FILL_CALLBACK)
    return RasterFillPieStyled(context, bitmap, rx, ry, startAngle, endAngle);
  return 0;
}

int RasterArcOutline(RasterContext* context, RasterBitmap* bitmap, int rx, int ry, int startAngle,
                     int endAngle, const ColourRecord* colour) {
  if (!context || !bitmap || !bitmap->bits || !colour) return 0;
  ArcWalker w;
  Prepare(&w, context, bitmap, rx, ry, startAngle, endAngle, colour);
  Walk(&w);
  return 1;
}

// The walk and the two radii paint the edge and list its points; the corners are then taken out
// and put back as often as the pairing needs, before sorting and filling.
int RasterFillPie(RasterContext* context, RasterBitmap* bitmap, int rx, int ry, int startAngle,
                  int endAngle, const ColourRecord* colour) {
  if (!context || !bitmap || !bitmap->bits || !colour) return 0;
  ArcWalker w;
  Prepare(&w, context, bitmap, rx, ry, startAngle, endAngle, colour);
  const ArcState& st = w.st;
  PointList list;
  int64_t sxo = int64_t{st.startPoint.x} - st.centre.x, syo = int64_t{st.startPoint.y} - st.centre.y;
  int64_t exo = int64_t{st.endPoint.x} - st.centre.x, eyo = int64_t{st.endPoint.y} - st.centre.y;
  // Two pi times the sum of the radii, plus the longer side of each radius line: radii of 100 from
  // 0 to 900 reserve 1256 + 101 + 101 + 16 = 1474 points.
  double room = std::trunc(6.2831853 * (double(st.rx) + st.ry)) +
                double(std::max(std::llabs(sxo), std::llabs(syo))) + 1 +
                double(std::max(std::llabs(exo), std::llabs(eyo))) + 1 + 16;
  if (room > 1e8 || !list.Reserve(static_cast<size_t>(room))) return 0;
  w.list = &list;
  Walk(&w);
  // The two radii from the centre to the arc's ends.
  const int64_t cx = st.centre.x, cy = st.centre.y;
  for (const RasterPoint& T : {st.startPoint, st.endPoint}) {
    int64_t dx = T.x - cx, dy = T.y - cy;
    int64_t adx = std::llabs(dx), ady = std::llabs(dy);
    int64_t sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    int64_t x = cx, y = cy, e = 0;
    // A flat radius crosses several pixels in a row, so just the step into a new row is listed: 5
    // across and 2 rows paints five pixels and lists two points.
    if (adx >= ady && adx > 0) {
      for (int64_t i = 0; i < adx; ++i) {
        e += ady;
        if (e >= adx) {
          y += sy;
          e -= adx;
          list.Add(x + sx, y);
        }
        x += sx;
        w.Pixel(x, y);
      }
    } else if (ady > 0) {
      for (int64_t i = 0; i < ady; ++i) {
        e += adx;
        if (e >= ady) {
          x += sx;
          e -= ady;
        }
        y += sy;
        w.Pixel(x, y);
        list.Add(x, y);
      }
    }
  }
  if (list.failed) return 0;
  // The corners: the ends and the centre listed once, or twice where both
  // sides of the row meet there.
  auto same = [](const RasterPoint& a, const RasterPoint& b) { return a.x == b.x && a.y == b.y; };
  RasterPoint centre{static_cast<int32_t>(cx), static_cast<int32_t>(cy)};
  size_t kept = 0;
  for (size_t i = 0; i < list.count; ++i) {
    const RasterPoint& p = list.p[i];
    if (same(p, st.startPoint) || same(p, st.endPoint) || same(p, centre)) continue;
    list.p[kept++] = p;
  }
  list.count = kept;
  int startTimes = 1, endTimes = 1, centreTimes = 1;
  if (RasterArcSpan(st.start, st.end) > 1800) {
    double a = st.rx, b = st.ry;
    double g = double(st.sx) * ((st.start > 900 && st.start < 2700) ? -1 : 1);
    double h = double(st.sy) * ((st.start > 1800 && st.start < 3600) ? -1 : 1);
    double m = double(st.ex) * ((st.end > 900 && st.end < 2700) ? -1 : 1);
    double o = double(st.ey) * ((st.end > 1800 && st.end < 3600) ? -1 : 1);
    // B and H are the heights of the start and end radius one pixel nearer the centre; V and Wv
    // below are those of the arc five degrees inside its ends. When radius and arc leave a corner
    // to the same vertical side, the row merely touches that corner, so it is listed twice and
    // pairs with itself.
    double B = (g >= 0 ? g - 1 : g + 1) * h / g;
    double H = (m >= 0 ? m - 1 : m + 1) * o / m;
    auto ellipseY = [&](int angle) {
      double t = std::tan((angle % 3600) * kTenth);
      return std::fabs(std::sqrt(a * a * b * b / (a * a * t * t + b * b)) * RasterArcTan(angle));
    };
    double V = std::copysign(ellipseY(st.start + 50), h);
    int eAngle = st.end < 50 ? st.end + 3600 : st.end;
    double Wv = std::copysign(ellipseY(eAngle - 50), o);
    if (Sign(V - h) == Sign(B - h)) startTimes = 2;
    if (Sign(Wv - o) == Sign(H - o)) endTimes = 2;
    // The centre is doubled when both radii leave it on the same side, or when one of them is
    // level.
    if (Sign(B) == Sign(H) || B == 0 || H == 0) centreTimes = 2;
  }
  for (int i = 0; i < startTimes; ++i) list.Add(st.startPoint.x, st.startPoint.y);
  for (int i = 0; i < endTimes; ++i) list.Add(st.endPoint.x, st.endPoint.y);
  for (int i = 0; i < centreTimes; ++i) list.Add(cx, cy);
  if (list.failed) return 0;
  std::sort(list.p, list.p + list.count, [](const RasterPoint& l, const RasterPoint& r) {
    return l.y != r.y ? l.y < r.y : l.x < r.x;
  });
  RasterSpanPainter painter;
  if (!painter.Prepare(context, bitmap, &st.colour)) return 1;
  // Marks that the point at i closed the span just painted and must not open another: 2, 5, 9, 12
  // in a row gives 2 to 5 and 9 to 12. A change of row resets it, so an odd point does not disturb
  // the next row.
  bool second = false;
  for (size_t i = 0; i + 1 < list.count; ++i) {
    if (list.p[i].y == list.p[i + 1].y && !second) {
      painter.Paint(list.p[i].y, list.p[i].x, int64_t{list.p[i + 1].x} - list.p[i].x + 1);
      second = true;
    } else {
      second = false;
    }
  }
  return 1;
}

int RasterFillPieStyled(RasterContext* context, RasterBitmap* bitmap, int rx, int ry,
                        int startAngle, int endAngle) {
  if (!context || !bitmap || !bitmap->bits) return 0;
  rx = std::abs(rx);
  ry = std::abs(ry);
  // The shape's box includes the centre pixel: a radius of 10 gives 21 columns, starting 10 left
  // of the position, with the centre at 10 in the mask.
  int64_t mw = 2 * int64_t{rx} + 1, mh = 2 * int64_t{ry} + 1;
  int64_t left = int64_t{context->position.x} - rx, bottom = int64_t{context->position.y} - ry;
  struct Shape {
    int rx, ry, startAngle, endAngle;
  } shape{rx, ry, startAngle, endAngle};
  auto draw = [](const void* p, RasterContext* temp, RasterBitmap* mask) {
    const Shape* s = static_cast<const Shape*>(p);
    return RasterArcPixels(temp, mask, s->rx, s->ry, s->startAngle, s->endAngle);
  };
  return RasterFillShapeThroughMask(context, bitmap, left, bottom, mw, mh, rx, ry, draw, &shape);
}
