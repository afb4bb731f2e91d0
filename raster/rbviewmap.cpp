// The view map: a tile grid whose tiles are whole multiples of the reduced
// scale ratio, so that each tile covers whole bitmap pixels and whole
// device pixels and neighbouring tiles join without rounding seams; the
// plan of one destination's tiles and strips; the loop over the tiles.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "raster/rbcontext.h"
#include "raster/rbdisplay.h"
#include "raster/rbrect.h"
#include "raster/rbview.h"

namespace {

// Euclid's algorithm. Two zeros give 1, so RasterComputeTileUnits can divide by the result even
// when both extents of an axis are zero.
int Gcd(int a, int b) {
  while (b != 0) {
    const int t = a % b;
    a = b;
    b = t;
  }
  return a == 0 ? 1 : a;
}

// C++ division truncates toward zero, so a quotient with a remainder and operands of opposite sign
// is lowered by one: -1 over 4 gives -1, not 0.
int FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}
// Rounds up by flooring the negated value: for 5 over 4, FloorDiv(-5, 4) is -2 and the result 2.
int CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

int Min(int a, int b) { return a < b ? a : b; }
int Max(int a, int b) { return a > b ? a : b; }

int WidthOf(const RasterRect& r) { return r.right - r.left + 1; }
// Edges are inclusive and top holds the larger y, so a top of bottom - 1 means zero rows.
int HeightOf(const RasterRect& r) { return r.top - r.bottom + 1; }

}  // namespace

// Reduces each axis to lowest terms, keeps that ratio with its signs in rlx, rbx, rly and rby,
// then multiplies the logical and bitmap unit of an axis by one common factor to get larger tiles.
// Extents of 300 logical to 200 bitmap reduce to 3 and 2, and lx : bx keeps that ratio whatever
// the factor.
int RasterComputeTileUnits(ViewMap* map, const RasterContext* context, int xPreference,
                           int yPreference) {
  int LX = 0, LY = 0, BX = 0, BY = 0;
  RasterGetMapping(context, &LX, &LY, &BX, &BY);
  const int gx = Gcd(std::abs(LX), std::abs(BX)), gy = Gcd(std::abs(LY), std::abs(BY));
  int lx = std::abs(LX) / gx, bx = std::abs(BX) / gx;
  int ly = std::abs(LY) / gy, by = std::abs(BY) / gy;
  map->rlx = LX < 0 ? -lx : lx;
  map->rbx = BX < 0 ? -bx : bx;
  map->rly = LY < 0 ? -ly : ly;
  map->rby = BY < 0 ? -by : by;
  // Absolute values are tested, so mirrored axes at equal scale come here too; RasterPlanTiles
  // then picks its own tile size.
  if (lx <= 1 && ly <= 1 && bx <= 1 && by <= 1) {
    map->oneToOne = 1;
    map->lx = map->ly = map->bx = map->by = 1;
    return 1;
  }
  map->oneToOne = 0;
  // A zero extent reduces to zero; raising it to 1 keeps the divisions below valid.
  if (lx < 1) lx = 1;
  if (ly < 1) ly = 1;
  if (bx < 1) bx = 1;
  if (by < 1) by = 1;
  // The limit is how many reduced units a tile may hold while 4 * bx * by stays within 65535: 2 by
  // 2 bitmap pixels give 16, hence 4095. A unit that is too big by itself still gets 1.
  int64_t cells = 4LL * bx * by;
  int limit = static_cast<int>(65535 / cells);
  if (limit < 1) limit = 1;
  if (xPreference) {
    // Widens the tile to about 80 logical units, then spends the rest of the limit on height. With
    // lx 3, bx 2 and limit 4095, k is 82 / 3 = 27, so lx is 81 and bx 54; m is 4095 / 27 = 151.
    const int k = Min((lx + 79) / lx, limit);
    lx *= k;
    bx *= k;
    const int m = limit / k;
    if (m > 1) {
      ly *= m;
      by *= m;
    }
  } else if (yPreference) {
    const int k = Min((ly + 79) / ly, limit);
    ly *= k;
    by *= k;
    const int m = limit / k;
    if (m > 1) {
      lx *= m;
      bx *= m;
    }
  } else {
    // With neither axis preferred, no factor exceeds the root of the limit, so their product stays
    // within it.
    const int s = static_cast<int>(std::sqrt(static_cast<double>(limit)));
    auto factor = [s](int logical, int bitmap) {
      const int larger = logical > bitmap ? logical : bitmap;
      // Keeps the longer side near 80: for 3 to 2 with s 63, 189 exceeds 80, so the factor is 80 /
      // 3 = 26 and the units become 78 and 52. A side over 80 keeps factor 1.
      if (static_cast<int64_t>(larger) * s > 80) return Max(80 / larger, 1);
      return s;
    };
    const int fx = factor(lx, bx), fy = factor(ly, by);
    lx *= fx;
    bx *= fx;
    ly *= fy;
    by *= fy;
  }
  map->lx = lx;
  map->ly = ly;
  map->bx = bx;
  map->by = by;
  return 1;
}

