// Picture maps and texture tiles.
//
// A picture-mapped surface colours an object with a picture.  The picture
// map's parameters lie in the map parameters of the surface's first channel
// (engine/surface.h, stored form, offsets below); the loaded picture is the
// channel's `loadedPicture`.  The picture is loaded on first use, cut into
// square tiles held in a most-recently-used cache, and sampled with
// bilinear filtering at map coordinates in -1..1: u = -1 is the left column,
// u = 1 the right, v = -1 the bottom row and v = 1 the top row.
//
// Tiles that the cache lets go are rebuilt from the picture when they are
// needed again; no paging file is ever made.
#pragma once

#include <cstdint>

#include "mac/mactypes.h"
#include "mac/ports.h"
#include "mac/rects.h"

struct SurfaceChannel;
struct SurfaceRecord;
typedef SurfaceRecord** Surface;

// The picture map's stored parameters (byte offsets in the channel's map
// parameters, little-endian).
enum : int32_t {
  kPictureMapName = 0,           // length-prefixed, at most 63 characters
  kPictureMapVolume = 64,        // i32
  kPictureMapKindWord = 68,      // i16: 1 for picture kind 2
  kPictureMapFolder = 72,        // i32
  kPictureMapEmbedded = 80,      // i16: picture data follows a stored copy
  kPictureMapStoredDepth = 82,   // i16
  kPictureMapDepth = 84,         // i16
  kPictureMapKind = 86,          // i16: 1 picture file, 2 sequence, 3 movie
  kPictureMapTint = 88,          // three f32: tint of 1-bit pictures
  kPictureMapState = 100,        // byte
  kPictureMapPremultiply = 101,  // byte: 1 premultiplies in pixel modes 3, 255
  kPictureMapMovieTime = 124,    // i32 milliseconds
  kPictureMapMovieScale = 128,   // i32
  kPictureMapFlags = 132,        // i32: bit 0 load on demand
  kPictureMapBackdrop = 136,     // run-time: the channel's movieRecord
  kPictureMapImage = 144,        // run-time: the channel's loadedPicture
};

enum : int32_t { kPictureMapDemandLoad = 0x1 };

enum : int16_t {
  kPictureKindNone = 0,
  kPictureKindFile = 1,
  kPictureKindSequence = 2,
  kPictureKindMovie = 3,
};

// Pixel modes of RndGetImagePixel and RndSamplePicture.
enum : int16_t {
  kPixelModeOpaque = 0,     // alpha 255
  kPixelModeMasked = 1,     // the coverage mask decides presence; alpha 255
  kPixelModeWhiteKey = 2,   // pure white becomes transparent
  kPixelModeAlpha = 3,      // premultiplied when the map asks; alpha kept
  kPixelModeDefault = 255,  // premultiplied when the map asks; alpha 255
};

enum : OSErr {
  kPicMapNoImage = 0x30000,  // no map, image or output
  kPicMapLoadFailed = -108,
};

// The fallback picture resource and the progress texts of a load.
enum : int16_t { kFallbackPictureId = 250 };
enum : int32_t {
  kTxtPicLoading = 10049,   // @text 10049
  kTxtPicPaging = 10050,    // @text 10050
  kTxtPicTiles = 10051,     // @text 10051
  kTxtPicUntitled = 10033,  // @text 10033
};

struct TileBlock;

// One tile of a picture.
struct PictureTile {
  TileBlock* block;   // the resident pixels, or null
  int32_t flags;      // bit 0: a copy is in the paging file (never set)
  int32_t offset;     // in the paging file
  int32_t size;       // rows x row bytes
  void* pagingFile;   // never opened
};

// A resident tile: most-recently-used links, the owning tile, the rows.
struct TileBlock {
  TileBlock* next;
  TileBlock* prev;
  PictureTile* owner;
  uint8_t* pixels() { return reinterpret_cast<uint8_t*>(this + 1); }
};

enum : uint8_t { kPictureFromFallback = 0x4 };
enum : int16_t { kPicturePixelsPresent = 0x1 };

// A loaded picture cut into tiles (index = tile row x tiles across + tile
// column).
struct PictureImage {
  MacRect rect;          // the picture in its own coordinates
  uint8_t flags;         // kPictureFromFallback
  int16_t state;         // kPicturePixelsPresent
  int16_t depth;         // 1, 2, 4, 8, 16 or 32
  uint8_t* mask;         // optional coverage mask, one bit per pixel
  int32_t maskRowBytes;
  void* pagingFile;      // never opened
  int32_t rowBytes;      // of the whole picture
  int32_t rows;
  uint32_t* palette;     // depths up to 8; 2^depth entries
  int32_t tileHeight, tileWidth;
  int32_t tilesDown, tilesAcross;
  int32_t lastRows;      // rows of the last tile row, 0 when even
  int32_t lastColumns;   // columns of the last tile column, 0 when even
  int32_t tileRowBytes;
  int32_t lastRowBytes;  // row bytes of the last tile column
  int32_t tileCount;
  PictureTile tiles[1];
};

// The table index 0..5 of a depth 1, 2, 4, 8, 16, 32; -1 for another.
int32_t RndDepthShift(int16_t depth);
// Row bytes of a picture of width w at the depth.
int32_t RndPictureRowBytes(int16_t depth, int32_t width);

// A new image of the rectangle (top-left, bottom-right) and depth with its
// tile grid and cleared tile records; null for a bad depth or size, or out
// of memory.
PictureImage* RndNewPictureImage(const MacPoint* topLeft, const MacPoint* bottomRight, int16_t depth);
// Frees the mask, the palette and every tile block, then the image.
void RndDisposePictureImage(PictureImage* image);
// The rows and columns of one tile.
void RndTileExtent(const PictureImage* image, int32_t index, int32_t* rows, int32_t* columns,
                   int32_t* rowBytes);

