// Picture maps: loading a picture into tiles, the tile cache and bilinear
// sampling.
#include "render/picmap.h"

#include <cmath>
#include <cstring>

#include "engine/colour.h"
#include "engine/surface.h"
#include "mac/appstate.h"
#include "mac/cursors.h"
#include "mac/inert.h"
#include "mac/memory.h"
#include "mac/offdraw.h"
#include "mac/offscreen.h"
#include "mac/pictures.h"
#include "mac/progress.h"
#include "mac/resources.h"
#include "mac/stdpalette.h"
#include "platform/gdi/wingdi.h"

// RndSamplePicture turns a (u, v) pair into a colour: RndLoadPictureMap cuts the picture into
// tiles when needed, RndGetImagePixel fetches four neighbouring pixels through RndSampleImagePixel
// and RndGetImageTile, and RndBilerpPixels blends them. Loading draws the picture offscreen in one
// piece when a port can be had, else once per tile. The pixels of a tile sit in a TileBlock, tied
// to its tile record by a pointer each way and linked into the list at gTileCache, most recently
// used first. RndTileCacheTrim frees blocks from the other end; a tile without a block is drawn
// again on its next use, unless the picture was the fallback. A block must leave the list before
// it is freed.
RndPictureHooks gRndPictureHooks = {};

namespace {

// Tile geometry by depth index (depths 1, 2, 4, 8, 16, 32).
struct TileGeometry {
  // Tiles are square, with this many pixels on a side. It must stay a power of two equal to 1 <<
  // shift, since sampling splits a coordinate into tile number and position inside the tile by
  // shift and mask.
  int32_t side;
  // Bytes in one row of a full tile, side * depth / 8: at depth 4, 256 * 4 / 8 = 128.
  int32_t rowBytes;
  int32_t shift;
};
// Indexed by RndDepthShift. The sides shrink as the depth grows, so a full tile holds between
// 8,192 bytes (depth 1: 256 rows of 32) and 32,768 (depths 4 and 16).
const TileGeometry kTileGeometry[6] = {
    {256, 32, 8}, {256, 64, 8}, {256, 128, 8}, {128, 128, 7}, {128, 256, 7}, {64, 256, 6},
};

// Head of the doubly linked tile list, shared by the tiles of all pictures; null when no tile is
// held.
TileBlock* gTileCache = nullptr;

void PutLE16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (uint8_t)(v >> (8 * i));
}
uint16_t GetLE16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t GetLE32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
float GetLEFloat(const uint8_t* p) {
  uint32_t v = GetLE32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// The bytes come out as blue, green, red, alpha (indices 0 to 3) whatever the processor's byte
// order. The mode switch in RndGetImagePixel and the tint code rely on these positions.
void PixelBytes(uint32_t argb, uint8_t out[4]) { PutLE32(out, argb); }
uint32_t BytesPixel(const uint8_t in[4]) { return GetLE32(in); }

// The colour table a picture of depth up to 8 reads through when it has
// none of its own: the standard table of the depth, a grey ramp at depth 2.
const uint32_t* DefaultPalette(int16_t depth) {
  // Filled on the first call and kept for the rest of the run, so the returned pointers stay valid
  // and must not be freed.
  static uint32_t tables[4][256];
  static bool made = false;
  if (!made) {
    const int16_t depths[4] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
      RGBQUAD quads[256];
      std::memset(quads, 0, sizeof(quads));
      if (depths[i] == 2) {
        // Four even grey steps: 0, 85, 170 and 255.
        for (int k = 0; k < 4; ++k) quads[k].rgbRed = quads[k].rgbGreen = quads[k].rgbBlue = (BYTE)(k * 85);
      } else {
        BrgStandardPalette(quads, depths[i]);
      }
      // Every entry is made opaque (alpha 255), so indexed pictures start without transparency.
      // Entries beyond those a depth uses are never reached, as the sampler masks the index to the
      // depth.
      for (int k = 0; k < 256; ++k)
        tables[i][k] = 0xFF000000u | ((uint32_t)quads[k].rgbRed << 16) | ((uint32_t)quads[k].rgbGreen << 8) |
                       quads[k].rgbBlue;
    }
    made = true;
  }
  switch (depth) {
    case 1: return tables[0];
    case 2: return tables[1];
    case 4: return tables[2];
    default: return tables[3];
  }
}

// Accepts a null map, so callers may fetch the image first and test for null afterwards.
PictureImage* MapImage(const SurfaceChannel* map) {
  return map ? static_cast<PictureImage*>(map->loadedPicture) : nullptr;
}

// Leaves the cursor alone while the rendering or view drawing mode flag is set, since a load may
// be started from the sampler in the middle of such work.
void SetWaitCursor(int16_t cursor) {
  if (!TbTestModeFlags(MODE_RENDERING) && !TbTestModeFlags(MODE_VIEW_DRAWING)) TbSetCursorById(cursor);
}

