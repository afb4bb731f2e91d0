// The pieces behind RasterDrawBitmapToDC and RasterPaintView: the view map
// that fixes a seamless tile grid, the tile plan of one destination, the
// tile drawers that convert and output each tile, the view output paths of
// RasterPaintView and the display dither kernels they run per band.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/wingdi.h"
#include "raster/rbdither.h"
#include "raster/rbtypes.h"

// Carries a bitmap to a device context by two routes, tiles and whole-view paths. For tiles, a
// ViewMap ties logical to bitmap coordinates, a TileLayout is planned from it for one destination,
// and a TileDrawer made from that layout draws one TileRequest after another until it is freed.
// The order matters, because the drawer sizes its buffers from the layout and cannot grow them
// later. The view paths share one signature so that RasterChooseViewPath can return whichever
// suits the display and bitmap. Both routes end in GDI calls that take a DIB header, a colour
// table and a raster operation.
struct RasterDisplay;

// ---------------------------------------------------------------------------
// View map and tiles

struct ViewMap {
  int32_t lx, ly, bx, by;            // tile units, logical and bitmap
  int32_t rlx, rly, rbx, rby;        // reduced signed extents
  int32_t oneToOne;
  int32_t logicalOriginX, logicalOriginY, bitmapOriginX, bitmapOriginY;
  // These four are RasterRects, so right and top are the last column and row inside and a width is
  // right - left + 1.
  RasterRect sourceLogical;
  RasterRect source;
  RasterRect alignedLogical;
  RasterRect alignedBitmap;
};

// The plan for one destination. The tile drawers read just the four tile sizes and the logical
// origin from it; the rectangles and strips describe how the area is cut up.
struct TileLayout {
  // Upper limits for every request: the drawer's buffers are allocated at these sizes and the
  // drawers do not check a request against them. Which pair sizes a buffer depends on whether the
  // drawer scales before or after storing the tile.
  int32_t tileLogicalWidth, tileLogicalHeight, tileBitmapWidth, tileBitmapHeight;
  RasterRect visibleLogical;
  RasterRect wholeLogical;
  RasterRect visibleBitmap;
  RasterRect wholeBitmap;
  int32_t across, down;
  int32_t leftStrip, rightStrip, lowStrip, highStrip;
  RasterRect stripLogical[4];  // left, right, low, high
  RasterRect stripBitmap[4];
  // Zero point of the ordered dither. It must be the same for all tiles of a picture, or the
  // pattern would jump at the joins.
  int32_t logicalOriginX, logicalOriginY;
};

// One tile to draw, given twice: as a place on the device and as a block of bitmap pixels. The
// drawers scale from the second to the first.
struct TileRequest {
  int32_t x, y;           // destination, the tile's smallest logical y
  // Bitmap rows count upward from here, so the block's top row is sourceY + sourceHeight - 1.
  int32_t sourceX, sourceY;  // the tile's bottom bitmap row
  // Size on the device. It may be smaller than the layout's tile, in which case only part of the
  // buffers is filled and output.
  int32_t width, height;
  // Size in bitmap pixels; with width and height it sets the scale, and the two axes may differ.
  int32_t sourceWidth, sourceHeight;
  HDC dc;
  RasterDisplay* display;
  // Has to be the bitmap the drawer was made for, since its type, depth and palette decided the
  // drawer's buffers and kernel.
  RasterBitmap* bitmap;
  // Passed to StretchDIBits unchanged, so it must already be a GDI raster operation code.
  DWORD rop;
};

int RasterComputeTileUnits(ViewMap* map, const RasterContext* context, int xPreference,
                           int yPreference);
void RasterBuildViewMap(const RasterContext* context, ViewMap* map, const RasterRect* source,
                        int xPreference, int yPreference);
void RasterSnapToTiles(const ViewMap* map, int* x, int* y, int* width, int* height);
int RasterSnapToTilesLimited(const ViewMap* map, int* x, int* y, int* width, int* height,
                             int maxWidth, int maxHeight);