// Scales the distance from the logical origin by the signed ratio, so a mirrored axis runs
// backwards. The quotient truncates: at 3 logical to 2 bitmap, offsets 3 and 4 both give 2, and
// RasterViewPointFromBitmap takes 2 back to 3.
void RasterViewPointToBitmap(int* outX, int* outY, const ViewMap* map, int x, int y) {
  *outX = map->bitmapOriginX +
          static_cast<int>(static_cast<int64_t>(x - map->logicalOriginX) * map->rbx / map->rlx);
  *outY = map->bitmapOriginY +
          static_cast<int>(static_cast<int64_t>(y - map->logicalOriginY) * map->rby / map->rly);
}

void RasterViewPointFromBitmap(int* outX, int* outY, const ViewMap* map, int x, int y) {
  *outX = map->logicalOriginX +
          static_cast<int>(static_cast<int64_t>(x - map->bitmapOriginX) * map->rlx / map->rbx);
  *outY = map->logicalOriginY +
          static_cast<int>(static_cast<int64_t>(y - map->bitmapOriginY) * map->rly / map->rby);
}

// Lengths use the positive tile units, so mirroring does not make them negative. Whole tiles
// convert without a remainder; other lengths round down.
void RasterViewLengthToBitmap(int* outWidth, int* outHeight, const ViewMap* map, int width,
                              int height) {
  *outWidth = static_cast<int>(static_cast<int64_t>(width) * map->bx / map->lx);
  *outHeight = static_cast<int>(static_cast<int64_t>(height) * map->by / map->ly);
}

void RasterViewLengthToLogical(int* outWidth, int* outHeight, const ViewMap* map, int width,
                               int height) {
  *outWidth = static_cast<int>(static_cast<int64_t>(width) * map->lx / map->bx);
  *outHeight = static_cast<int>(static_cast<int64_t>(height) * map->ly / map->by);
}

// The logical low edge y lands on the highest bitmap row, so outY steps down by the height: 10
// rows whose y maps to 50 give 41. That is why the height is worked out first.
void RasterViewRectToBitmap(const ViewMap* map, int* outX, int* outY, int* outWidth,
                            int* outHeight, int x, int y, int width, int height) {
  *outWidth = static_cast<int>(static_cast<int64_t>(map->bx) * width / map->lx);
  *outHeight = static_cast<int>(static_cast<int64_t>(map->by) * height / map->ly);
  *outX = map->bitmapOriginX +
          static_cast<int>(static_cast<int64_t>(x - map->logicalOriginX) * map->rbx / map->rlx);
  *outY = map->bitmapOriginY +
          static_cast<int>(static_cast<int64_t>(y - map->logicalOriginY) * map->rby / map->rly) -
          *outHeight + 1;
}

