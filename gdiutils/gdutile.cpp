// Pattern fills on a device context: two-colour bitmap tiles and the
// client-drawn tiles of colour bitmap, vector and texture fills, laid out
// from the reference box over the bounds.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "color/clrdevice.h"
#include "gdiutils/gdudcint.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/surfdraw.h"

namespace {

// Fields of the tiled fill types.
enum {
  // Byte positions within the fill record, read with the 16-bit and 32-bit getters. They must
  // match the record as it is stored.
  TILE_OFF_HANDLE = 4,
  TILE_OFF_WIDTH = 8,
  TILE_OFF_HEIGHT = 12,
  TILE_OFF_OFFSETX = 16,
  TILE_OFF_OFFSETY = 18,
  TILE_OFF_STAGGER = 20,
  TILE_OFF_FLAGS = 22,
  TILE_OFF_FOREGROUND = 24,
  TILE_OFF_BACKGROUND = 36,
  // Shares position 24 with the foreground colour: the two-colour painter reads colours there, the
  // client painter reads four 32-bit edges in the order left, top, right, bottom.
  TILE_OFF_CONTENTRECT = 24,
};

// b - a held to the 32-bit range (content rectangles come from files).
int Span(LONG a, LONG b) { return static_cast<int>(std::clamp<int64_t>(int64_t(b) - a, INT_MIN, INT_MAX)); }

// A shift by nothing or by a whole tile gives the same pattern, so both count as no shift.
bool Trivial(int percent) { return percent == 0 || percent == 100; }
// Rounds to the nearest multiple of 8 but never below 8: 11 gives 8, 12 gives 16 and 3 gives 8.
int Snap8(int v) { return std::max(8, ((v + 4) / 8) * 8); }

// Where the tiles fall in device units. MakeLayout fills it once, then a painter asks Range for
// the candidate tiles, Position for the corner of each, Rect for its ordered rectangle and Visible
// whether to draw it. A step from tile to tile is the tile size times the scaling factor, signed
// by the direction, so mirrored axes need no special case.
struct Layout {
  int tw = 1, th = 1;  // device tile size
  int fx = 1, fy = 1;
  int sx = 1, sy = 1;  // device direction from the box's left/top toward right/bottom
  int64_t x0 = 0, y0 = 0;
  // Offsets across and down, and the stagger added with each further row or column, in tile pixels
  // before the scaling factor. MakeLayout holds them from 0 to below one tile.
  int u = 0, v = 0, g = 0;
  // When set, the stagger moves whole columns up or down; otherwise it moves rows sideways.
  bool columns = false;
  int cols = 1, rows = 1;
  RECT bounds{};  // device, ordered
  RECT band{};
  bool useBand = false;