// The map's stored words.
int16_t RndPicMapWord(const SurfaceChannel* map, int32_t offset);
void RndSetPicMapWord(SurfaceChannel* map, int32_t offset, int16_t value);
int32_t RndPicMapLong(const SurfaceChannel* map, int32_t offset);
void RndSetPicMapLong(SurfaceChannel* map, int32_t offset, int32_t value);
PictureImage* RndPicMapImage(const SurfaceChannel* map);
void RndSetPicMapImage(SurfaceChannel* map, PictureImage* image);
// The parameters of a new picture map (depth 8, kind 0, no tint, no image,
// demand-load flag set).
void RndInitPictureMap(SurfaceChannel* map);

// 1 when the pixels are present afterwards, 0 when they could not be loaded.
int32_t RndLoadPictureMap(SurfaceChannel* map);
// 1 when the map has an image whose pixels are present.
int32_t RndPictureLoaded(const SurfaceChannel* map);
SurfaceChannel* RndSetMapDemandLoad(SurfaceChannel* map, int32_t on);
// Frees the image and clears the map's image.
void RndUnloadPictureMap(SurfaceChannel* map);

// Makes the tile resident, moves it to the front of the cache and gives its
// rows.  0, 0x30000 without an image, or the load status.
OSErr RndGetImageTile(SurfaceChannel* map, int32_t index, uint8_t** pixels);
// A tile brought back from the picture.  0, or -108.
OSErr RndLoadImageTile(SurfaceChannel* map, int32_t index);
// The 32-bit colour (0xAARRGGBB) of the pixel at (v row, h column), clamped
// into the picture.  0, 0x30000 without a map, image or output, or the tile
// status.
OSErr RndSampleImagePixel(SurfaceChannel* map, const MacPoint* point, uint32_t* pixel);
// The pixel at the point moved by (dx, dy), adjusted by the pixel mode;
// absent pixels (outside the picture, or outside the mask in mode 1) are 0.
OSErr RndGetImagePixel(SurfaceChannel* map, const MacPoint* point, int32_t dx, int32_t dy,
                       int16_t mode, uint32_t* pixel);
// Per byte trunc(t x b + (1 - t) x a).
uint32_t RndLerpPixel(uint32_t a, uint32_t b, float t);
// top = lerp(p00, p10, fx), bottom = lerp(p01, p11, fx), lerp(top, bottom,
// fy); the last blend of each lerp is remembered and reused.
uint32_t RndBilerpPixels(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, float fx, float fy);
// The bilinear sample at (u, v) as red, green, blue, alpha floats 0..1,
// colours divided by the alpha.  0, or -108 when the picture cannot be had.
OSErr RndSamplePicture(SurfaceChannel* map, float u, float v, int16_t mode, float out[4]);
// Folds x with period 2 into -1..1 (n = 0: endless; see the source).
float RndWrapCoordinate(float x, int16_t repeats);
void RndWrapUV(float* u, float* v, int16_t repeatsU, int16_t repeatsV);

// --- Tile cache -----------------------------------------------------------------
// One list of resident blocks of the current document's pictures, the most
// recently used first.  The document layer keeps one head per document.
TileBlock* RndGetTileCache();
void RndSetTileCache(TileBlock* head);
// Copies `rows` rows of `rowBytes` from the source (rows `sourceRowBytes`
// apart) into a new block at the front of the cache, which becomes the
// tile's block; its size becomes rows x row bytes.  1, or 0 out of memory.
int32_t RndTileLoad(int32_t rows, PictureTile* tile, const uint8_t* source, int32_t sourceRowBytes,
                    int32_t rowBytes);
// Frees the block (already unlinked) and clears its tile's block.
void RndTileEvict(TileBlock* block);
// Evicts least recently used blocks while *bytes is above 0, lowering it by
// each tile's size.
void RndTileCacheTrim(int32_t* bytes);
// To the front of the cache.
void RndTileTouch(TileBlock* block);
void RndTileCachePush(TileBlock* block);
void RndTileCacheUnlink(TileBlock* block);
// A block with room for `bytes` of pixels; 0 or -108.
OSErr RndTileAlloc(int32_t bytes, TileBlock** block);
void RndTileFree(TileBlock* block);

// --- Pictures --------------------------------------------------------------------
// What the picture services give the picture maps and the backdrop, filled
// by the layer that opens picture files.
struct RndPictureHooks {
  // Opens the map's picture file (kind 1) or movie frame (kind 3), following
  // a moved file when `relocate` is set.  Unset: null, no picture.
  Picture (*openPictureRelocating)(SurfaceChannel* map, int32_t relocate);
  // The picture services' source mode: 1 while the backdrop is loaded, 2
  // while the reflection map is sampled, 0 otherwise.  Unset: nothing.
  void (*setPictureSourceMode)(int16_t mode);
};
extern RndPictureHooks gRndPictureHooks;

// Draws the picture into a new 32-bit offscreen port of the rectangle
// (top-left at the rectangle's corner); null when the port cannot be made.
GrafPort* RndPictureToOffscreen(Picture picture, const RECT* rect, int16_t depth);

// Fills the surface evaluation's picture hooks and the scene model's
// picture-map hooks (initPictureMap, unloadPictureMap, advancePictureMap,
// pictureSurfaceChanged) with the calls of this module and the environment.
void RndInstallPictureHooks();
