// The display record, drawing a bitmap rectangle to a device context at any
// scale, and repainting an area of a zoomed and panned view.
#include "raster/rbdisplay.h"

#include <cstring>

#include "color/clrmodel.h"
#include "platform/user/winuser.h"
#include "raster/rbbitmap.h"
#include "raster/rbcontext.h"
#include "raster/rbdither.h"
#include "raster/rbengine.h"
#include "raster/rbhooks.h"
#include "raster/rbpalette.h"
#include "raster/rbrect.h"
#include "raster/rbview.h"
#ifdef RASTER_HAVE_COLOR_LIBRARY
#include "color/clrhooks.h"
#endif

// Keeps the record of the screen and draws through it. RasterCreateDisplay queries the device
// first, since the depth picks the fixed palette, and palette and depth class together go into the
// dither screen. RasterDrawBitmapToDC builds a temporary context for one scaled draw, while
// RasterPaintView works from the caller's context, paints the uncovered margins with the
// background and hands the visible pixels to the chosen view path. The hook functions near the end
// cast the colour library's untyped pointers back to engine types and forward to the engine, once
// RasterConnectColourLibrary has installed their table.
int RasterDisplayClass(const RasterDisplay* display) {
  if (display->depth == 1) return DITHER_TARGET_PLAIN;
  if (display->depth == 4 || display->depth == 8) return DITHER_TARGET_PALETTE;
  return DITHER_TARGET_FIVE_BIT;
}

RasterDisplay* RasterCreateDisplay() {
  auto* d = static_cast<RasterDisplay*>(RasterAlloc(sizeof(RasterDisplay)));
  if (!d) return nullptr;
  // The pointers must start as null: the palette and halftone setters called below release the old
  // palette and screen before they store a new one.
  std::memset(d, 0, sizeof *d);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  ColourRecord c{};
  c.model = CLR_MODEL_RGB;
  c.paletteType = 5;
  // Channels are held blue first, so c[0] takes the blue byte of the COLORREF and c[2] the red
  // one.
  c.c[0] = GetBValue(face);
  c.c[1] = GetGValue(face);
  c.c[2] = GetRValue(face);
  RasterSetDisplayBackground(d, &c);
  d->greyView = RASTER_GREY_VIEW_GREY;
  d->optionA = 1;
  d->optionB = 1;
  if (!RasterQueryDisplay(d)) {
    // Nothing is owned by the record yet, so releasing the block is enough; after the palette step
    // RasterFreeDisplay has to do it.
    RasterFreeBlock(d);
    return nullptr;
  }
  // A display without its fixed palette cannot dither: it is not made.
  if (!RasterDisplayChooseFixedPalette(d) || !d->fixedPalette ||
      !RasterSetDisplayHalftone(d, d->depth > 8 ? 1 : 3)) {
    RasterFreeDisplay(d);
    return nullptr;
  }
  return d;
}

int RasterFreeDisplay(RasterDisplay* display) {
  if (!display) return 0;
  // Read before the screen is released, because the return value reports whether there was one.
  const int had = display->screen ? 1 : 0;
  RasterFreePalette(display->fixedPalette);
  DitherFreeScreen(display->screen);
  RasterFreeBlock(display);
  return had;
}

int RasterSetDisplayHalftone(RasterDisplay* display, int mode) {
  if (!display) return 0;
  if (display->screen && display->screen->kind == mode) return 1;
  // The old screen goes before the new one is made, so a failed creation leaves a null screen, not
  // the former mode.
  DitherFreeScreen(display->screen);
  display->screen = nullptr;
  const int cls = RasterDisplayClass(display);
  if (cls == DITHER_TARGET_FIVE_BIT && mode == 6) mode = 1;
  display->screen = DitherCreateScreen(mode, display->fixedPalette, cls);
  return display->screen ? 1 : 0;
}

int RasterGetDisplayHalftone(const RasterDisplay* display) {
  // 0 stands both for a null display and for one without a screen.
  return display && display->screen ? display->screen->kind : 0;
}