int RasterClipToViewSource(const ViewMap* map, int* x, int* y, int* width, int* height);
void RasterViewRectToBitmap(const ViewMap* map, int* outX, int* outY, int* outWidth,
                            int* outHeight, int x, int y, int width, int height);
// The outputs come first and the map after them, unlike RasterViewRectToBitmap, which takes the
// map first.
void RasterViewPointToBitmap(int* outX, int* outY, const ViewMap* map, int x, int y);
void RasterViewPointFromBitmap(int* outX, int* outY, const ViewMap* map, int x, int y);
void RasterViewLengthToBitmap(int* outWidth, int* outHeight, const ViewMap* map, int width,
                              int height);
void RasterViewLengthToLogical(int* outWidth, int* outHeight, const ViewMap* map, int width,
                               int height);
void RasterClampRect(RasterRect* out, const RasterRect* a, const RasterRect* b);
void RasterAlignViewRect(RasterRect* out, const ViewMap* map, const RasterRect* logical);
void RasterWholeBitmapTiles(RasterRect* out, const ViewMap* map, const RasterRect* bitmapRect);
// Padded row bytes of n pixels of a type (1, 3, 5, 8, 9, 10).
int RasterRowBytesOfType(int type, int n);
// Fills the layout, so it has to succeed before RasterMakeTileDrawer is called with it.
int RasterPlanTiles(TileLayout* layout, const RasterDisplay* display, const ViewMap* map, int x,
                    int y, int width, int height, const RasterBitmap* bitmap,
                    const RasterPoint* offset);
int RasterDrawThroughViewMap(RasterDisplay* display, const RasterContext* context, HDC dc, int x,
                             int y, int width, int height, RasterBitmap* bitmap,
                             const ViewMap* map, const RasterPoint* offset);
// Takes the map and the layout as const: both must be complete by now.
int RasterDrawTiles(RasterDisplay* display, const RasterContext* context, HDC dc,
                    RasterBitmap* bitmap, const ViewMap* map, const TileLayout* layout);

// ---------------------------------------------------------------------------
// Tile drawers

struct TileDrawer;
// Returns 0 on failure. A success may be any other value, since the drawers pass on what
// StretchDIBits gave.
typedef int (*TileDrawFunc)(TileDrawer* drawer, const TileLayout* layout,
                            const TileRequest* request);

// Owns its four bitmaps, the error row and the header, which RasterFreeTileDrawer releases; the
// display and sourcePalette are borrowed. A drawer holds the pixels of one tile at a time, so it
// cannot serve two tiles at once.
struct TileDrawer {
  RasterDisplay* display;
  // The tile unpacked to a byte for each pixel, used only for 4-bit paletted bitmaps and null for
  // the others.
  RasterBitmap* nibbles;
  // Receives the tile in the bitmap's own colour type. It owns its pixels, and the two fields
  // below may be headers over them.
  RasterBitmap* source;
  // The tile after colour conversion: a buffer of its own for CMYK, otherwise a header over
  // source. In a mono drawer it lies over the whole bitmap instead.
  RasterBitmap* view;
  // What GDI is given. It has pixels of its own when a kernel writes another format or when the
  // tile is enlarged, and is otherwise a header over view or, for mono, over source.
  RasterBitmap* output;
  // Set together with the kernel: 1 for the error diffusion kernels, 0 for ordered and plain ones
  // and when there is no kernel.
  int32_t useErrors;
  // Null unless useErrors is set. It is cleared before each tile.
  int16_t* errors;
  // Size in bytes, not in 16-bit elements: 624 bytes are 312 values.
  int32_t errorBytes;
  // The bitmap's own palette, or null; a mono drawer does not set it.
  RasterPalette* sourcePalette;
  // Null means that the pixels go out without dithering.
  DitherSpanFunc kernel;
  // Chosen once at setup. The buffers are laid out for this one function, so calling a different
  // drawer function on the same drawer would find buffers of the wrong size or type.
  TileDrawFunc draw;
  // Describes output at full tile size with its colour table behind it, and is reused for each
  // tile.
  BITMAPINFO* header;
};