// Grows the rectangle outward to tile edges counted from the logical origin. With lx 4 and origin
// 0, x 5 and width 6 become 4 and 8: the width takes up the shift of the start, 6 + 1 = 7, and
// rounds up to two tiles.
void RasterSnapToTiles(const ViewMap* map, int* x, int* y, int* width, int* height) {
  const int xr = *x - map->logicalOriginX;
  // The floor matters left of the origin: position -1 belongs to the tile starting at -4, which
  // truncation would miss.
  const int ax = FloorDiv(xr, map->lx) * map->lx;
  *width = CeilDiv(static_cast<int64_t>(*width) + xr - ax, map->lx) * map->lx;
  *x = ax + map->logicalOriginX;
  const int yr = *y - map->logicalOriginY;
  const int ay = FloorDiv(yr, map->ly) * map->ly;
  *height = CeilDiv(static_cast<int64_t>(*height) + yr - ay, map->ly) * map->ly;
  *y = ay + map->logicalOriginY;
}

// Snaps outward, then cuts a size above its maximum down to whole tiles; a maximum of zero or less
// sets no limit. The return value is the new height if that was cut, otherwise maxHeight.
int RasterSnapToTilesLimited(const ViewMap* map, int* x, int* y, int* width, int* height,
                             int maxWidth, int maxHeight) {
  RasterSnapToTiles(map, x, y, width, height);
  if (maxWidth > 0 && maxWidth < *width) {
    *width = (maxWidth / map->lx) * map->lx;
    // One tile is kept even if it exceeds the maximum: lx 4 with maxWidth 3 gives 4.
    if (*width <= 0) *width = map->lx;
  }
  if (maxHeight > 0 && maxHeight < *height) {
    *height = (maxHeight / map->ly) * map->ly;
    if (*height <= 0) *height = map->ly;
    return *height;
  }
  return maxHeight;
}

// The values are bitmap pixels, with y the lowest row. Without an overlap they stay unchanged and
// the result is 0.
int RasterClipToViewSource(const ViewMap* map, int* x, int* y, int* width, int* height) {
  RasterRect r{*x, *y + *height - 1, *x + *width - 1, *y}, out;
  if (!RasterIntersectRect(&out, &r, &map->source)) return 0;
  *x = out.left;
  *y = out.bottom;
  *width = WidthOf(out);
  *height = HeightOf(out);
  return 1;
}

// Has no test for emptiness: disjoint inputs give inverted edges, which RasterPlanTiles reads as
// zero tiles.
void RasterClampRect(RasterRect* out, const RasterRect* a, const RasterRect* b) {
  *out = RasterRect{Max(a->left, b->left), Min(a->top, b->top), Min(a->right, b->right),
                    Max(a->bottom, b->bottom)};
}

// Finds the tiles strictly inside r. The tiles holding its two outer edges are dropped even when
// an edge lies on a tile boundary: with tiles of 4, 4 to 19 yields 8 to 15.
void RasterAlignViewRect(RasterRect* out, const ViewMap* map, const RasterRect* r) {
  int x = r->left, y = r->bottom, w = 1, h = 1;
  RasterSnapToTiles(map, &x, &y, &w, &h);
  const int left = x + w, bottom = y + h;
  x = r->right;
  y = r->top;
  w = h = 1;
  RasterSnapToTiles(map, &x, &y, &w, &h);
  // If both edges fall in one tile, right becomes left - 1, an empty width: 5 to 6 gives 8 to 7.
  const int right = r->right >= left ? x - 1 : left - 1;
  const int top = r->top >= bottom ? y - 1 : bottom - 1;
  *out = RasterRect{left, top, right, bottom};
}

void RasterWholeBitmapTiles(RasterRect* out, const ViewMap* map, const RasterRect* r) {
  const int tw = map->bx, th = map->by;
  if (WidthOf(*r) < tw || HeightOf(*r) < th) {
    *out = RasterRect{0, -1, -1, 0};
    return;
  }
  const int left = CeilDiv(r->left - map->bitmapOriginX, tw) * tw + map->bitmapOriginX;
  // Columns before the first tile edge come off before rounding down. The rectangle is at least
  // one tile wide, so the result may be zero but not negative.
  const int width = FloorDiv(WidthOf(*r) - (left - r->left), tw) * tw;
  const int top = CeilDiv(r->top - map->bitmapOriginY, th) * th + map->bitmapOriginY;
  const int height = FloorDiv(HeightOf(*r) - (top - r->top), th) * th;
  *out = RasterRect{left, top, left + width - 1, top - height + 1};
}