// Opens the map's picture: its file through the picture services, else the
// fallback picture resource.  *fallback says which.
Picture OpenMapPicture(SurfaceChannel* map, int32_t* fallback) {
  *fallback = 0;
  Picture picture = nullptr;
  // A map with no picture kind, or a program that installed no hook, goes straight to the fallback
  // resource.
  if (RndPicMapWord(map, kPictureMapKind) != kPictureKindNone && gRndPictureHooks.openPictureRelocating)
    picture = gRndPictureHooks.openPictureRelocating(map, 1);
  if (!picture) {
    Handle h = GetPicture(kFallbackPictureId);
    if (h) {
      // Detached, the handle no longer belongs to the resource file, so the caller can dispose of
      // it with KillPicture just like a picture from the hook.
      DetachResource(h);
      picture = reinterpret_cast<Picture>(h);
      *fallback = 1;
    }
  }
  return picture;
}

// The rectangle of one tile in the picture's own coordinates.
void TileRect(const PictureImage* image, int32_t index, RECT* out) {
  // Edge tiles get their reduced extent here, so the rectangle never passes the picture's own. At
  // depth 8 a picture 300 pixels wide has tiles of 128; the third one runs from left + 256 to left
  // + 300.
  int32_t rows, columns, rowBytes;
  RndTileExtent(image, index, &rows, &columns, &rowBytes);
  int32_t tr = index / image->tilesAcross, tc = index % image->tilesAcross;
  out->left = image->rect.left + tc * image->tileWidth;
  out->top = image->rect.top + tr * image->tileHeight;
  out->right = out->left + columns;
  out->bottom = out->top + rows;
}

// Copies one tile out of a port whose pixels start at the rectangle's
// top-left corner of `origin`.
int32_t LoadTileFromPort(PictureImage* image, int32_t index, GrafPort* port, const RECT* origin) {
  Ptr pixels = TbGetPortPixels(port);
  // The port gives its row length in 32-bit units, while tile rows are packed to the byte; hence
  // the separate source and tile strides handed to RndTileLoad.
  int32_t portRowBytes = TbGetPortRowLongs(port) * 4;
  if (!pixels || portRowBytes <= 0) return 0;
  RECT r;
  TileRect(image, index, &r);
  int32_t rows, columns, rowBytes;
  RndTileExtent(image, index, &rows, &columns, &rowBytes);
  // The port may be wider than the picture (at least 2 x 2) but never
  // narrower; each row copies the tile's bytes from the tile's first column.
  int32_t shift = RndDepthShift(image->depth);
  int32_t pixelsPerByteShift = shift <= 2 ? 3 - shift : 0;  // 8, 4, 2 pixels a byte
  int32_t bytesPerPixel = shift <= 3 ? 1 : (shift == 4 ? 2 : 4);
  int32_t column = r.left - origin->left;
  // Shifting the column down to a byte loses no bits, because tile columns start at multiples of
  // 256 pixels at depths below 8. At depth 1 the second tile starts at column 256, byte 32.
  int32_t byteOffset = shift <= 2 ? (column >> pixelsPerByteShift) : column * bytesPerPixel;
  const uint8_t* source = reinterpret_cast<const uint8_t*>(pixels) +
                          (ptrdiff_t)(r.top - origin->top) * portRowBytes + byteOffset;
  // Refuses a tile whose rows would run past the end of the port's rows, rather than copying bytes
  // of the following row.
  if (byteOffset + rowBytes > portRowBytes) return 0;
  return RndTileLoad(rows, &image->tiles[index], source, portRowBytes, rowBytes);
}

// Draws the picture into a port of exactly the tile's rectangle and copies
// its pixels into the tile.
int32_t DrawTileFromPicture(PictureImage* image, int32_t index, Picture picture) {
  // The port is created over the tile's rectangle, which is also passed as the origin, so the copy
  // starts at the port's first pixel.
  RECT r;
  TileRect(image, index, &r);
  GrafPort* port = RndPictureToOffscreen(picture, &r, image->depth);
  if (!port) return 0;
  int32_t ok = LoadTileFromPort(image, index, port, &r);
  DisposeGWorld(port);
  return ok;
}

// Needs one port holding the whole frame. The running offset is the sum of the sizes of the tiles
// before it; a failure stops at once and leaves the tiles already loaded for the caller to dispose
// of.
int32_t LoadTilesFromPort(PictureImage* image, GrafPort* port, const RECT* frame) {
  int32_t offset = 0;
  for (int32_t i = 0; i < image->tileCount; ++i) {
    if (!LoadTileFromPort(image, i, port, frame)) return 0;
    image->tiles[i].offset = offset;
    offset += image->tiles[i].size;
    TbProgressStep((float)(i + 1));
  }
  return 1;
}

// The way taken when no port for the whole picture could be made: it needs room for one tile at a
// time, at the price of playing the picture once for every tile.
int32_t LoadTilesFromPicture(PictureImage* image, Picture picture) {
  // The records get their sizes and running offsets first.
  int32_t offset = 0;
  for (int32_t i = 0; i < image->tileCount; ++i) {
    int32_t rows, columns, rowBytes;
    RndTileExtent(image, i, &rows, &columns, &rowBytes);
    image->tiles[i].size = rows * rowBytes;
    image->tiles[i].offset = offset;
    offset += image->tiles[i].size;
  }
  for (int32_t i = 0; i < image->tileCount; ++i) {
    if (!DrawTileFromPicture(image, i, picture)) return 0;
    TbProgressStep((float)(i + 1));
  }
  return 1;
}