  int64_t StepX() const { return int64_t(tw) * fx * sx; }
  int64_t StepY() const { return int64_t(th) * fy * sy; }
  // Device corner (the left/top of the box side) of tile (c, r).
  void Position(int c, int r, int64_t* x, int64_t* y) const {
    int64_t X = StepX(), Y = StepY();
    if (columns) {
      *x = x0 + int64_t(u) * fx * sx + c * X;
      // The stagger grows with the column and wraps at the tile height: with a height of 100 and a
      // stagger of 50, column 3 gives 150, which wraps to 50. The product is taken in 64 bits
      // because the column number can be large.
      int64_t ay = std::llabs(Y) ? (int64_t(c) * g * fy) % std::llabs(Y) : 0;
      *y = y0 + (ay + int64_t(v) * fy) * sy + r * Y;
    } else {
      *y = y0 + int64_t(v) * fy * sy + r * Y;
      int64_t ax = std::llabs(X) ? (int64_t(r) * g * fx) % std::llabs(X) : 0;
      *x = x0 + (ax + int64_t(u) * fx) * sx + c * X;
    }
  }
  // The tile's device rectangle, ordered.
  RECT Rect(int64_t x, int64_t y) const {
    int64_t x2 = x + StepX(), y2 = y + StepY();
    // Half the integer range on each side keeps right minus left within 32 bits, so a painter can
    // subtract the edges without overflow.
    auto c = [](int64_t v) { return static_cast<LONG>(std::clamp<int64_t>(v, INT_MIN / 2, INT_MAX / 2)); };
    return RECT{c(std::min(x, x2)), c(std::min(y, y2)), c(std::max(x, x2)), c(std::max(y, y2))};
  }
  // The tiles that can meet the bounds: index ranges along each axis, one
  // more on each side for the stagger and offset shifts.
  void Range(int* c0, int* c1, int* r0, int* r1) const {
    auto span = [](int64_t origin, int64_t step, LONG low, LONG high, int count, int* a, int* b) {
      // A zero step would divide by zero; 1 stands in for it.
      int64_t s = std::llabs(step) ? step : 1;
      // The end index is exclusive. With origin 0, step 50 and bounds from 120 to 260 the
      // quotients are 2 and 5, giving tiles 0 up to but not including 7. The margin also covers
      // the division rounding toward zero on the negative side.
      int64_t i0 = (int64_t(low) - origin) / s, i1 = (int64_t(high) - origin) / s;
      // On a mirrored axis the low edge gives the higher index.
      if (i0 > i1) std::swap(i0, i1);
      *a = static_cast<int>(std::clamp<int64_t>(i0 - 2, 0, count));
      *b = static_cast<int>(std::clamp<int64_t>(i1 + 2, 0, count));
    };
    span(x0, StepX(), bounds.left, bounds.right, cols, c0, c1);
    span(y0, StepY(), bounds.top, bounds.bottom, rows, r0, r1);
  }
  // IntersectRect reports nothing for empty rectangles, so bounds emptied by the clip box hide all
  // the tiles.
  bool Visible(const RECT& r) const {
    RECT out;
    if (!IntersectRect(&out, &r, &bounds)) return false;
    if (useBand && !IntersectRect(&out, &r, &band)) return false;
    return true;
  }
};

RECT DeviceRect(DrawSurface* surface, const RECT* r) {
  POINT p[2] = {{r->left, r->top}, {r->right, r->bottom}};
  SurfLPtoDP(surface, p, p, 2);
  // The mapping may turn an axis over, so the corners are put in order. The added unit takes in
  // the last pixel, as right and bottom edges are exclusive.
  return RECT{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x) + 1,
              std::max(p[0].y, p[1].y) + 1};
}

