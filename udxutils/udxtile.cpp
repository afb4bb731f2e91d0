// The tiles of a pattern cell over an area, and the direct pattern fill
// that renders a fill's contents into a bitmap sub-device and tiles it.
#include <cmath>
#include <cstdlib>
#include <new>

#include "udxutils/udxfill.h"
#include "udxutils/udxgeom.h"

// Lays copies of a pattern cell over an area and fills paths with a pattern's rendered contents.
// The cell is read from a fill record, and a null fill gives an all-zero cell. An iterator
// measures that cell on a device once, then yields one tile rectangle per call, row by row, until
// it returns 0; its creator frees it. The direct fill does not use the iterator: it draws the
// contents into a bitmap sub-device and hands bitmap and cell to the target.
UdxTileCell UdxTileCellFromFill(const FillRecord* fill) {
  UdxTileCell c{};
  if (!fill) return c;
  c.width = FillGetI32(fill, FILL_OFF_TILE_CELL);
  c.height = FillGetI32(fill, FILL_OFF_TILE_CELL + 4);
  c.xOffset = static_cast<int16_t>(FillGetI16(fill, FILL_OFF_TILE_XOFFSET));
  c.yOffset = static_cast<int16_t>(FillGetI16(fill, FILL_OFF_TILE_YOFFSET));
  c.shift = static_cast<int16_t>(FillGetI16(fill, FILL_OFF_TILE_SHIFT));
  c.flags = static_cast<int16_t>(FillGetI16(fill, FILL_OFF_TILE_FLAGS));
  return c;
}

struct UdxTileIterator {
  RECT area;
  int64_t w, h;         // cell size after snapping (logical units)
  int64_t pitchX, pitchY;
  int64_t dx, dy, s;    // offsets and shift (logical units)
  bool columnShift;
  bool single;
  bool done;
  int64_t column, row;
  int64_t columns, rows;
  int64_t firstColumn, firstRow;
};

namespace {

// The result lies in 0 to m - 1 even for a negative a, which keeps negative offsets and shifts
// within one pitch: Mod(-30, 101) is 71.
int64_t Mod(int64_t a, int64_t m) { return m > 0 ? ((a % m) + m) % m : 0; }

// A percentage other than 0 and 100 of a length, else 0.
int64_t Part(int64_t length, int percent) {
  // A shift by 100 % counts as none. Other values are cut towards zero, so 25 % of 201 gives 50
  // and -25 % gives -50.
  if (percent == 0 || percent == 100) return 0;
  return static_cast<int64_t>(std::trunc(double(length) * percent * 0.01));
}

}  // namespace

// Sends the cell to device units and back, so that the tile size matches the device's own
// rounding. Returns null for a null argument or failed allocation; an empty cell or area gives an
// iterator that is already done.
UdxTileIterator* UdxTileIteratorCreate(const UdxTileCell* cell, UdxDevice* device, const RECT* area, int32_t single) {
  if (!cell || !device || !area) return nullptr;
  auto* it = new (std::nothrow) UdxTileIterator{};
  if (!it) return nullptr;
  it->area = *area;
  POINT logical[3] = {{0, 0}, {cell->width, 0}, {0, cell->height}};
  POINT dev[3];
  device->ToDevice(3, logical, dev);
  int64_t dw = int64_t(dev[1].x) - dev[0].x, dh = int64_t(dev[2].y) - dev[0].y;
  // Whole multiples of 8 device units, sign kept: 37 becomes 32 and -37 becomes -32. A side
  // shorter than 8 becomes 0 and ends the iteration before its first tile.
  if (cell->flags & UDX_TILE_SNAP8) {
    dw = dw / 8 * 8;  // towards zero
    dh = dh / 8 * 8;
  }
  POINT back[3] = {dev[0], {static_cast<LONG>(dev[0].x + dw), dev[0].y}, {dev[0].x, static_cast<LONG>(dev[0].y + dh)}};
  POINT l[3];
  device->FromDevice(3, back, l);
  it->w = std::llabs(int64_t(l[1].x) - l[0].x);
  it->h = std::llabs(int64_t(l[2].y) - l[0].y);
  if (dw == 0) it->w = 0;
  if (dh == 0) it->h = 0;
  // Next makes each tile w + 1 wide and h + 1 high, so neighbours share an edge coordinate without
  // a gap.
  it->pitchX = it->w + 1;
  it->pitchY = it->h + 1;
  it->single = single != 0;
  it->columnShift = (cell->flags & UDX_TILE_COLUMN_SHIFT) != 0;
  it->dx = Part(it->w, cell->xOffset);
  it->dy = Part(it->h, cell->yOffset);
  it->s = it->columnShift ? Part(it->h, cell->shift) : Part(it->w, cell->shift);
  it->done = it->w <= 0 || it->h <= 0;
  int64_t width = std::llabs(int64_t(area->right) - area->left);
  int64_t height = std::llabs(int64_t(area->top) - area->bottom);
  if (!it->done) {
    // One column or row before the area on each side where an offset or
    // shift can move the grid in; tiles that miss the area are skipped.
    it->firstColumn = -1;
    it->firstRow = -1;
    // Rounded up, plus two: a width of 250 with pitch 101 needs 3 columns, so 5 are tried, -1 to
    // 3.
    it->columns = (width + it->pitchX - 1) / it->pitchX + 2;
    it->rows = (height + it->pitchY - 1) / it->pitchY + 2;
    if (width <= 0 || height <= 0) it->done = true;
  }
  if (it->single) {
    it->firstColumn = it->firstRow = 0;
    it->columns = it->rows = 1;
  }
  // Starts one column early because Next advances before it computes a tile.
  it->column = it->firstColumn - 1;
  it->row = it->firstRow;
  return it;
}