// Pads the row to a multiple of 4 bytes. Type 9 packs two pixels per byte, so 5 pixels need 3
// bytes and take 4.
int RasterRowBytesOfType(int type, int n) {
  int bytes;
  switch (type) {
    case 1: bytes = 3 * n; break;
    case 3: bytes = 4 * n; break;
    case 9: bytes = (n + 1) / 2; break;
    default: bytes = n; break;  // 5, 8 and 10
  }
  return (bytes + 3) & ~3;
}

void RasterBuildViewMap(const RasterContext* context, ViewMap* map, const RasterRect* source,
                        int xPreference, int yPreference) {
  std::memset(map, 0, sizeof *map);
  // Units first, then origins: the sizes and point mappings below divide by the former and offset
  // by the latter.
  RasterComputeTileUnits(map, context, xPreference, yPreference);
  const int w = static_cast<int>(static_cast<int64_t>(map->lx) * WidthOf(*source) / map->bx);
  const int h = static_cast<int>(static_cast<int64_t>(map->ly) * HeightOf(*source) / map->by);
  RasterPoint p;
  RasterGetLogicalOrigin(&p, context);
  map->logicalOriginX = p.x;
  map->logicalOriginY = p.y;
  RasterGetBitmapOrigin(&p, context);
  map->bitmapOriginX = p.x;
  map->bitmapOriginY = p.y;
  map->source = *source;
  int ox = 0, oy = 0;
  // The top bitmap row maps to the lowest logical y, so the logical rectangle is built upward from
  // oy.
  RasterViewPointFromBitmap(&ox, &oy, map, source->left, source->top);
  RasterRect logical{ox, oy + h - 1, ox + w - 1, oy};
  RasterNormalizeRect(&map->sourceLogical, &logical);
  RasterAlignViewRect(&map->alignedLogical, map, &map->sourceLogical);
  int l = 0, t = 0, bw = 0, bh = 0;
  RasterViewPointToBitmap(&l, &t, map, map->alignedLogical.left, map->alignedLogical.bottom);
  RasterViewLengthToBitmap(&bw, &bh, map, WidthOf(map->alignedLogical),
                           HeightOf(map->alignedLogical));
  map->alignedBitmap = RasterRect{l, t, l + bw - 1, t - bh + 1};
}