// The common tiling geometry of both painters.
void MakeLayout(UdxGdiParams* context, const RECT* reference, const RECT* bounds, const FillRecord* fill, int type,
                bool snapOffsets, Layout* l) {
  DrawSurface* surface = context->surface;
  GduScalingFactors(surface, &l->fx, &l->fy);
  POINT ref[2] = {{reference->left, reference->top}, {reference->right, reference->bottom}};
  SurfLPtoDP(surface, ref, ref, 2);
  // Taken from the mapped reference box, so tiling starts at its logical left and top even when
  // that is the device's right or bottom.
  l->sx = ref[1].x >= ref[0].x ? 1 : -1;
  l->sy = ref[1].y >= ref[0].y ? 1 : -1;
  int flags = fill->bytes[TILE_OFF_FLAGS];
  if (type == FILL_TEXTURE) {
    // A texture is one tile that fills the reference box, divided by the scaling factor that the
    // step multiplies in again.
    l->tw = std::max<int>(1, std::abs(ref[1].x - ref[0].x) / l->fx);
    l->th = std::max<int>(1, std::abs(ref[1].y - ref[0].y) / l->fy);
  } else {
    GduDeviceTileSize(surface, FillGetI32(fill, TILE_OFF_WIDTH), FillGetI32(fill, TILE_OFF_HEIGHT),
                      (flags & 0x02) != 0, &l->tw, &l->th);
  }
  l->bounds = DeviceRect(surface, bounds);
  // Tiles outside the context's clip box would never show.
  RECT clip;
  if (GetClipBox(surface->hdc, &clip) != ERROR) {
    clip.right += 1;
    clip.bottom += 1;
    // When the bounds and the clip box do not meet, the empty rectangle makes Visible refuse each
    // tile.
    if (!IntersectRect(&l->bounds, &l->bounds, &clip)) l->bounds = RECT{0, 0, 0, 0};
  }
  if (context->bandActive && GduTechnology(surface) == DT_RASPRINTER) {
    l->band = DeviceRect(surface, &context->bandRect);
    l->useBand = true;
  }
  l->x0 = ref[0].x;
  l->y0 = ref[0].y;
  // A texture has no offsets or stagger, and its column and row counts stay at 1.
  if (type == FILL_TEXTURE) return;
  int ox = FillGetI16(fill, TILE_OFF_OFFSETX), oy = FillGetI16(fill, TILE_OFF_OFFSETY);
  int st = FillGetI16(fill, TILE_OFF_STAGGER);
  l->columns = (flags & 0x01) != 0;
  // Percent of the tile size: 25 percent of 80 pixels gives 20. The product is formed in 64 bits
  // before the division.
  l->u = Trivial(ox) ? 0 : static_cast<int>(int64_t(ox) * l->tw / 100);
  l->v = Trivial(oy) ? 0 : static_cast<int>(int64_t(oy) * l->th / 100);
  l->g = Trivial(st) ? 0 : static_cast<int>(int64_t(st) * (l->columns ? l->th : l->tw) / 100);
  // Rounds to whole multiples of 8 to agree with the snapped tile size: 20 becomes 24. Only the
  // client painter asks for this.
  if (snapOffsets && (flags & 0x02)) {
    l->u = ((l->u + 4) / 8) * 8;
    l->v = ((l->v + 4) / 8) * 8;
    l->g = ((l->g + 4) / 8) * 8;
  }
  // Negative percentages pull tiles the other way; held within a tile.
  l->u %= std::max(l->tw, 1);
  l->v %= std::max(l->th, 1);
  l->g %= std::max(l->columns ? l->th : l->tw, 1);
  // The remainder keeps the sign, so -30 in a tile of 100 is still -30 here and becomes 70.
  if (l->u < 0) l->u += l->tw;
  if (l->v < 0) l->v += l->th;
  if (l->g < 0) l->g += l->columns ? l->th : l->tw;
  int64_t X = l->StepX(), Y = l->StepY();
  // An offset pushes the first tile inward and would bare the box's edge, so the tiling begins one
  // step earlier. With a step of 100 and an offset of 30 the first tile starts at -70 and still
  // covers 0.
  if (!Trivial(ox)) l->x0 -= X;
  if (!Trivial(oy)) l->y0 -= Y;
  // The stagger can push a row or column inward by up to a tile as well, so it needs a step back
  // of its own.
  if (!Trivial(st)) {
    if (l->columns) l->y0 -= Y;
    else l->x0 -= X;
  }
  // Measured from the moved origin, so the steps back are counted in.
  int64_t dx = std::llabs(int64_t(ref[1].x) - l->x0), dy = std::llabs(int64_t(ref[1].y) - l->y0);
  // Rounds the distance up to whole tiles and adds one: 250 units at a step of 100 give 3 plus 1.
  // The cap bounds the index range when tiny tiles meet a huge box.
  l->cols = static_cast<int>(std::min<int64_t>((dx + std::llabs(X) - 1) / std::max<int64_t>(std::llabs(X), 1) + 1, 100000));
  l->rows = static_cast<int>(std::min<int64_t>((dy + std::llabs(Y) - 1) / std::max<int64_t>(std::llabs(Y), 1) + 1, 100000));
}

// Restores the context when the scope ends, whichever way it is left. Level 0 means the save
// failed, and then nothing is restored, since that would undo an earlier save of the caller.
struct SavedDC {
  DrawSurface* surface;
  int level;
  explicit SavedDC(DrawSurface* s) : surface(s), level(SurfSaveDC(s)) {}
  ~SavedDC() {
    if (level) SurfRestoreDC(surface, -1);
  }
};

}  // namespace