// Gives null for a null display, layout or bitmap, for a type it cannot draw or when memory runs
// out, and then leaves nothing to free. The map is not read.
TileDrawer* RasterMakeTileDrawer(RasterDisplay* display, const ViewMap* map,
                                 const TileLayout* layout, RasterBitmap* bitmap);
// Accepts null and drawers that were only partly set up.
void RasterFreeTileDrawer(TileDrawer* drawer);
// Used on deep screens when no kernel is needed and neither display option claims the scaling.
int RasterDrawTileGdiScaled(TileDrawer* drawer, const TileLayout* layout, const TileRequest* request);
// Used on deep screens for tiles narrower on the device than in the bitmap, if optionB is set and
// there is no kernel.
int RasterDrawTileShrunk(TileDrawer* drawer, const TileLayout* layout, const TileRequest* request);
// Used on deep screens for widened tiles if optionA is set, and for any tile that needs a kernel.
int RasterDrawTileEnlarged(TileDrawer* drawer, const TileLayout* layout, const TileRequest* request);
// Used on palette screens for all but one-bit bitmaps, with or without a kernel.
int RasterDrawTileDithered(TileDrawer* drawer, const TileLayout* layout, const TileRequest* request);
int RasterDrawTileMono(TileDrawer* drawer, const TileLayout* layout, const TileRequest* request);
// Makes an empty buffer that matches the bitmap's type and borrows its palette; no pixels are
// copied. The caller frees it, and must do so while the palette still exists.
RasterBitmap* RasterMakeTileBuffer(const RasterBitmap* bitmap, int width, int height);
// Returns 0 unless the target has 8 and the source 4 bits per pixel. Both rectangles must describe
// areas of the same size.
int RasterExpandNibbles(RasterBitmap* target, const RasterRect* targetRect,
                        const RasterBitmap* source, const RasterRect* sourceRect);
// Sets the drawer's kernel and error flag for a source class (1 RGB,
// 5 grey, 10 paletted; a grey source with a palette counts as paletted).
void RasterSelectDisplayKernel(TileDrawer* drawer, int sourceClass,
                               const RasterPalette* sourcePalette);
// The header of a tile buffer (null for types without one); free with
// RasterFreeBlock.
BITMAPINFO* RasterMakeTileDibHeader(const RasterBitmap* buffer);
// The 256 entries a grey buffer without palette shows by the display's
// grey view; greys pass the display's colour management when asked.
void RasterFillGreyViewTable(const RasterDisplay* display, RGBQUAD* table, bool manage);
// Fills the table from the buffer's type and palette, the screen depth and the halftone mode, so
// it has to be filled again if one of these changes.
void RasterFillTileColourTable(const RasterDisplay* display, const RasterBitmap* buffer,
                               RGBQUAD* table);
// Pixels are three bytes, blue first, and are changed in place. There is no stride parameter, so
// the tile drawers pass one row at a time.
int RasterDisplayManageRgbRows(const RasterDisplay* display, int width, int rows, uint8_t* rgb);
// Reads four-channel rows and writes three-byte ones to a separate buffer. A nonzero `plain`
// leaves the display's proof setting out of the conversion.
int RasterDisplayManageCmykRows(const RasterDisplay* display, int width, int rows, uint8_t* rgb,
                                const uint8_t* cmyk, int plain);
// For pictures whose pixels are indices: the table is converted once instead of each pixel.
int RasterDisplayManageColourTable(const RasterDisplay* display, int count, RGBQUAD* table);

// Test seam: the draw function of each tile as it is drawn.
typedef void (*TileDrawSpy)(TileDrawFunc draw, DitherSpanFunc kernel, const TileRequest* request);
// The spy is called just before the output of a tile, so a tile that fails earlier is not
// reported.
void RasterSetTileDrawSpy(TileDrawSpy spy);

// ---------------------------------------------------------------------------
// View output paths