// Splits the destination into a block of whole tiles and up to four strips: 0 left, 1 right, 2
// low, 3 high. Returns 0 when the destination misses the source.
int RasterPlanTiles(TileLayout* layout, const RasterDisplay*, const ViewMap* map, int x, int y,
                    int width, int height, const RasterBitmap*, const RasterPoint* offset) {
  std::memset(layout, 0, sizeof *layout);
  layout->logicalOriginX = map->logicalOriginX;
  layout->logicalOriginY = map->logicalOriginY;
  // Snapping comes before the conversion so that the size becomes whole bitmap pixels; the
  // intersections then remove the excess.
  RasterSnapToTiles(map, &x, &y, &width, &height);
  int bx = 0, by = 0, bw = 0, bh = 0;
  RasterViewPointToBitmap(&bx, &by, map, x, y);
  RasterViewLengthToBitmap(&bw, &bh, map, width, height);
  const RasterRect bitmapRect{bx, by, bx + bw - 1, by - bh + 1};
  const RasterRect logicalRect{x, y + height - 1, x + width - 1, y};
  const bool logicalSeen =
      RasterIntersectRect(&layout->visibleLogical, &logicalRect, &map->sourceLogical);
  const bool bitmapSeen = RasterIntersectRect(&layout->visibleBitmap, &bitmapRect, &map->source);
  if (!logicalSeen || !bitmapSeen) return 0;
  const RasterRect& vl = layout->visibleLogical;
  const RasterRect& vb = layout->visibleBitmap;
  // At equal scale a tile spans the visible width and at most 10 rows. Of 25 rows, 20 form two
  // tiles and 5 go to the high strip.
  if (map->oneToOne) {
    const int w = WidthOf(vl);
    const int th = Min(HeightOf(vl), 10);
    layout->tileLogicalWidth = layout->tileBitmapWidth = w;
    layout->tileLogicalHeight = layout->tileBitmapHeight = th;
    const int hh = (HeightOf(vl) / th) * th;
    layout->wholeBitmap = RasterRect{vb.left, vb.top, vb.left + w - 1, vb.top - hh + 1};
    layout->wholeLogical = RasterRect{vl.left, vl.bottom + hh - 1, vl.left + w - 1, vl.bottom};
  } else {
    layout->tileLogicalWidth = map->lx;
    layout->tileLogicalHeight = map->ly;
    layout->tileBitmapWidth = map->bx;
    layout->tileBitmapHeight = map->by;
    RasterClampRect(&layout->wholeLogical, &vl, &map->alignedLogical);
    RasterClampRect(&layout->wholeBitmap, &vb, &map->alignedBitmap);
  }
  const int dx = offset ? offset->x : 0, dy = offset ? offset->y : 0;
  // vb and wb refer to these fields, so the strips worked out below take over the shift.
  RasterOffsetRect(&layout->wholeBitmap, -dx, -dy);
  RasterOffsetRect(&layout->visibleBitmap, -dx, -dy);
  const RasterRect& wl = layout->wholeLogical;
  const RasterRect& wb = layout->wholeBitmap;
  const int wholeWidth = WidthOf(wb);
  layout->across = wholeWidth > 0 ? wholeWidth / layout->tileBitmapWidth : 0;
  // With no whole tile in the view, wl.right can be wl.left - 1; the left and right strips then
  // meet there without overlapping.
  if (vl.left <= wl.left - 1) {
    layout->leftStrip = 1;
    layout->stripLogical[0] = vl;
    layout->stripLogical[0].right = Max(vl.left, Min(vl.right, wl.left - 1));
    layout->stripBitmap[0] = vb;
    layout->stripBitmap[0].right = Max(vb.left, Min(vb.right, wb.left - 1));
  }
  if (vl.right >= wl.right + 1) {
    layout->rightStrip = 1;
    layout->stripLogical[1] = vl;
    layout->stripLogical[1].left = Max(vl.left, wl.right + 1);
    layout->stripBitmap[1] = vb;
    layout->stripBitmap[1].left = Max(vb.left, wb.right + 1);
  }
  const int wholeRows = wb.top - wb.bottom + 1;
  layout->down = wholeRows > 0 ? wholeRows / layout->tileBitmapHeight : 0;
  if (vl.bottom <= wl.bottom - 1) {
    layout->lowStrip = 1;
    layout->stripLogical[2] = vl;
    layout->stripLogical[2].top = Min(vl.top, wl.bottom - 1);
    layout->stripBitmap[2] = vb;
    // The low strip holds the lowest logical rows, hence the bitmap rows above the whole block.
    layout->stripBitmap[2].bottom = Max(vb.bottom, wb.top + 1);
  }
  if (vl.top >= wl.top + 1) {
    layout->highStrip = 1;
    layout->stripLogical[3] = vl;
    layout->stripLogical[3].bottom = Max(vl.bottom, wl.top + 1);
    layout->stripBitmap[3] = vb;
    layout->stripBitmap[3].top = Min(vb.top, wb.bottom - 1);
  }
  return 1;
}

int RasterDrawThroughViewMap(RasterDisplay* display, const RasterContext* context, HDC dc, int x,
                             int y, int width, int height, RasterBitmap* bitmap,
                             const ViewMap* map, const RasterPoint* offset) {
  const RasterPoint none{0, 0};
  if (!offset) offset = &none;
  const RasterRect destination{x, y + height - 1, x + width - 1, y};
  TileLayout layout;
  const int planned = RasterPlanTiles(&layout, display, map, x, y, width, height, bitmap, offset);
  RasterFillDisplayBackground(display, dc, &destination, &layout.visibleLogical, planned);
  // A destination with nothing of the bitmap in it counts as success once the background call is
  // done.
  if (!planned) return 1;
  return RasterDrawTiles(display, context, dc, bitmap, map, &layout);
}