// Works on Pascal strings, whose first byte is the length. What does not fit in 255 characters is
// cut: appending 10 characters to 250 copies only 5.
void AppendString(StringPtr to, ConstStr255Param from) {
  int32_t n = from[0];
  if (to[0] + n > 255) n = 255 - to[0];
  std::memcpy(to + 1 + to[0], from + 1, (size_t)n);
  to[0] = (unsigned char)(to[0] + n);
}

// The remembered blend of RndLerpPixel.
struct LerpMemo {
  uint32_t a, b;
  float t;
  uint32_t result;
  bool valid;
} gLerpMemo = {0, 0, 0.0f, 0, false};

}  // namespace

// --- Geometry --------------------------------------------------------------------

int32_t RndDepthShift(int16_t depth) {
  switch (depth) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    case 32: return 5;
    default: return -1;
  }
}

// Rounds up to whole bytes and adds no further padding: 44 pixels at depth 1 take (44 + 7) / 8 = 6
// bytes. An unknown depth gives 0.
int32_t RndPictureRowBytes(int16_t depth, int32_t w) {
  switch (depth) {
    case 1: return (w + 7) / 8;
    case 2: return (w + 3) / 4;
    case 4: return (w + 1) / 2;
    case 8: return w;
    case 16: return 2 * w;
    case 32: return 4 * w;
    default: return 0;
  }
}

// Allocates the image record with its tile array but loads no pixels. Null for an unknown depth,
// an empty or inverted rectangle, or lack of memory. The caller owns the result and frees it with
// RndDisposePictureImage.
PictureImage* RndNewPictureImage(const MacPoint* topLeft, const MacPoint* bottomRight, int16_t depth) {
  int32_t shift = RndDepthShift(depth);
  int32_t width = (int32_t)bottomRight->h - topLeft->h;
  int32_t height = (int32_t)bottomRight->v - topLeft->v;
  if (shift < 0 || width <= 0 || height <= 0) return nullptr;
  const TileGeometry& g = kTileGeometry[shift];
  int32_t across = (width + g.side - 1) / g.side;
  int32_t down = (height + g.side - 1) / g.side;
  int64_t count = (int64_t)across * down;
  // The record already contains the first tile, hence count - 1. The sum is taken in 64 bits so
  // that it can be compared with the 32-bit limit before it is narrowed.
  int64_t bytes = (int64_t)sizeof(PictureImage) + (count - 1) * (int64_t)sizeof(PictureTile);
  if (bytes > INT32_MAX) return nullptr;
  Ptr p = nullptr;
  // The clearing matters: tile blocks, mask and palette must start as null, because disposal and
  // the tile lookup test them.
  if (NewPtrClear((int32_t)bytes, &p) != noErr || !p) return nullptr;
  PictureImage* image = reinterpret_cast<PictureImage*>(p);
  image->rect.top = topLeft->v;
  image->rect.left = topLeft->h;
  image->rect.bottom = bottomRight->v;
  image->rect.right = bottomRight->h;
  image->depth = depth;
  image->rowBytes = RndPictureRowBytes(depth, width);
  image->rows = height;
  image->tileHeight = image->tileWidth = g.side;
  image->tilesAcross = across;
  image->tilesDown = down;
  // Zero here means the picture ends exactly on a tile boundary and the last tile is a full one.
  // At depth 8 a height of 300 gives 3 tiles down with 44 rows in the last; a height of 256 gives
  // 2 tiles and 0.
  image->lastRows = height % g.side;
  image->lastColumns = width % g.side;
  image->tileRowBytes = g.rowBytes;
  image->lastRowBytes = image->lastColumns ? RndPictureRowBytes(depth, image->lastColumns) : g.rowBytes;
  image->tileCount = (int32_t)count;
  return image;
}

void RndTileExtent(const PictureImage* image, int32_t index, int32_t* rows, int32_t* columns,
                   int32_t* rowBytes) {
  // Tiles are numbered row by row from the top left. The last row and the last column are tested
  // separately, so the corner tile can be short both ways.
  int32_t tr = index / image->tilesAcross, tc = index % image->tilesAcross;
  bool lastRow = tr == image->tilesDown - 1 && image->lastRows;
  bool lastColumn = tc == image->tilesAcross - 1 && image->lastColumns;
  *rows = lastRow ? image->lastRows : image->tileHeight;
  *columns = lastColumn ? image->lastColumns : image->tileWidth;
  *rowBytes = lastColumn ? image->lastRowBytes : image->tileRowBytes;
}

void RndDisposePictureImage(PictureImage* image) {
  if (!image) return;
  if (image->mask) DisposePtr(reinterpret_cast<Ptr>(image->mask));
  if (image->palette) DisposePtr(reinterpret_cast<Ptr>(image->palette));
  for (int32_t i = 0; i < image->tileCount; ++i) {
    TileBlock* block = image->tiles[i].block;
    if (!block) continue;
    // The block leaves the cache before it is freed, so the cache never
    // keeps a freed block.
    RndTileCacheUnlink(block);
    RndTileFree(block);
    image->tiles[i].block = nullptr;
  }
  DisposePtr(reinterpret_cast<Ptr>(image));
}

