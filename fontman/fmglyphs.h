// Text drawn by the font manager itself: runs of characters drawn with the
// platform's text output where that is exact, else glyph by glyph, either
// through the font manager's own glyph rasteriser (monochrome bitmaps kept
// in the glyph cache shared by all slots) or as filled outlines; and glyph
// bitmaps for downloading a font to a printer.
#pragma once

#include "fontman/fontman.h"
#include "platform/base/windef.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/surface.h"

// Draws `count` characters, one position per character (x, y pairs in the
// selection's coordinates, mapped through the selection's transform), in
// the surface's current brush colour.  In the case modes the codes are
// upper-cased in place; in small-caps mode the lower-case letters are drawn
// with the linked reduced font.  1 when everything was drawn; a slot that
// owns a display information context draws nothing (0).
BOOL FmDrawCharRun(FontHandle handle, int count, WORD* codes, const POINT* positions);
// The same for one slot, without the small-caps split.
BOOL FmDrawChars(FontHandle handle, int count, WORD* codes, const POINT* positions);

// Fills a glyph outline (flag bytes as glyph outlines have them) as
// polygons with one PolyPolygon call in the context's brush, without a
// pen, ALTERNATE fill: Beziers flattened into as many steps (32, halved
// while needed) as 64 KB of points allow, repeated points dropped, each
// contour closed, contours of fewer than 4 points (the closing one counted)
// dropped, at most 100 polygons; a polygon starting where an earlier one
// starts is turned until it does not (or nudged a pixel right).  The points
// go through the transform with the position added.  0 when the points do
// not fit or the platform fails.
BOOL FmFillOutline(HDC dc, POINT position, const POINT* points, const BYTE* flags, int count,
                   const XfMatrix* transform);

// The work bitmap of the rasteriser: rows padded to 16 bits, top row first,
// 1 bits background and 0 bits glyph; `left` and `top` place it in device
// units (y up).
struct FmGlyphBitmapInfo {
  LONG width, height, left, top;
};
// Scan-converts the glyph of `code` of the handle's font, in the device
// space of `surface`, into the work bitmap, or finds it in the glyph cache.
// 1 when the work bitmap holds the glyph; 0 for a glyph the rasteriser does
// not take (more than 2000 pixels, a box outside -2000..2000, more than
// 8000 16-bit words) or a failure.  The optional outputs get its size and
// place.
BOOL FmRasterizeGlyph(DrawSurface* surface, FontHandle handle, UINT code, LONG* width, LONG* height, LONG* left,
                      LONG* top);
// Paints the surface's brush through the work bitmap's glyph with its
// origin at (x, y) in logical units; the background pixels stay as they
// were.  1 on success.
BOOL FmBlitGlyph(DrawSurface* surface, LONG x, LONG y);
// A run of glyph blits on one surface: the raster operation, the printer's
// scaling and the context's state for the blits (transparent background,
// black on white, colour-on-colour stretching) are taken and set once, at
// the run's start, and the state is put back at its end.  Between the two
// nothing but glyph blits may draw on the surface.  FmBlitGlyph is a run of
// one glyph.
struct FmGlyphBlitRun {
  DrawSurface* surface = nullptr;
  DWORD rop = 0;
  LONG sx = 1, sy = 1;
  int level = 0;  // the saved state's level while the run is open
};
BOOL FmGlyphBlitBegin(DrawSurface* surface, FmGlyphBlitRun* run);
// The work bitmap's glyph with its origin at (x, y) in logical units.
BOOL FmGlyphBlitNext(FmGlyphBlitRun* run, LONG x, LONG y);
void FmGlyphBlitEnd(FmGlyphBlitRun* run);
// The work bitmap as it stands (rows readable until the next rasterising).
const BYTE* FmGlyphWorkBits(FmGlyphBitmapInfo* info);
// Frees the work buffer (shut-down).
void FmGlyphWorkFree();

// One character of a selected font under a transform (null: the identity)
// as a monochrome bitmap for a printer: box relative to the glyph origin in
// device pixels, y up; rows padded to 16 bits, top row first, 1 bits ink;
// byte count rows x ((width + 15) / 16) x 2.  On success the caller owns
// the block (locked; unlock and free it with HmUnlockFree).  A space or
// control code of a text face succeeds with an empty box, no block and
// count 0.  On failure nothing is handed out.
BOOL FmGetGlyphBitmap(FontHandle handle, UINT code, RECT* box, HmHandle* block, void** bits, DWORD* byteCount,
                      const XfMatrix* transform);