typedef int (*RasterViewPath)(RasterDisplay* display, RasterContext* context, HDC dc,
                              RasterBitmap* bitmap, int x, int y, int width, int height);
// This and the paths below must keep exactly the parameter list of RasterViewPath, or
// RasterChooseViewPath could not return them.
int RasterViewGeneric(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
// The 236-colour paths cover RGB, CMYK and grey; unlike the 16-colour and mono groups, this one
// has no paletted member.
int RasterViewRgbTo236(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewCmykTo236(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewGreyTo236(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewMonoToMono(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewRgbTo16(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewCmykTo16(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewGreyTo16(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewPalettedTo16(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewRgbToMono(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewCmykToMono(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewGreyToMono(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
int RasterViewPalettedToMono(RasterDisplay*, RasterContext*, HDC, RasterBitmap*, int, int, int, int);
// The path RasterPaintView takes for a display and a bitmap.
RasterViewPath RasterChooseViewPath(const RasterDisplay* display, const RasterBitmap* bitmap);

int RasterAlignDisplayRect(const RasterContext* context, const RasterBitmap* bitmap, int* x, int* y,
                           int* width, int* height, int* paddedRowBytes, int* rowBytes);
int RasterAlignDisplayRectFwd(const RasterContext* context, const RasterBitmap* bitmap, int* x,
                              int* y, int* width, int* height, int* paddedRowBytes, int* rowBytes);
// Arguments after the display follow the order of StretchDIBits, from the device context to the
// raster operation.
int RasterOutputDib(const RasterDisplay* display, HDC dc, int x, int y, int width, int height,
                    int sourceX, int sourceY, int sourceWidth, int sourceHeight, const void* bits,
                    const BITMAPINFO* header, UINT usage, DWORD rop);
DWORD RasterGdiRop(int displayRop);
DWORD RasterGdiRopForContext(const RasterDisplay* display, const RasterContext* context);
int RasterMakeMonoBlitDC(HDC dc, HDC* memory);
HBITMAP RasterMonoBitmapToDdb(const RasterBitmap* bitmap);
int RasterStretchMonoBitmap(HDC dc, HDC memory, const RasterBitmap* bitmap, int x, int y, int width,
                            int rows, DWORD rop);
// The fixed colour tables of the paths.
void RasterFixed236DibTable(RGBQUAD* table);
// Also used by the tile drawers, for 4-bit output and for mode 6.
void RasterFixed16DibTable(RGBQUAD* table);

// Test seam: the largest band buffer of the paths (65,535 bytes).
void RasterSetViewBandLimitForTests(int bytes);

// ---------------------------------------------------------------------------
// Display dither kernels (rows in memory order, row 0 the band's bottom)

int RasterDitherGreyTo236Diffused(const RasterContext* progress, int width, int rows,
                                  uint8_t* target, int targetStride, const RasterPalette* fixed,
                                  const uint8_t* source, int sourceStride, const uint8_t* screen,
                                  int16_t* errors);
// The errors row belongs to the caller, so it must stay allocated for as long as the bands of a
// picture are being dithered.
int RasterDitherRgbTo236Diffused(const RasterContext* progress, int width, int rows,
                                 uint8_t* target, int targetStride, const RasterPalette* fixed,
                                 const uint8_t* source, int sourceStride, const uint8_t* screen,
                                 int16_t* errors, int errorOffset);
// Has the same parameter list as RasterDitherRgbTo236Diffused, so a caller can swap one for the
// other.
int RasterDitherRgbTo236DiffusedGreys(const RasterContext* progress, int width, int rows,
                                      uint8_t* target, int targetStride,
                                      const RasterPalette* fixed, const uint8_t* source,
                                      int sourceStride, const uint8_t* screen, int16_t* errors,
                                      int errorOffset);
// Ordered kernels take a phase in place of an error row. A band that starts lower in the picture
// therefore needs its own phaseY for the pattern to continue.
int RasterDitherRgbTo236Ordered(const RasterContext* progress, int width, int rows,
                                uint8_t* target, int targetStride, const uint8_t* source,
                                int sourceStride, int phaseX, int phaseY, const uint8_t* screen);
int RasterQuantizeRgbTo236(const RasterContext* progress, int width, int rows, uint8_t* target,
                           int targetStride, const uint8_t* source, int sourceStride);
int RasterDitherGreyTo236Ordered(const RasterContext* progress, int width, int rows,
                                 uint8_t* target, int targetStride, const uint8_t* source,
                                 int sourceStride, int phaseX, int phaseY);
// A mono target packs eight pixels to a byte, so a pointer alone cannot name the first pixel;
// bitOffset gives the rest.
int RasterDitherRgbToMonoDiffused(const RasterContext* progress, int width, int rows,
                                  uint8_t* target, int targetStride, int bitOffset,
                                  const uint8_t* source, int sourceStride, int16_t* errors);
// Source bytes are indices here, hence the extra palette to turn them into colours.
int RasterDitherPalettedToMonoDiffused(const RasterContext* progress, int width, int rows,
                                       uint8_t* target, int targetStride, int bitOffset,
                                       const uint8_t* source, int sourceStride,
                                       const RasterPalette* palette, int16_t* errors);
int RasterDitherGreyToMonoDiffused(const RasterContext* progress, int width, int rows,
                                   uint8_t* target, int targetStride, int bitOffset,
                                   const uint8_t* source, int sourceStride, int16_t* errors);
int RasterDitherRgbToMonoOrdered(const RasterContext* progress, int width, int rows,
                                 uint8_t* target, int targetStride, int bitOffset, int firstRow,
                                 const uint8_t* source, int sourceStride, int phaseX, int phaseY,
                                 const DitherMatrix* matrix);
int RasterDitherPalettedToMonoOrdered(const RasterContext* progress, int width, int rows,
                                      uint8_t* target, int targetStride, int bitOffset,
                                      int firstRow, const uint8_t* source, int sourceStride,
                                      const RasterPalette* palette, int phaseX, int phaseY,
                                      const DitherMatrix* matrix);
int RasterDitherGreyToMonoOrdered(const RasterContext* progress, int width, int rows,
                                  uint8_t* target, int targetStride, int bitOffset, int firstRow,
                                  const uint8_t* source, int sourceStride, int phaseX, int phaseY,
                                  const DitherMatrix* matrix);
int RasterDitherRgbTo16Ordered(const RasterContext* progress, int width, int rows,
                               uint8_t* target, int targetStride, const uint8_t* source,
                               int sourceStride, int phaseX, int phaseY);
// The diffused 16-colour kernels need the fixed palette, which their ordered counterparts do
// without.
int RasterDitherRgbTo16Diffused(const RasterContext* progress, int width, int rows,
                                uint8_t* target, int targetStride, const RasterPalette* fixed,
                                const uint8_t* source, int sourceStride, int16_t* errors);
int RasterDitherGreyTo16Ordered(const RasterContext* progress, int width, int rows,
                                uint8_t* target, int targetStride, const uint8_t* source,
                                int sourceStride, int phaseX, int phaseY);
int RasterDitherGreyTo16Diffused(const RasterContext* progress, int width, int rows,
                                 uint8_t* target, int targetStride, const RasterPalette* fixed,
                                 const uint8_t* source, int sourceStride, int16_t* errors);
int RasterDitherPalettedTo16Ordered(const RasterContext* progress, int width, int rows,
                                    uint8_t* target, int targetStride, const uint8_t* source,
                                    int sourceStride, const RasterPalette* palette, int phaseX,
                                    int phaseY);
// Takes two palettes of the same type: `fixed` for the target and `palette` for the source
// indices. Swapping them would still compile.
int RasterDitherPalettedTo16Diffused(const RasterContext* progress, int width, int rows,
                                     uint8_t* target, int targetStride,
                                     const RasterPalette* fixed, const uint8_t* source,
                                     int sourceStride, const RasterPalette* palette,
                                     int16_t* errors);