// --- Map words -----------------------------------------------------------------------

int16_t RndPicMapWord(const SurfaceChannel* map, int32_t offset) {
  // Numbers in params are stored byte by byte in little-endian order, so an offset needs no
  // alignment.
  return (int16_t)GetLE16(map->params + offset);
}
void RndSetPicMapWord(SurfaceChannel* map, int32_t offset, int16_t value) {
  PutLE16(map->params + offset, (uint16_t)value);
}
int32_t RndPicMapLong(const SurfaceChannel* map, int32_t offset) {
  return (int32_t)GetLE32(map->params + offset);
}
void RndSetPicMapLong(SurfaceChannel* map, int32_t offset, int32_t value) {
  PutLE32(map->params + offset, (uint32_t)value);
}
PictureImage* RndPicMapImage(const SurfaceChannel* map) { return MapImage(map); }
// Only replaces the pointer: an image already attached is not freed, which is left to the caller.
void RndSetPicMapImage(SurfaceChannel* map, PictureImage* image) { map->loadedPicture = image; }

// Meant for a map that has no image yet, since loadedPicture is cleared without disposing of what
// it pointed to. Demand loading starts switched on; with it off, RndLoadPictureMap would not open
// the picture.
void RndInitPictureMap(SurfaceChannel* map) {
  std::memset(map->params, 0, sizeof(map->params));
  RndSetPicMapWord(map, kPictureMapDepth, 8);
  RndSetPicMapLong(map, kPictureMapFlags, kPictureMapDemandLoad);
  map->loadedPicture = nullptr;
  map->movieRecord = nullptr;
}

// --- Loading -------------------------------------------------------------------------

int32_t RndPictureLoaded(const SurfaceChannel* map) {
  const PictureImage* image = MapImage(map);
  return image && (image->state & kPicturePixelsPresent) ? 1 : 0;
}

// Changes only this one flag and keeps the others. Tiles already loaded stay in place.
SurfaceChannel* RndSetMapDemandLoad(SurfaceChannel* map, int32_t on) {
  int32_t flags = RndPicMapLong(map, kPictureMapFlags);
  flags = on ? (flags | kPictureMapDemandLoad) : (flags & ~kPictureMapDemandLoad);
  RndSetPicMapLong(map, kPictureMapFlags, flags);
  return map;
}

void RndUnloadPictureMap(SurfaceChannel* map) {
  if (!map) return;
  // Disposal also takes the tiles out of the cache. The pointer is cleared afterwards so that the
  // next load starts afresh and a second unload does nothing.
  RndDisposePictureImage(MapImage(map));
  map->loadedPicture = nullptr;
}

// Returns a port covering `rect`, which the caller disposes of, or null. The current port is saved
// and put back around the drawing.
GrafPort* RndPictureToOffscreen(Picture picture, const RECT* rect, int16_t depth) {
  if (!picture || !*picture) return nullptr;
  GWorldPtr port = nullptr;
  if (NewGWorld(&port, depth, rect, nullptr, nullptr, 0) != noErr || !port) return nullptr;
  TbSavedGWorld saved;
  TbSaveGWorld(&saved);
  // Parts of the frame the picture does not draw stay white.
  RGBColor white = {0xFFFF, 0xFFFF, 0xFFFF};
  TbFillOffscreen(port, &white);
  SetGWorld(port, nullptr);
  // The picture is drawn at its own frame, not scaled to `rect`; the port clips it. That is how a
  // port the size of one tile receives just that tile's part of the picture.
  RECT frame = (*picture)->frame;
  DrawPicture(picture, &frame);
  TbRestoreGWorld(&saved);
  return port;
}