void RasterSetDisplayBackground(RasterDisplay* display, const ColourRecord* colour) {
  if (!display || !colour) return;
  ColourRecord rgb{};
  // The colour may come in any model the hook converts; the record keeps just the three RGB
  // channels, in blue, green, red order.
  RasterHookConvert(&rgb, CLR_MODEL_RGB, colour);
  display->background[0] = rgb.c[0];
  display->background[1] = rgb.c[1];
  display->background[2] = rgb.c[2];
}

void RasterGetDisplayBackground(const RasterDisplay* display, ColourRecord* out) {
  if (!display || !out) return;
  *out = ColourRecord{};
  out->model = CLR_MODEL_RGB;
  out->paletteType = 5;
  out->c[0] = display->background[0];
  out->c[1] = display->background[1];
  out->c[2] = display->background[2];
}

RasterDisplay* RasterSetDisplayOptionA(RasterDisplay* display, int value) {
  if (display) display->optionA = value;
  return display;
}
// Like option A, hands back the pointer it was given, null included, so calls can be nested.
RasterDisplay* RasterSetDisplayOptionB(RasterDisplay* display, int value) {
  if (display) display->optionB = value;
  return display;
}
int RasterGetDisplayOptionA(const RasterDisplay* display) { return display ? display->optionA : 0; }
int RasterGetDisplayOptionB(const RasterDisplay* display) { return display ? display->optionB : 0; }

void RasterSetDisplayPalette(RasterDisplay* display, HPALETTE palette) {
  if (display) display->logicalPalette = palette;
}
void RasterSetDisplayTransformSet(RasterDisplay* display, ClrTransformSet* set) {
  if (display) display->cms = set;
}

int RasterQueryDisplay(RasterDisplay* display) {
  if (!display) return 0;
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  // A failure here leaves the fields as they were.
  if (!dc) return 0;
  display->width = GetDeviceCaps(dc, HORZRES);
  display->height = GetDeviceCaps(dc, VERTRES);
  display->logPixelsX = GetDeviceCaps(dc, LOGPIXELSX);
  display->logPixelsY = GetDeviceCaps(dc, LOGPIXELSY);
  display->bitsPixel = GetDeviceCaps(dc, BITSPIXEL);
  display->planes = GetDeviceCaps(dc, PLANES);
  // Planar devices report the bits of a single plane: 1 bit on 4 planes gives depth 4, the same as
  // 4 bits on 1 plane.
  display->depth = display->bitsPixel * display->planes;
  // Beyond 24 bits the rest carries no colour, and 1 << 32 would not fit an int, so the count
  // stops at 2^24. A palette device below 15 bits reports the size of its palette; otherwise the
  // count is 2 to the depth, for example 65536 at depth 16.
  if (display->depth > 24)
    display->colourCount = 16777216;
  else if (display->depth < 15 && (GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE))
    display->colourCount = GetDeviceCaps(dc, SIZEPALETTE);
  else
    display->colourCount = 1 << display->depth;
  DeleteDC(dc);
  return 1;
}

namespace {
// The new palette is made before the old one is released, so the record never points at a freed
// palette. The dither screen is not rebuilt here.
int UseFixed(RasterDisplay* display, int kind) {
  if (!display) return 0;
  RasterPalette* palette = RasterCreatePalette(kind, 0);
  if (!palette) return 0;  // the old palette stays
  RasterFreePalette(display->fixedPalette);
  display->fixedPalette = palette;
  return 1;
}
}  // namespace