void GduDeviceTileSize(DrawSurface* surface, int tileWidth, int tileHeight, int snap, int* width, int* height) {
  int fx, fy;
  GduScalingFactors(surface, &fx, &fy);
  // Mapping two points and taking the difference drops the origin of the mapping; the absolute
  // value drops the sign that only asks for mirroring.
  POINT p[2] = {{0, 0}, {tileWidth, tileHeight}};
  SurfLPtoDP(surface, p, p, 2);
  int64_t w = std::llabs(int64_t(p[1].x) - p[0].x) / fx, h = std::llabs(int64_t(p[1].y) - p[0].y) / fy;
  // At least one pixel, so later divisions and bitmaps have a size, and at most 1048576, so the
  // narrowing to int holds.
  w = std::clamp<int64_t>(w, 1, 1 << 20);
  h = std::clamp<int64_t>(h, 1, 1 << 20);
  if (snap) {
    w = Snap8(static_cast<int>(w));
    h = Snap8(static_cast<int>(h));
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
}

// Can be called on an empty cache, as zero slots are passed over and freed ones are set to zero.
void GduTileCacheClear() {
  GduTileCache& c = GduState().cache;
  for (HmHandle& h : c.slots)
    if (h) {
      HmFree(h);
      h = 0;
    }
  c.valid = false;
  c.contentId = 0;
  c.width = c.height = c.strips = 0;
}

// Gives the module fresh buffers for a fill nested within the current one and returns a record of
// the old ones for GduSwapInBuffers. The state changes only after the last allocation has
// succeeded, so a result of 0 leaves the current buffers in use.
HmHandle GduSwapOutBuffers() {
  GduRenderState& s = GduState();
  HmHandle record = 0, points = 0, counts = 0, groups = 0;
  void *r = nullptr, *p = nullptr, *c = nullptr, *g = nullptr;
  if (!HmAllocLock(&record, &r, 6 * sizeof(void*) + 3 * sizeof(HmHandle))) return 0;
  if (!HmAllocLock(&points, &p, kGduPointsA * sizeof(PathPoint)) || !HmAllocLock(&counts, &c, kGduCounts * 4) ||
      !HmAllocLock(&groups, &g, kGduCounts * 4)) {
    if (points) HmUnlockFree(&points);
    if (counts) HmUnlockFree(&counts);
    if (groups) HmUnlockFree(&groups);
    HmUnlockFree(&record);
    return 0;
  }
  // The record: handle and address of point buffer A, of count buffer A and
  // of the group counts (which a nested fill uses too).
  struct Saved {
    HmHandle h[3];
    void* a[3];
  };
  Saved* saved = static_cast<Saved*>(r);
  saved->h[0] = s.pointsAHandle, saved->a[0] = s.pointsA;
  saved->h[1] = s.countsAHandle, saved->a[1] = s.countsA;
  saved->h[2] = s.countsBHandle, saved->a[2] = s.countsB;
  s.pointsAHandle = points, s.pointsA = static_cast<PathPoint*>(p);
  s.countsAHandle = counts, s.countsA = static_cast<int32_t*>(c);
  s.countsBHandle = groups, s.countsB = static_cast<int32_t*>(g);
  // Only the record is unlocked; the old buffers stay locked, which keeps the saved addresses
  // valid until they return.
  HmUnlock(record);
  return record;
}

int GduSwapInBuffers(HmHandle record) {
  GduRenderState& s = GduState();
  // Must have the same layout as the structure written by GduSwapOutBuffers.
  struct Saved {
    HmHandle h[3];
    void* a[3];
  };
  Saved* saved = static_cast<Saved*>(HmLock(record, 2));
  if (!saved) return 0;
  // The nested buffers are freed first, because the next statements overwrite their handles.
  // Nested swaps must come back in the reverse order.
  HmUnlockFree(&s.pointsAHandle);
  HmUnlockFree(&s.countsAHandle);
  HmUnlockFree(&s.countsBHandle);
  s.pointsAHandle = saved->h[0], s.pointsA = static_cast<PathPoint*>(saved->a[0]);
  s.countsAHandle = saved->h[1], s.countsA = static_cast<int32_t*>(saved->a[1]);
  s.countsBHandle = saved->h[2], s.countsB = static_cast<int32_t*>(saved->a[2]);
  HmUnlockFree(&record);
  return 1;
}

// Builds a one-bit tile in device size from the fill's bitmap and blits it over the layout with
// the two colours as brushes. In clip mode the background is painted first as polygons and one
// blit pass adds the foreground; otherwise each colour has its own pass. Returns 0 when the bitmap
// is refused or a drawing step fails.
int GduPaintMonoPattern(UdxGdiParams* context, const PathPoint* points, int pointCount, const RECT* reference,
                        const RECT* bounds, int fillType, FillRecord* fill, int clipMode, const int32_t* counts,
                        int polygons) {
  DrawSurface* surface = context->surface;
  HmHandle handle = static_cast<HmHandle>(GduGetI32(fill->bytes + TILE_OFF_HANDLE));
  const BYTE* dib = handle ? static_cast<const BYTE*>(HmLock(handle, 2)) : nullptr;
  if (!dib) return 0;
  DWORD size = HmGetSize(handle);
  auto u32 = [&](int at) { return static_cast<uint32_t>(GduGetI32(dib + at)); };
  auto u16 = [&](int at) { return GduGetU16(dib + at); };
  // The header, the two palette entries and every row must lie in the block.
  bool ok = size >= 48 && u32(0) == 40;
  // A negative height, which marks a top-down bitmap, fails the range test below.
  int bw = ok ? static_cast<int>(u32(4)) : 0, bh = ok ? static_cast<int>(u32(8)) : 0;
  ok = ok && bw >= 1 && bw <= 256 && bh >= 1 && bh <= 256 && u16(12) == 1 && u16(14) == 1 && u32(16) == 0 &&
       u32(32) == 0 && u32(36) == 0;
  int stride = ((bw + 31) / 32) * 4;
  // Added up in 64 bits, so the comparison with the block size cannot wrap.
  ok = ok && uint64_t(48) + uint64_t(stride) * bh <= size;
  if (!ok) {
    HmUnlock(handle);
    return 0;
  }
  // Monochrome bitmap rows are top-down and word aligned.
  int wordStride = ((bw + 15) / 16) * 2;
  std::vector<BYTE> rows(size_t(wordStride) * bh);
  // The stored rows run from the bottom up, so the last one is copied first.
  for (int y = 0; y < bh; ++y) std::memcpy(&rows[size_t(y) * wordStride], dib + 48 + size_t(bh - 1 - y) * stride, wordStride);
  HmUnlock(handle);
  HBITMAP pattern = CreateBitmap(bw, bh, 1, 1, rows.data());
  if (!pattern) return 0;
  Layout l;
  MakeLayout(context, reference, bounds, fill, fillType, false, &l);
  if (int64_t(l.tw) * l.th > 0x60000) {
    // Takes the largest whole multiple of the bitmap that stays under the limit: for 64 by 64, k
    // ends at 9, as 81 x 4096 is below 0x60000 and 100 x 4096 is not.
    int k = 1;
    while (int64_t(k + 1) * bw * (k + 1) * bh < 0x60000) ++k;
    if (int64_t(k) * bw * k * bh >= 0x60000) k = 1;
    l.tw = k * bw, l.th = k * bh;
  }
  HDC dc = surface->hdc;
  HDC source = CreateCompatibleDC(dc), tileDC = CreateCompatibleDC(dc);
  HBITMAP tile = CreateBitmap(l.tw, l.th, 1, 1, nullptr);
  HBRUSH foreground = nullptr, background = nullptr;
  int result = 0;
  if (source && tileDC && tile) {
    HGDIOBJ oldSource = SelectObject(source, pattern), oldTile = SelectObject(tileDC, tile);
    SetStretchBltMode(tileDC, BLACKONWHITE);
    bool mirror = FillGetI32(fill, TILE_OFF_WIDTH) < 0, flip = FillGetI32(fill, TILE_OFF_HEIGHT) < 0;
    // A negative extent mirrors the copy, and it then has to start at the last pixel: a width of 8
    // starts at 7 and runs by -8.
    StretchBlt(tileDC, mirror ? l.tw - 1 : 0, flip ? l.th - 1 : 0, mirror ? -l.tw : l.tw, flip ? -l.th : l.th, source,
               0, 0, bw, bh, SRCCOPY);
    ColourRecord fg, bg;
    ClrRecordLoad(&fg, fill->bytes + TILE_OFF_FOREGROUND);
    ClrRecordLoad(&bg, fill->bytes + TILE_OFF_BACKGROUND);
    foreground = ClrCreateDeviceBrush(context->colourContext, dc, &fg, context->colourMode);
    background = ClrCreateDeviceBrush(context->colourContext, dc, &bg, context->colourMode);
    if (foreground && background) {
      result = 1;
      if (clipMode && points && pointCount >= 2) {
        // The null pen keeps the polygons from growing by an outline.
        HGDIOBJ oldBrush = SelectObject(dc, background), oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        int oldFill = SetPolyFillMode(dc, context->polyFillMode == WINDING ? WINDING : ALTERNATE);
        // Without a list of counts the points form a single polygon.
        int32_t one[2] = {pointCount, 0};
        if (!GduPaintPolygons(context, points, counts ? counts : one, counts ? polygons : 1, pointCount)) result = 0;
        SetPolyFillMode(dc, oldFill);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
      }
      SavedDC saved(surface);
      // A one-bit source takes its colours from the target's text and background colour, so black
      // and white here hand the tile's bits on unchanged to the raster operation.
      COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0)), oldBk = SetBkColor(dc, RGB(255, 255, 255));
      int oldStretch = SetStretchBltMode(dc, COLORONCOLOR);
      auto pass = [&](HBRUSH brush, DWORD rop) {
        HGDIOBJ old = SelectObject(dc, brush);
        int c0, c1, r0, r1;
        l.Range(&c0, &c1, &r0, &r1);
        for (int r = r0; r < r1 && result; ++r)
          for (int c = c0; c < c1 && result; ++c) {
            int64_t x, y;
            l.Position(c, r, &x, &y);
            RECT t = l.Rect(x, y);
            if (!l.Visible(t)) continue;
            POINT corner{t.left, t.top};
            GduObserve(GDU_DRAW_BLIT, &corner, 1);
            // A failed blit ends both loops and also keeps a second pass from drawing.
            if (!StretchBlt(dc, t.left, t.top, t.right - t.left, t.bottom - t.top, tileDC, 0, 0, l.tw, l.th, rop))
              result = 0;
          }
        SelectObject(dc, old);
      };
      if (result) {
        if (clipMode) {
          pass(foreground, GetROP2(dc) == R2_NOTCOPYPEN ? 0x8B0666 : 0xB8074A);
        } else {
          pass(foreground, 0x9A0709);
          pass(background, 0x6A01E9);
        }
      }
      SetStretchBltMode(dc, oldStretch);
      SetTextColor(dc, oldText);
      SetBkColor(dc, oldBk);
    }
    // A bitmap cannot be deleted while it is selected, so the old ones go back first.
    SelectObject(source, oldSource);
    SelectObject(tileDC, oldTile);
  }
  if (foreground) DeleteObject(foreground);
  if (background) DeleteObject(background);
  if (tile) DeleteObject(tile);
  if (source) DeleteDC(source);
  if (tileDC) DeleteDC(tileDC);
  DeleteObject(pattern);
  return result;
}