// Returns 1 at once when the pixels are there, and also when demand loading is off, even if the
// map has no image. A caller that goes on to read the image must therefore still test it for null,
// as RndSamplePicture does.
int32_t RndLoadPictureMap(SurfaceChannel* map) {
  if (!map) return 0;
  if (RndPictureLoaded(map)) return 1;
  if (!(RndPicMapLong(map, kPictureMapFlags) & kPictureMapDemandLoad)) return 1;
  SetWaitCursor(kCursorWait);

  int32_t fallback = 0;
  Picture picture = OpenMapPicture(map, &fallback);
  if (!picture || !*picture) {
    if (picture) KillPicture(picture);
    SetWaitCursor(kCursorArrow);
    return 0;
  }
  // No palette comes with a picture on this platform; depths up to 8 read
  // through the standard table of their depth.
  int16_t depth = RndPicMapWord(map, kPictureMapDepth);
  RECT frame = (*picture)->frame;
  // An image record already attached is reused with its own rectangle and depth; the depth word of
  // the map counts only when a new record is made.
  PictureImage* image = MapImage(map);
  if (!image) {
    MacPoint tl = {(int16_t)frame.top, (int16_t)frame.left};
    MacPoint br = {(int16_t)frame.bottom, (int16_t)frame.right};
    image = RndNewPictureImage(&tl, &br, depth);
    if (!image) {
      KillPicture(picture);
      SetWaitCursor(kCursorArrow);
      return 0;
    }
    map->loadedPicture = image;
  }
  // Set before the tiles exist; if loading them fails, the whole image is unloaded below, so the
  // flag does not outlive a failed load.
  image->state |= kPicturePixelsPresent;
  if (fallback)
    image->flags |= kPictureFromFallback;
  else
    image->flags &= (uint8_t)~kPictureFromFallback;
  if (image->palette) DisposePtr(reinterpret_cast<Ptr>(image->palette));
  image->palette = nullptr;

  GrafPort* port = RndPictureToOffscreen(picture, &frame, image->depth);
  if (port) {
    // With the port drawn, the picture itself is no longer needed. Clearing the pointer keeps the
    // KillPicture after the loading from disposing of it twice.
    KillPicture(picture);
    picture = nullptr;
  }

  Str255 text, part;
  TbGetString(kTxtPicLoading, text);
  // The name is a Pascal string of at most 63 characters, 64 bytes with its length. An empty name,
  // or a length beyond that, is replaced in the map itself by the untitled text, cut to the same
  // limit.
  if (map->params[kPictureMapName] == 0 || map->params[kPictureMapName] > 63) {
    TbGetString(kTxtPicUntitled, part);
    if (part[0] > 63) part[0] = 63;
    std::memcpy(map->params + kPictureMapName, part, (size_t)part[0] + 1);
  }
  AppendString(text, map->params + kPictureMapName);
  TbGetString(image->pagingFile ? kTxtPicPaging : kTxtPicTiles, part);
  AppendString(text, part);
  TbProgressBegin(text, (float)image->tileCount);

  int32_t ok;
  if (port) {
    ok = LoadTilesFromPort(image, port, &frame);
    DisposeGWorld(port);
  } else {
    ok = LoadTilesFromPicture(image, picture);
  }
  TbProgressEnd();
  if (picture) KillPicture(picture);
  if (!ok) {
    // Drops the tiles loaded so far as well, so the next call tries again from the start instead
    // of finding a half-filled image.
    RndUnloadPictureMap(map);
    SetWaitCursor(kCursorArrow);
    return 0;
  }
  SetWaitCursor(kCursorArrow);
  return RndPictureLoaded(map);
}

// Opens the picture anew for one tile and closes it again, so each missing tile costs a full
// opening and drawing. The new block reaches the cache through RndTileLoad.
OSErr RndLoadImageTile(SurfaceChannel* map, int32_t index) {
  PictureImage* image = MapImage(map);
  if (!image || index < 0 || index >= image->tileCount) return kPicMapNoImage;
  // No paging file is ever written, so the tile is drawn again from the
  // picture; a fallback picture is not opened a second time.
  if (image->flags & kPictureFromFallback) return kPicMapLoadFailed;
  Picture picture = nullptr;
  if (RndPicMapWord(map, kPictureMapKind) != kPictureKindNone && gRndPictureHooks.openPictureRelocating)
    picture = gRndPictureHooks.openPictureRelocating(map, 1);
  if (!picture) return kPicMapLoadFailed;
  int32_t ok = *picture ? DrawTileFromPicture(image, index, picture) : 0;
  KillPicture(picture);
  return ok ? (OSErr)noErr : (OSErr)kPicMapLoadFailed;
}

// Gives a pointer into the cached block, not a copy; it holds only until that tile is evicted,
// reloaded or disposed of.
OSErr RndGetImageTile(SurfaceChannel* map, int32_t index, uint8_t** pixels) {
  PictureImage* image = MapImage(map);
  if (!image || index < 0 || index >= image->tileCount) return kPicMapNoImage;
  PictureTile* tile = &image->tiles[index];
  if (!tile->block) {
    OSErr status = RndLoadImageTile(map, index);
    if (status != noErr) return status;
    if (!tile->block) return kPicMapLoadFailed;
  }
  // Moves the tile to the front of the list, which makes it the last candidate for
  // RndTileCacheTrim.
  RndTileTouch(tile->block);
  if (pixels) *pixels = tile->block->pixels();
  return noErr;
}

// --- Sampling ------------------------------------------------------------------------