int RasterDisplayUseFixed16(RasterDisplay* display) { return UseFixed(display, RASTER_PAL_FIXED16); }
int RasterDisplayUseFixed236(RasterDisplay* display) {
  return UseFixed(display, RASTER_PAL_FIXED236);
}
int RasterDisplayChooseFixedPalette(RasterDisplay* display) {
  if (!display) return 0;
  // Only depth 4 takes the 16-colour palette; one-bit and deep screens get the 236-colour one as
  // well.
  return display->depth == 4 ? RasterDisplayUseFixed16(display) : RasterDisplayUseFixed236(display);
}
int RasterDisplayDropFixedPalette(RasterDisplay* display) {
  if (!display) return 0;
  RasterFreePalette(display->fixedPalette);
  display->fixedPalette = nullptr;
  return 1;
}

namespace {
// Returns the selected brush and, through previous, the object it displaced; both must go to
// DropBrush. On null nothing was selected and previous is not written.
HBRUSH SelectBackgroundBrush(const RasterDisplay* display, HDC dc, int originX, int originY,
                             HGDIOBJ* previous) {
  HBRUSH brush = CreateSolidBrush(
      RGB(display->background[2], display->background[1], display->background[0]));
  if (!brush) return nullptr;
  UnrealizeObject(brush);
  // The origin applies to the next brush selected, so it has to be set before SelectObject.
  SetBrushOrgEx(dc, originX, originY, nullptr);
  *previous = SelectObject(dc, brush);
  return brush;
}
void DropBrush(HDC dc, HBRUSH brush, HGDIOBJ previous) {
  // The old object is put back first, because a brush must not be deleted while a context still
  // has it selected.
  SelectObject(dc, previous);
  DeleteObject(brush);
}
}  // namespace

// Both rectangles are inclusive and y runs down, so bottom is the upper edge on screen. The inner
// one must lie within the outer one, as the strip sizes are plain differences of their edges.
void RasterFillDisplayBackground(const RasterDisplay* display, HDC dc, const RasterRect* outer,
                                 const RasterRect* inner, int innerVisible) {
  if (!display || !dc || !outer) return;
  HGDIOBJ previous = nullptr;
  HBRUSH brush = SelectBackgroundBrush(display, dc, 0, 0, &previous);
  if (!brush) return;
  const int outerWidth = outer->right - outer->left + 1;
  if (!innerVisible || !inner) {
    PatBlt(dc, outer->left, outer->bottom, outerWidth, outer->top - outer->bottom + 1, PATCOPY);
  } else {
    // Full-width strips go above and below, inner-height strips to the sides, so no pixel is
    // painted twice. With outer 0..99 both ways and inner x 10..89, y 20..79, they are 100 x 20 at
    // (0, 0), 10 x 60 at (0, 20), 10 x 60 at (90, 20) and 100 x 20 at (0, 80).
    const int innerHeight = inner->top - inner->bottom + 1;
    if (inner->bottom != outer->bottom)
      PatBlt(dc, outer->left, outer->bottom, outerWidth, inner->bottom - outer->bottom, PATCOPY);
    if (inner->left != outer->left)
      PatBlt(dc, outer->left, inner->bottom, inner->left - outer->left, innerHeight, PATCOPY);
    if (inner->right != outer->right)
      PatBlt(dc, inner->right + 1, inner->bottom, outer->right - inner->right, innerHeight,
             PATCOPY);
    if (inner->top != outer->top)
      PatBlt(dc, outer->left, inner->top + 1, outerWidth, outer->top - inner->top, PATCOPY);
  }
  DropBrush(dc, brush, previous);
}