namespace {

// One row of tiles at the given destination y, source y and heights.
int DrawTileRow(TileDrawer* drawer, const TileLayout* layout, TileRequest* request, int y,
                int sourceY, int height, int sourceHeight) {
  // The request is reused for the whole row: vertical fields are set once, horizontal ones per
  // tile, left to right. The first failed draw ends the row.
  request->y = y;
  request->sourceY = sourceY;
  request->height = height;
  request->sourceHeight = sourceHeight;
  if (layout->leftStrip) {
    request->x = layout->stripLogical[0].left;
    request->width = WidthOf(layout->stripLogical[0]);
    request->sourceX = layout->stripBitmap[0].left;
    request->sourceWidth = WidthOf(layout->stripBitmap[0]);
    if (!drawer->draw(drawer, layout, request)) return 0;
  }
  request->x = layout->wholeLogical.left;
  request->sourceX = layout->wholeBitmap.left;
  request->width = layout->tileLogicalWidth;
  request->sourceWidth = layout->tileBitmapWidth;
  for (int i = 0; i < layout->across; ++i) {
    if (!drawer->draw(drawer, layout, request)) return 0;
    request->x += layout->tileLogicalWidth;
    request->sourceX += layout->tileBitmapWidth;
  }
  if (layout->rightStrip) {
    request->x = layout->stripLogical[1].left;
    request->width = WidthOf(layout->stripLogical[1]);
    request->sourceX = layout->stripBitmap[1].left;
    request->sourceWidth = WidthOf(layout->stripBitmap[1]);
    if (!drawer->draw(drawer, layout, request)) return 0;
  }
  return 1;
}

}  // namespace

int RasterDrawTiles(RasterDisplay* display, const RasterContext* context, HDC dc,
                    RasterBitmap* bitmap, const ViewMap* map, const TileLayout* layout) {
  const HPALETTE previousPalette =
      display->logicalPalette ? SelectPalette(dc, display->logicalPalette, FALSE) : nullptr;
  // COLORONCOLOR makes GDI drop surplus rows and columns instead of merging them. The old mode and
  // palette go back at the end, even when no drawer could be made.
  const int previousMode = SetStretchBltMode(dc, COLORONCOLOR);
  int result = 0;
  TileDrawer* drawer = RasterMakeTileDrawer(display, map, layout, bitmap);
  if (drawer) {
    TileRequest request{};
    request.dc = dc;
    request.display = display;
    request.bitmap = bitmap;
    request.rop = RasterGdiRopForContext(display, context);
    int ok = 1;
    bool any = false;
    if (ok && layout->lowStrip) {
      any = true;
      ok = DrawTileRow(drawer, layout, &request, layout->stripLogical[2].bottom,
                       layout->stripBitmap[2].bottom, HeightOf(layout->stripLogical[2]),
                       HeightOf(layout->stripBitmap[2]));
    }
    int y = layout->wholeLogical.bottom;
    // This is the lowest bitmap row of the first tile: top 99 with 10 rows gives 90. Rows then
    // climb in logical y while stepping down in the bitmap.
    int sourceY = layout->wholeBitmap.top - layout->tileBitmapHeight + 1;
    for (int row = 0; ok && row < layout->down; ++row) {
      any = true;
      ok = DrawTileRow(drawer, layout, &request, y, sourceY, layout->tileLogicalHeight,
                       layout->tileBitmapHeight);
      y += layout->tileLogicalHeight;
      sourceY -= layout->tileBitmapHeight;
    }
    if (ok && layout->highStrip) {
      any = true;
      ok = DrawTileRow(drawer, layout, &request, layout->stripLogical[3].bottom,
                       layout->stripBitmap[3].bottom, HeightOf(layout->stripLogical[3]),
                       HeightOf(layout->stripBitmap[3]));
    }
    // An empty layout gives 0, as does a failed row.
    result = ok && any ? 1 : 0;
    RasterFreeTileDrawer(drawer);
  }
  if (previousMode) SetStretchBltMode(dc, previousMode);
  if (previousPalette) SelectPalette(dc, previousPalette, FALSE);
  return result;
}