OSErr RndSampleImagePixel(SurfaceChannel* map, const MacPoint* point, uint32_t* pixel) {
  PictureImage* image = MapImage(map);
  if (!map || !image || !pixel) return kPicMapNoImage;
  int32_t row = point->v, col = point->h;
  if (row < image->rect.top) row = image->rect.top;
  if (row > image->rect.bottom - 1) row = image->rect.bottom - 1;
  if (col < image->rect.left) col = image->rect.left;
  if (col > image->rect.right - 1) col = image->rect.right - 1;
  row -= image->rect.top;
  col -= image->rect.left;
  int32_t shift = RndDepthShift(image->depth);
  if (shift < 0) return kPicMapNoImage;
  const TileGeometry& g = kTileGeometry[shift];
  // At depth 8, column 300 gives tile column 300 >> 7 = 2 and, with the mask 127, column 44 inside
  // that tile.
  int32_t tc = col >> g.shift, tr = row >> g.shift;
  int32_t index = tc + tr * image->tilesAcross;
  uint8_t* pixels = nullptr;
  OSErr status = RndGetImageTile(map, index, &pixels);
  if (status != noErr) return status;
  int32_t mask = g.side - 1;
  // Tiles in a short last column are stored with their own smaller row length; using the full one
  // there would read from the wrong rows.
  int32_t rowBytes = (tc == image->tilesAcross - 1 && image->lastColumns) ? image->lastRowBytes : image->tileRowBytes;
  const uint8_t* line = pixels + (ptrdiff_t)(row & mask) * rowBytes;
  int32_t c = col & mask;
  const uint32_t* palette = image->palette ? image->palette : DefaultPalette(image->depth);
  // Below depth 8 the leftmost pixel sits in the highest bits of its byte. At depth 2, column 5 is
  // in byte 1, shifted down by 6 - 2 * 1 = 4. Depth 16 carries no alpha here and is made opaque;
  // depth 32 keeps the alpha it has.
  switch (image->depth) {
    case 1: *pixel = palette[(line[c >> 3] >> (7 - (c & 7))) & 0x1]; break;
    case 2: *pixel = palette[(line[c >> 2] >> (6 - 2 * (c & 3))) & 0x3]; break;
    case 4: *pixel = palette[(line[c >> 1] >> (4 - 4 * (c & 1))) & 0xF]; break;
    case 8: *pixel = palette[line[c]]; break;
    case 16: *pixel = 0xFF000000u | EngRGB555To888(GetLE16(line + 2 * c)); break;
    default: *pixel = GetLE32(line + 4 * c); break;
  }
  return noErr;
}

// Reads the pixel at the point moved by (dx, dy) and sets its alpha according to `mode`. A pixel
// that counts as absent is 0, transparent black, and still returns noErr, so blending fades out at
// the picture's border.
OSErr RndGetImagePixel(SurfaceChannel* map, const MacPoint* point, int32_t dx, int32_t dy, int16_t mode,
                       uint32_t* pixel) {
  PictureImage* image = MapImage(map);
  if (!image || !pixel) return kPicMapNoImage;
  int32_t row = point->v + dy, col = point->h + dx;
  bool present;
  // In masked mode the mask alone decides: one bit a pixel, highest bit first, counted from the
  // picture's top-left corner. Without a mask every position counts as present and the sampler's
  // clamping repeats the edge pixels.
  if (mode == kPixelModeMasked) {
    present = true;
    if (image->mask) {
      int32_t r = row - image->rect.top, c = col - image->rect.left;
      present = r >= 0 && c >= 0 && r < image->rows && c < (int32_t)image->rect.right - image->rect.left &&
                ((image->mask[(ptrdiff_t)r * image->maskRowBytes + (c >> 3)] >> (7 - (c & 7))) & 1);
    }
  } else {
    present = row >= image->rect.top && row < image->rect.bottom && col >= image->rect.left &&
              col < image->rect.right;
  }
  if (!present) {
    *pixel = 0;
    return noErr;
  }
  // Clamping keeps the moved point inside the 16-bit range of a MacPoint.
  MacPoint p = {(int16_t)(row < -32768 ? -32768 : row > 32767 ? 32767 : row),
                (int16_t)(col < -32768 ? -32768 : col > 32767 ? 32767 : col)};
  uint32_t v = 0;
  OSErr status = RndSampleImagePixel(map, &p, &v);
  if (status != noErr) return status;
  uint8_t b[4];
  PixelBytes(v, b);
  switch (mode) {
    case kPixelModeOpaque:
    case kPixelModeMasked:
      b[3] = 255;
      break;
    case kPixelModeWhiteKey:
      // Only exact white is keyed out, and its colour is cleared along with the alpha, so that it
      // adds no white to the blend with its neighbours.
      if (b[0] == 255 && b[1] == 255 && b[2] == 255)
        std::memset(b, 0, 4);
      else
        b[3] = 255;
      break;
    case kPixelModeAlpha:
      if (map->params[kPictureMapPremultiply] == 1) EngPremultiplyAlpha(b);
      break;
    case kPixelModeDefault:
      // The colour is scaled by the alpha before the alpha is overwritten; in the other order
      // there would be nothing left to scale by.
      if (map->params[kPictureMapPremultiply] == 1) EngPremultiplyAlpha(b);
      b[3] = 255;
      break;
    default:
      break;
  }
  *pixel = BytesPixel(b);
  return noErr;
}

// Blends all four bytes alike, alpha included, and drops the fraction: 10 and 21 at t = 0.5 give
// 15. A repeat of the previous call's exact arguments is answered from gLerpMemo.
uint32_t RndLerpPixel(uint32_t a, uint32_t b, float t) {
  if (gLerpMemo.valid && gLerpMemo.a == a && gLerpMemo.b == b && gLerpMemo.t == t) return gLerpMemo.result;
  uint32_t out = 0;
  for (int i = 0; i < 4; ++i) {
    float x = (float)((a >> (8 * i)) & 0xFF), y = (float)((b >> (8 * i)) & 0xFF);
    int32_t v = (int32_t)(t * y + (1.0f - t) * x);
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    out |= (uint32_t)v << (8 * i);
  }
  gLerpMemo = {a, b, t, out, true};
  return out;
}

