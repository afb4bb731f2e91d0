// The glyph-run renderer of the GDI devices: the glyphs of a text run,
// with one position and one angle each, drawn on a device context either
// as glyph runs of the font manager filled with a brush (plain fills) or
// as glyph outlines through the path renderer (outlined text, complex
// fills, metafiles, nested renderings).  Glyphs below the small-glyph
// limit become small boxes; glyph cells the surface does not show are
// skipped.  No state is kept between calls.
#pragma once

#include <cstdint>

#include "gdiutils/gduparams.h"
#include "platform/gdi/gdidef.h"
#include "udxutils/udxbase.h"

struct DrawSurface;
struct FillRecord;
struct OutlineRecord;
struct XfMatrix;

// Draws count glyphs of the selected font: codes, positions (design units),
// the text transform (null: identity), one angle per glyph (millionths of
// a degree; null: all 0), the text fill and outline (either may be null)
// and the text bounds (the box complex fills are laid out in).  The
// surface's mapping is normalised for the call and put back.  1 on
// success (also for a count of 0), 0 when a drawing step failed.  extent
// (optional) receives what the path renderer reports.
int32_t GduDrawGlyphs(UdxGdiParams* params, int32_t font, const UdxCharSettings* settings, const uint16_t* codes,
                      int32_t count, const POINT* positions, const XfMatrix* transform, const int32_t* angles,
                      FillRecord* fill, const OutlineRecord* outline, int32_t reserved, const RECT* bounds,
                      RECT* extent);

// Glyph runs filled with the brush, with the same mapping normalisation,
// without culling or small-glyph boxes.  1, or 0 when a run cannot be
// drawn.
int32_t GduDrawGlyphsWithBrush(DrawSurface* surface, int32_t font, const UdxCharSettings* settings,
                               const uint16_t* codes, int32_t count, const POINT* positions, const XfMatrix* transform,
                               const int32_t* angles, int32_t reserved1, int32_t reserved2, HBRUSH brush);

// 1 when a glyph of size s at the position under the transform is smaller
// than the small-glyph limit (word 18) in both device directions; never on
// a metafile or with the limit 0.  box receives the five points of the
// glyph's small box, (x, y), (x, y + 2s/3), (x + s/3, y + 2s/3),
// (x + s/3, y), (x, y), through the transform.
int32_t GduGlyphIsTiny(const UdxGdiParams* params, int32_t s, const POINT* position, const XfMatrix* transform,
                       POINT box[5]);

// Where runs go: the font manager's run call by default.  Tests see each
// run (and the surface's state during it) through their own.
struct GduGlyphHooks {
  // 1 when the run was drawn.
  int32_t (*drawRun)(DrawSurface* surface, int32_t font, int32_t count, const uint16_t* codes, const POINT* positions);
};
void GduSetGlyphHooks(const GduGlyphHooks* hooks);  // null: the font manager's
const GduGlyphHooks& GduGetGlyphHooks();

// The "FontRasterizer" setting of [Config] as the path-rendering services
// read it at their start; 0 forces path mode.
int32_t GduFontRasterizer();