namespace {

// Calls the client for its contents with the fill's buffers set aside and
// the module's fill state kept from what the client draws.
int CallContents(UdxGdiParams* context, FillRecord* fill, DrawSurface* target) {
  GduRenderState& s = GduState();
  // The cache is moved aside and emptied, so a nested fill cannot free or reuse the tiles of the
  // fill in progress.
  GduTileCache cache = s.cache;
  std::memset(&s.cache, 0, sizeof s.cache);
  bool stopped = s.stopped;
  RECT* bounds = s.bounds;
  int answer = context->player.fillContents
                   ? context->player.fillContents(fill, reinterpret_cast<uintptr_t>(target), context->player.context)
                   : 0;
  // Frees what the nested fill cached before the saved entries overwrite its handles.
  GduTileCacheClear();
  s.cache = cache;
  s.stopped = stopped;
  s.bounds = bounds;
  return answer;
}

}  // namespace

// Has the client draw its contents, either straight onto the context for each tile or once into a
// memory bitmap that is then blitted to all the visible tiles. Large tiles are drawn in strips,
// and strips can be kept for the next fill with the same contents and size. A client that stops is
// reported through the module's stopped flag, while the result tells of failures in the drawing
// itself.
int GduPaintClientPattern(UdxGdiParams* context, const RECT* reference, const RECT* bounds, FillRecord* fill,
                          int clipMode, const int32_t* counts, int polygons, int fillType) {
  DrawSurface* surface = context->surface;
  HDC dc = surface->hdc;
  GduRenderState& s = GduState();
  // Read before anything is selected, as the direct branch sets another mode.
  int rop2 = GetROP2(dc);
  DWORD blit = clipMode ? (rop2 == R2_NOTCOPYPEN ? NOTSRCCOPY : SRCCOPY) : SRCINVERT;
  // The client may start fills of its own, which would overwrite the buffers of this one.
  HmHandle swap = GduSwapOutBuffers();
  if (!swap) return 0;
  Layout l;
  MakeLayout(context, reference, bounds, fill, fillType, true, &l);
  int raw = l.tw, rawH = l.th;
  int flags = fill->bytes[TILE_OFF_FLAGS];
  int planes = GetDeviceCaps(dc, PLANES), bits = GetDeviceCaps(dc, BITSPIXEL);
  // Rows are padded to 16 bits per plane: 100 pixels at 32 bits and one plane take 7 x 2 x 32 =
  // 448 bytes.
  int64_t bytes = int64_t((raw + 15) / 16) * 2 * std::max(planes, 1) * std::max(bits, 1) * rawH;
  // A tile too big for memory is drawn directly, as is a clipped texture unless the device is a
  // raster printer.
  bool direct = bytes > 0x600000 || (fillType == FILL_TEXTURE && clipMode && GduTechnology(surface) != DT_RASPRINTER);
  LONG cl = GduGetI32(fill->bytes + TILE_OFF_CONTENTRECT), ct = GduGetI32(fill->bytes + TILE_OFF_CONTENTRECT + 4);
  LONG cr = GduGetI32(fill->bytes + TILE_OFF_CONTENTRECT + 8), cb = GduGetI32(fill->bytes + TILE_OFF_CONTENTRECT + 12);
  bool mirror = FillGetI32(fill, TILE_OFF_WIDTH) < 0, flip = FillGetI32(fill, TILE_OFF_HEIGHT) < 0;
  uint32_t contentId = static_cast<uint32_t>(GduGetI32(fill->bytes + TILE_OFF_HANDLE));
  int result = 1;
  bool stopped = false;
  {
    SavedDC saved(surface);
    if (direct) {
      SetROP2(dc, clipMode ? (rop2 == R2_NOTCOPYPEN ? R2_NOTCOPYPEN : R2_COPYPEN) : R2_NOTXORPEN);
      int c0, c1, r0, r1;
      l.Range(&c0, &c1, &r0, &r1);
      for (int r = r0; r < r1 && !stopped; ++r)
        for (int c = c0; c < c1 && !stopped; ++c) {
          int64_t x, y;
          l.Position(c, r, &x, &y);
          RECT t = l.Rect(x, y);
          if (!l.Visible(t)) continue;
          // Set up afresh for each tile, since the client may leave another mapping behind.
          // Anisotropic mode lets the contents stretch differently along each axis.
          SurfSetMapMode(surface, MM_ANISOTROPIC);
          // Mirroring swaps the edge the contents start from, and the extent below changes sign to
          // match.
          SurfSetWindowOrg(surface, mirror ? cr : cl, flip ? cb : ct, nullptr);
          SurfSetWindowExt(surface, Span(mirror ? cr : cl, mirror ? cl : cr), Span(flip ? cb : ct, flip ? ct : cb), nullptr);
          // The extent carries the direction of the tiling, so the contents grow from the tile's
          // corner toward the far side of the box.
          SurfSetViewportExt(surface, l.tw * l.fx * l.sx, l.th * l.fy * l.sy, nullptr);
          SurfSetViewportOrg(surface, static_cast<int>(x), static_cast<int>(y), nullptr);
          POINT corner{t.left, t.top};
          GduObserve(GDU_DRAW_BLIT, &corner, 1);
          if (!CallContents(context, fill, surface)) stopped = true;
        }
      SelectObject(dc, GetStockObject(NULL_PEN));
    } else {
      if (flags & 0x02) {
        l.tw = Snap8(l.tw);
        l.th = Snap8(l.th);
      }
      int64_t tileBytes = int64_t((l.tw + 15) / 16) * 2 * std::max(planes, 1) * std::max(bits, 1) * l.th;
      int stripH = l.th, strips = 1;
      if (tileBytes > 0xc000) {
        // Keeps each strip near the byte limit: a tile 200 rows high with 100000 bytes gives 200 /
        // 3 + 1 = 67 rows, and so three strips of 67, 67 and 66.
        stripH = static_cast<int>(l.th / (tileBytes / 0xc000 + 1) + 1);
        strips = (l.th + stripH - 1) / stripH;
      }
      DrawSurface* memory = SurfCreateCompatible(surface);
      HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, l.tw, stripH) : nullptr;
      if (!memory || !bitmap) {
        result = 0;
      } else {
        HGDIOBJ oldBitmap = SelectObject(memory->hdc, bitmap);
        // The strip count is compared too, as each slot holds the bits of one strip and fits only
        // the same division.
        bool hit = s.cache.valid && s.cache.contentId == contentId && s.cache.width == l.tw &&
                   s.cache.height == l.th && s.cache.strips == strips;
        bool caching = strips <= 16 && !hit;
        // With no buffer the call returns the number of bytes the whole bitmap needs.
        LONG stripBytes = GetBitmapBits(bitmap, 0, nullptr);
        SetStretchBltMode(dc, COLORONCOLOR);
        for (int k = 0; k < strips && result && !stopped; ++k) {
          int first = k * stripH, height = std::min(stripH, l.th - first);
          bool loaded = false;
          if (hit && s.cache.slots[k]) {
            if (void* p = HmLock(s.cache.slots[k], 2)) {
              SetBitmapBits(bitmap, static_cast<DWORD>(HmGetSize(s.cache.slots[k])), p);
              HmUnlock(s.cache.slots[k]);
              loaded = true;
            }
          }
          // A slot that is empty or cannot be locked falls back to drawing, even on a hit.
          if (!loaded) {
            SurfInitMapping(memory);
            PatBlt(memory->hdc, -1, -1, l.tw + 2, stripH + 2, WHITENESS);
            SurfSetMapMode(memory, MM_ANISOTROPIC);
            SurfSetWindowOrg(memory, mirror ? cr : cl, flip ? cb : ct, nullptr);
            SurfSetWindowExt(memory, Span(mirror ? cr : cl, mirror ? cl : cr), Span(flip ? cb : ct, flip ? ct : cb), nullptr);
            // Shifts the whole tile up so that this strip lands at the top of the bitmap: with
            // first at 67, tile row 67 comes to row 0. The extent stays that of the full tile.
            SurfSetViewportOrg(memory, 0, -first, nullptr);
            SurfSetViewportExt(memory, l.tw, l.th, nullptr);
            SetROP2(memory->hdc, R2_COPYPEN);
            if (!CallContents(context, fill, memory)) {
              stopped = true;
              break;
            }
            // The blits below read the bitmap in pixels, so the client's scaling must be gone.
            SurfInitMapping(memory);
            if (caching && stripBytes > 0) {
              HmHandle slot = HmAlloc(1, 0, static_cast<DWORD>(stripBytes));
              void* p = slot ? HmLock(slot, 2) : nullptr;
              if (p) {
                GetBitmapBits(bitmap, stripBytes, p);
                HmUnlock(slot);
                s.cache.slots[k] = slot;
              } else {
                if (slot) HmFree(slot);
                // Running out of memory only gives up the caching; the fill goes on.
                caching = false;
              }
            }
          }
          int c0, c1, r0, r1;
          l.Range(&c0, &c1, &r0, &r1);
          for (int r = r0; r < r1 && result; ++r)
            for (int c = c0; c < c1 && result; ++c) {
              int64_t x, y;
              l.Position(c, r, &x, &y);
              RECT t = l.Rect(x, y);
              if (!l.Visible(t)) continue;
              // The strip's first row is scaled like the tile itself, so the strips join without
              // gaps.
              POINT corner{t.left, t.top + first * l.fy};
              GduObserve(GDU_DRAW_BLIT, &corner, 1);
              if (!StretchBlt(dc, t.left, t.top + first * l.fy, l.tw * l.fx, height * l.fy, memory->hdc, 0, 0, l.tw,
                              height, blit))
                result = 0;
            }
        }
        // Marked valid only after the last strip is stored and drawn, so a stopped or failed fill
        // is never taken for a hit.
        if (caching && !stopped && result) {
          s.cache.valid = true;
          s.cache.contentId = contentId;
          s.cache.width = l.tw;
          s.cache.height = l.th;
          s.cache.strips = strips;
        }
        SelectObject(memory->hdc, oldBitmap);
      }
      if (bitmap) DeleteObject(bitmap);
      if (memory) SurfDelete(memory);
    }
  }
  if (!GduSwapInBuffers(swap)) result = 0;
  // Set here at the end because CallContents puts back the flag it found on entry.
  if (stopped) s.stopped = true;
  return result;
}