// The first letter pair of weights runs across and the second down: fx blends left with right in
// both rows, then fy blends the upper result with the lower.
uint32_t RndBilerpPixels(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy) {
  uint32_t top = RndLerpPixel(p00, p10, fx);
  uint32_t bottom = RndLerpPixel(p01, p11, fx);
  return RndLerpPixel(top, bottom, fy);
}

// A 1-bit picture shows the tint where it is black and white where it is
// white: t = red / alpha picks between them, and the result is
// premultiplied again by the alpha.
static uint32_t TintMonoPixel(const SurfaceChannel* map, uint32_t pixel) {
  uint8_t b[4];
  PixelBytes(pixel, b);
  int32_t a = b[3];
  if (a <= 0) return pixel;
  // Taken before the loop, which overwrites the red byte. A blend of black and white has equal
  // colour bytes, so red over alpha is the share of white. With alpha 255 and red 51, t is 0.2,
  // and a tint component of 0.5 becomes 0.2 + 0.8 * 0.5 = 0.6.
  float t = (float)b[2] / (float)a;
  const float tint[3] = {GetLEFloat(map->params + kPictureMapTint), GetLEFloat(map->params + kPictureMapTint + 4),
                         GetLEFloat(map->params + kPictureMapTint + 8)};
  const int order[3] = {2, 1, 0};  // red, green, blue bytes
  for (int i = 0; i < 3; ++i) {
    float c = b[2] == 0 ? tint[i] : t * 1.0f + (1.0f - t) * tint[i];
    if (c < 0.0f) c = 0.0f;
    if (c > 1.0f) c = 1.0f;
    b[order[i]] = (uint8_t)(c * 255.0f * (float)a / 255.0f);
  }
  return BytesPixel(b);
}

OSErr RndSamplePicture(SurfaceChannel* map, float u, float v, int16_t mode, float out[4]) {
  if (!map || !RndLoadPictureMap(map)) return kPicMapLoadFailed;
  PictureImage* image = MapImage(map);
  if (!image) return kPicMapLoadFailed;
  float width = (float)((int32_t)image->rect.right - image->rect.left);
  float height = (float)((int32_t)image->rect.bottom - image->rect.top);
  // Maps -1 to 1 onto the centres of the first and last pixels, with v pointing up. For a picture
  // 101 wide and 51 high at the origin, u = 0 gives x = 50 and v = 0 gives y = 25; v = 1 reads the
  // top row, v = -1 the bottom one.
  float x = (u + 1.0f) * (width - 1.0f) / 2.0f + image->rect.left;
  float y = (v + 1.0f) * (1.0f - height) / 2.0f + image->rect.bottom - 1.0f;
  // Coordinates far outside the picture (a wrap left off) are held where
  // the whole part still fits a pixel position; they read the edge.
  if (!(x > -65536.0f)) x = -65536.0f;
  if (!(x < 65536.0f)) x = 65536.0f;
  if (!(y > -65536.0f)) y = -65536.0f;
  if (!(y < 65536.0f)) y = 65536.0f;
  int32_t xi = (int32_t)x, yi = (int32_t)y;
  // The conversion cuts toward zero, so negative values step down once more: -2.5 gives -3 with a
  // fraction of 0.5. An exact -2.0 gives -3 with a fraction of 1.0, which puts the full weight on
  // pixel -2 all the same.
  if (x < 0.0f) --xi;
  if (y < 0.0f) --yi;
  float fx = x - (float)xi, fy = y - (float)yi;
  MacPoint p = {(int16_t)(yi < -32768 ? -32768 : yi > 32767 ? 32767 : yi),
                (int16_t)(xi < -32768 ? -32768 : xi > 32767 ? 32767 : xi)};
  uint32_t p00, p10, p01, p11;
  OSErr s;
  // At the far edge the extra neighbour may lie outside the picture and read as 0, but there the
  // fraction is 0 and it has no weight.
  if ((s = RndGetImagePixel(map, &p, 0, 0, mode, &p00)) != noErr) return s;
  if ((s = RndGetImagePixel(map, &p, 1, 0, mode, &p10)) != noErr) return s;
  if ((s = RndGetImagePixel(map, &p, 0, 1, mode, &p01)) != noErr) return s;
  if ((s = RndGetImagePixel(map, &p, 1, 1, mode, &p11)) != noErr) return s;
  uint32_t c = RndBilerpPixels(p00, p10, p01, p11, fx, fy);
  // Tinting follows the blend, since it needs the blended share of white, and precedes the
  // unpremultiplying, since it leaves the colour multiplied by alpha.
  if (image->depth == 1) c = TintMonoPixel(map, c);
  uint8_t b[4];
  PixelBytes(c, b);
  EngUnpremultiplyAlpha(b);
  EngPackedToColorA(out, BytesPixel(b));
  return noErr;
}