int32_t UdxTileIteratorNext(UdxTileIterator* it, RECT* tile) {
  if (!it || !tile) return 0;
  while (!it->done) {
    if (++it->column >= it->firstColumn + it->columns) {
      it->column = it->firstColumn;
      ++it->row;
    }
    if (it->row >= it->firstRow + it->rows) {
      it->done = true;
      break;
    }
    int64_t left, top;
    if (it->single) {
      left = it->area.left;
      top = it->area.top;
    } else if (it->columnShift) {
      left = it->area.left + Mod(it->dx, it->pitchX) + it->pitchX * it->column;
      // Rows run downwards, towards smaller y, while the wrapped offset moves the column up by
      // less than one pitch.
      top = it->area.top + Mod(it->dy + it->s * it->column, it->pitchY) - it->pitchY * it->row;
    } else {
      left = it->area.left + Mod(it->dx + it->s * it->row, it->pitchX) + it->pitchX * it->column;
      top = it->area.top + Mod(it->dy, it->pitchY) - it->pitchY * it->row;
    }
    int64_t right = left + it->w + 1, bottom = top - it->h - 1;
    // Expects left below right and bottom below top in the area; tiles that only touch its edge
    // are skipped too.
    if (!it->single && (right <= it->area.left || left >= it->area.right || bottom >= it->area.top ||
                        top <= it->area.bottom))
      continue;
    auto c = [](int64_t v) {
      return static_cast<LONG>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    *tile = {c(left), c(top), c(right), c(bottom)};
    return 1;
  }
  return 0;
}

void UdxTileIteratorFree(UdxTileIterator* iterator) { delete iterator; }

int32_t UdxRenderPatternContents(UdxDevice* target, UdxDevice* stateSource, const FillRecord* fill, int32_t count,
                                 const POINT* points, const BYTE* types, const RECT* bounds) {
  if (!target || !fill) return UDX_E_STATE;
  int type = FillType(fill);
  if (type < FILL_COLORBITMAP || type > FILL_TEXTURE) return UDX_E_STATE;
  UdxTileCell cell = UdxTileCellFromFill(fill);
  if (type == FILL_TEXTURE && bounds) {
    // A texture covers the whole path: one cell over its bounds plus 10.
    cell.width = bounds->right - bounds->left + 10;
    // Bounds from 100 to 600 give a cell of 510. Without bounds the record's own cell stays in
    // use.
    cell.height = bounds->top - bounds->bottom + 10;
    cell.xOffset = cell.yOffset = cell.shift = 0;
  }
  UdxDevice* sub = target->CreateBitmapDevice(fill);
  if (!sub) return UDX_E_NO_MEMORY;
  UdxDevice* source = stateSource ? stateSource : target;
  // Going through uint32_t keeps a value with its top bit set from being sign-extended in a 64-bit
  // uintptr_t.
  uintptr_t contents = static_cast<uint32_t>(FillGetI32(fill, FILL_OFF_CONTENTS));
  // The two calls report in opposite ways: InheritState succeeds with 0, DrawPatternContents fails
  // with 0. The state must be inherited first, as the contents are drawn with it.
  if (source->InheritState(sub) != 0 || sub->DrawPatternContents(contents) == 0) {
    target->DestroyBitmapDevice(sub);
    return UDX_E_NO_MEMORY;
  }
  RasterBitmap* bitmap = target->DetachBitmap(sub);
  if (!bitmap) return UDX_E_NO_MEMORY;
  int32_t r = target->DrawRasterBitmap(bitmap, &cell, count, points, types, bounds, 0);
  target->FreeBitmap(bitmap);
  return r;
}