int RasterDrawBitmapToDC(RasterDisplay* display, HDC dc, RasterBitmap* bitmap,
                         const RECT* destination, const RasterRect* source) {
  if (!display || !bitmap || !destination) return 0;
  RasterContext* context = RasterCreateContext();
  if (!context) return 0;
  // Unlike the usual Win32 RECT, right and bottom belong to the area: 0..199 is 200 pixels wide.
  const int dw = destination->right - destination->left + 1;
  const int dh = destination->bottom - destination->top + 1;
  RasterRect s;
  if (source)
    s = *source;
  else
    RasterBitmapBounds(&s, bitmap);
  const int sw = s.right - s.left + 1, sh = s.top - s.bottom + 1;
  int result = 0;
  // An empty source or destination draws nothing and returns 0; the context is still released
  // below.
  if (dw > 0 && dh > 0 && sw > 0 && sh > 0) {
    // The vertical extent is negative because bitmap rows count upward and device rows downward.
    // Drawing 100 x 50 pixels into 200 x 100 maps 200 to 100 and 100 to -50, a scale of 2 both
    // ways.
    RasterSetMapping(context, dw, dh, sw, -sh);
    const RasterPoint logical{destination->left, destination->top};
    // The origins tie the destination's upper left corner to the source's top row, which is the
    // one with the largest y.
    const RasterPoint origin{s.left, s.top};
    RasterSetLogicalOrigin(nullptr, context, &logical);
    RasterSetBitmapOrigin(nullptr, context, &origin);
    ViewMap map;
    RasterBuildViewMap(context, &map, &s, 0, 0);
    result = RasterDrawThroughViewMap(display, context, dc, destination->left, destination->top,
                                      dw, dh, bitmap, &map, nullptr);
  }
  RasterFreeContext(context);
  return result;
}

int RasterPaintView(RasterDisplay* display, RasterContext* context, HDC dc, int x, int y, int width,
                    int height, RasterBitmap* bitmap) {
  if (!display || !context || !bitmap) return 0;
  RasterRect r;
  // The area is turned into bitmap pixels and clipped to the bitmap; a panned view may reach past
  // any side, which leaves cw or ch at zero or less when nothing shows.
  RasterLogicalRectToBitmap(&r, context, x, y, width, height);
  if (r.left < 0) r.left = 0;
  if (r.bottom < 0) r.bottom = 0;
  if (r.right > bitmap->width - 1) r.right = bitmap->width - 1;
  if (r.top > bitmap->height - 1) r.top = bitmap->height - 1;
  const int cw = r.right - r.left + 1, ch = r.top - r.bottom + 1;
  int left = 0, right = 0, top = 0, bottom = 0;
  if (cw > 0 && ch > 0) {
    // The device area the visible pixels cover, whole pixels at any zoom.
    RasterRect covered, c;
    RasterBitmapRectToLogicalCover(&covered, context, &r);
    // The upward bitmap rows come out with their edges reversed in device space; after this
    // c.bottom holds the smaller y, the upper edge on screen.
    RasterNormalizeRect(&c, &covered);
    const int coveredWidth = c.right - c.left + 1, coveredHeight = c.top - c.bottom + 1;
    // Margins between the area and the covered pixels. With x = 0, width = 100 and a cover of
    // 10..89, left is 10 and right is 100 - (10 + 80) = 10. A margin is negative where an enlarged
    // pixel sticks out of the area, hence the tests for more than 0.
    left = c.left - x;
    right = (x + width) - (c.left + coveredWidth);
    top = c.bottom - y;
    bottom = (y + height) - (c.bottom + coveredHeight);
  } else {
    // Nothing of the bitmap shows, so the left margin takes the whole area.
    left = width;
  }
  if (left > 0 || right > 0 || top > 0 || bottom > 0) {
    RasterPoint origin;
    RasterGetLogicalOrigin(&origin, context);
    HGDIOBJ previous = nullptr;
    // The brush phase comes from the view's origin modulo 8, the size of a GDI brush cell, so a
    // dithered background follows the view and not the area being repainted.
    HBRUSH brush = SelectBackgroundBrush(display, dc, origin.x % 8, origin.y % 8, &previous);
    if (brush) {
      if (left > 0) PatBlt(dc, x, y, left, height, PATCOPY);
      if (right > 0) PatBlt(dc, x + width - right, y, right, height, PATCOPY);
      if (top > 0) PatBlt(dc, x, y, width, top, PATCOPY);
      if (bottom > 0) PatBlt(dc, x, y + height - bottom, width, bottom, PATCOPY);
      DropBrush(dc, brush, previous);
    }
  }
  // The background alone is a complete repaint, so this counts as success.
  if (cw <= 0 || ch <= 0) return 1;
  RasterViewPath path = RasterChooseViewPath(display, bitmap);
  return path(display, context, dc, bitmap, r.left, r.bottom, cw, ch);
}