// Brings x into -1 to 1 by steps of 2, the width of one repeat. A positive n limits this to n
// repeats upward from -1, a negative one to -n repeats downward from 1, and 0 sets no limit; x
// outside the limit is returned unchanged. For n = 2 that range is -1 up to but not including 3.
float RndWrapCoordinate(float x, int16_t n) {
  if (n > 0 && (x < -1.0f || x >= 2.0f * n - 1.0f)) return x;
  if (n < 0 && (x < 2.0f * n + 1.0f || x >= 1.0f)) return x;
  if (!std::isfinite(x)) return x;
  // For x = 2.5, 3.5 - 2 * 1 = 1.5 and the result is 0.5. For x = -1.5, the truncation gives 0, xp
  // is -0.5 and the result is again 0.5; the sign test is needed because truncation keeps negative
  // remainders negative.
  float xp = x + 1.0f - 2.0f * std::trunc((x + 1.0f) / 2.0f);
  return xp >= 0.0f ? xp - 1.0f : xp + 1.0f;
}

// The vertical count is negated, so repeats are counted downward from v = 1, the top edge of the
// picture, while those of u run to the right from -1.
void RndWrapUV(float* u, float* v, int16_t repeatsU, int16_t repeatsV) {
  *u = RndWrapCoordinate(*u, repeatsU);
  *v = RndWrapCoordinate(*v, (int16_t)-repeatsV);
}

// --- Tile cache ------------------------------------------------------------------------

TileBlock* RndGetTileCache() { return gTileCache; }
void RndSetTileCache(TileBlock* head) { gTileCache = head; }

// The block header and its pixels share one allocation. The pixels are not cleared, and the block
// is neither in the cache nor tied to a tile until RndTileLoad sees to both.
OSErr RndTileAlloc(int32_t bytes, TileBlock** block) {
  *block = nullptr;
  if (bytes < 0 || bytes > INT32_MAX - (int32_t)sizeof(TileBlock)) return kPicMapLoadFailed;
  Ptr p = nullptr;
  if (NewPtr((int32_t)sizeof(TileBlock) + bytes, &p) != noErr || !p) return kPicMapLoadFailed;
  TileBlock* b = reinterpret_cast<TileBlock*>(p);
  b->next = b->prev = nullptr;
  b->owner = nullptr;
  *block = b;
  return noErr;
}

void RndTileFree(TileBlock* block) {
  if (block) DisposePtr(reinterpret_cast<Ptr>(block));
}

void RndTileCacheUnlink(TileBlock* block) {
  if (!block) return;
  // A block with no predecessor is either the head or not in the list at all; comparing with
  // gTileCache tells them apart, so unlinking a block that was never pushed leaves the head alone.
  if (block->prev)
    block->prev->next = block->next;
  else if (gTileCache == block)
    gTileCache = block->next;
  if (block->next) block->next->prev = block->prev;
  block->next = block->prev = nullptr;
}

// The block must not be in the list already; RndTileTouch unlinks it first for that reason.
void RndTileCachePush(TileBlock* block) {
  block->prev = nullptr;
  block->next = gTileCache;
  if (gTileCache) gTileCache->prev = block;
  gTileCache = block;
}

void RndTileTouch(TileBlock* block) {
  if (!block || gTileCache == block) return;
  RndTileCacheUnlink(block);
  RndTileCachePush(block);
}

// Copies `rows` rows into a new block and makes it the tile's. The source may have longer rows
// than the tile; only rowBytes of each are taken. Returns 0 with the tile unchanged when the size
// is out of range or memory is short.
int32_t RndTileLoad(int32_t rows, PictureTile* tile, const uint8_t* source, int32_t sourceRowBytes,
                    int32_t rowBytes) {
  if (rows < 0 || rowBytes < 0 || (int64_t)rows * rowBytes > INT32_MAX) return 0;
  TileBlock* block = nullptr;
  if (RndTileAlloc(rows * rowBytes, &block) != noErr) return 0;
  uint8_t* d = block->pixels();
  for (int32_t r = 0; r < rows; ++r)
    std::memcpy(d + (ptrdiff_t)r * rowBytes, source + (ptrdiff_t)r * sourceRowBytes, (size_t)rowBytes);
  // The old block goes only once the new one is filled, so a failed allocation does not cost the
  // tile its pixels.
  if (tile->block) {
    RndTileCacheUnlink(tile->block);
    RndTileFree(tile->block);
  }
  block->owner = tile;
  tile->block = block;
  tile->size = rows * rowBytes;
  RndTileCachePush(block);
  return 1;
}

// Expects a block already unlinked from the cache. The owner's pointer is cleared before the block
// is freed, which is what tells RndGetImageTile to load the tile again.
void RndTileEvict(TileBlock* block) {
  if (!block) return;
  // No paging file is ever opened, so nothing is written: the tile is drawn
  // again from its picture when it is next needed.
  if (block->owner) block->owner->block = nullptr;
  RndTileFree(block);
}

// Frees tiles from the least recently used end until *bytes reaches 0 or below, or the cache is
// empty. Whole tiles go, so the count may end negative: asking for 20,000 with tiles of 16,384
// frees two and leaves -12,768.
void RndTileCacheTrim(int32_t* bytes) {
  while (*bytes > 0 && gTileCache) {
    TileBlock* last = gTileCache;
    while (last->next) last = last->next;
    RndTileCacheUnlink(last);
    // The size is read from the tile record and covers the pixels only, not the block's header. It
    // must be taken before the eviction, which frees the block that leads to the record.
    if (last->owner) *bytes -= last->owner->size;
    RndTileEvict(last);
  }
}