// ---------------------------------------------------------------------------
// The colour library's calls into the engine

#ifdef RASTER_HAVE_COLOR_LIBRARY
namespace {
void* HookCreateBitmap(int type, int width, int height, int xRes, int yRes) {
  return RasterCreateBitmap(type, width, height, static_cast<uint32_t>(xRes),
                            static_cast<uint32_t>(yRes));
}
void HookFreeBitmap(void* bitmap) { RasterFreeBitmap(static_cast<RasterBitmap*>(bitmap)); }
// The bits pointer is the bitmap's own storage, not a copy, and is good only as long as the bitmap
// lives.
BOOL HookDescribeBitmap(void* bitmap, ClrRasterBitmapInfo* info) {
  auto* b = static_cast<RasterBitmap*>(bitmap);
  if (!b || !info) return FALSE;
  info->width = b->width;
  info->height = b->height;
  info->stride = static_cast<int>(b->stride);
  info->bits = b->bits;
  return TRUE;
}
BOOL HookDraw(void* display, HDC dc, void* bitmap, const RECT* destination, const RECT* source) {
  RasterRect s;
  if (source) s = RasterRect{source->left, source->top, source->right, source->bottom};
  // A null source stays null, so the draw takes the whole bitmap.
  return RasterDrawBitmapToDC(static_cast<RasterDisplay*>(display), dc,
                              static_cast<RasterBitmap*>(bitmap), destination,
                              source ? &s : nullptr);
}
void* HookCreatePalette(int kind) { return RasterCreatePalette(kind, 0); }
void HookFreePalette(void* palette) { RasterFreePalette(static_cast<RasterPalette*>(palette)); }
// Writes at most max colours and returns the number written. Entries are three bytes each, blue
// first, so red is read from offset 2.
int HookPaletteColours(void* palette, PALETTEENTRY* out, int max) {
  auto* p = static_cast<RasterPalette*>(palette);
  if (!p || !out) return 0;
  int n = p->count < max ? p->count : max;
  const uint8_t* e = RasterPaletteEntries(p);
  for (int i = 0; i < n; ++i) {
    out[i].peRed = e[3 * i + 2];
    out[i].peGreen = e[3 * i + 1];
    out[i].peBlue = e[3 * i];
    out[i].peFlags = 0;
  }
  return n;
}
void HookSetPalette(void* display, HPALETTE palette) {
  RasterSetDisplayPalette(static_cast<RasterDisplay*>(display), palette);
}
void HookSetTransformSet(void* display, ClrTransformSet* set) {
  RasterSetDisplayTransformSet(static_cast<RasterDisplay*>(display), set);
}
// The result is dropped here; a caller can see a failed change by HookGetHalftone returning 0.
void HookSetHalftone(void* display, int kind) {
  RasterSetDisplayHalftone(static_cast<RasterDisplay*>(display), kind);
}
int HookGetHalftone(void* display) {
  return RasterGetDisplayHalftone(static_cast<RasterDisplay*>(display));
}
}  // namespace
#endif

void RasterConnectColourLibrary() {
#ifdef RASTER_HAVE_COLOR_LIBRARY
  // Static, because the library is given the address of the table. The entries are positional and
  // must keep the field order of ClrRasterHooks.
  static const ClrRasterHooks hooks{HookCreateBitmap,   HookFreeBitmap,     HookDescribeBitmap,
                                    HookDraw,           HookCreatePalette,  HookFreePalette,
                                    HookPaletteColours, HookSetPalette,     HookSetTransformSet,
                                    HookSetHalftone,    HookGetHalftone};
  ClrSetRasterHooks(&hooks);
#endif
}
