// Tile drawers: each tile of RasterDrawTiles is copied out of the bitmap
// into the drawer's buffers, scaled (or left for GDI to scale), turned from
// CMYK into RGB, passed through the display's colour management, reduced
// for palette and 15/16-bit screens by a dither span routine and output
// with StretchDIBits.  The colour tables of tile DIBs and the display's
// colour-management row calls live here too.
#include <cstring>
#include <vector>

#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbdisplay.h"
#include "raster/rbengine.h"
#include "raster/rbhooks.h"
#include "raster/rbpalette.h"
#include "raster/rbview.h"
#ifdef RASTER_HAVE_COLOR_LIBRARY
#include "color/clrcms.h"
#endif

namespace {

// Draws one tile at a time through a TileDrawer whose buffers are made once and reused for each
// tile of the same size plan. RasterMakeTileDrawer picks one of three setups from the bitmap's
// type and the screen depth, and that setup fixes the draw function, the dither kernel, the
// buffers and the DIB header. A draw function then copies the tile's pixels into source, turns
// them into view, leaves the final pixels in output and hands those to GDI. Several of these
// buffers are often only headers over the same pixels, so a step that writes one also changes the
// others. The bitmap, its palette and the display are borrowed and must outlive the drawer.
TileDrawSpy g_spy = nullptr;

// One-bit paletted bitmaps count as well, since their pixels can be moved as plain bits while the
// two colours travel in the DIB colour table.
bool IsMono(const RasterBitmap* b) {
  return b->type == RASTER_MONO || (b->type == RASTER_PALETTED && b->bitsPerPixel == 1);
}

// Depths 1, 4 and 8 need indices of a palette; 15, 16, 24 and other depths take colours directly
// and so go through SetupDeep.
bool IsDeep(const RasterDisplay* d) { return d->depth != 1 && d->depth != 4 && d->depth != 8; }

// A header over another bitmap's pixels, read as `type` (10: over the
// palette with `bits` bits per pixel), with the other's stride.
RasterBitmap* HeaderOver(const RasterBitmap* over, int type, RasterPalette* palette, int bits) {
  // No pixels are copied: the result writes into and reads from the memory of `over`, so it has to
  // be freed before the bitmap that owns the pixels.
  RasterBitmap* b =
      type == RASTER_PALETTED
          ? RasterCreatePalettedOverBits(palette, over->width, over->height, bits, 1, 0, 0,
                                         over->bits)
          : RasterCreateBitmapOverBits(type, over->width, over->height, 0, 0, over->bits);
  if (!b) return nullptr;
  // The create calls are not told the row length of the existing pixels, so the owner's stride and
  // size replace whatever they worked out.
  b->stride = over->stride;
  b->imageSize = over->imageSize;
  if (type == RASTER_GREY && over->palette) {
    // The palette is lent, and the flag marks it as not belonging to this header.
    b->palette = over->palette;
    b->flags |= RASTER_FLAG_SHARED_PALETTE;
  }
  return b;
}

// A new bitmap of a class's type (10: over the palette with 8 bits).
RasterBitmap* NewOfClass(int type, RasterPalette* palette, int width, int height) {
  if (type == RASTER_PALETTED) return RasterCreatePalettedBitmap(palette, width, height, 8, 1, 0, 0);
  return RasterCreateBitmap(type, width, height, 0, 0);
}

// Lends a palette only to a grey bitmap that has none, so a palette already set by HeaderOver
// stays and a null target is let through for the caller to test.
void ShareGreyPalette(RasterBitmap* target, RasterPalette* palette) {
  if (target && target->type == RASTER_GREY && palette && !target->palette) {
    target->palette = palette;
    target->flags |= RASTER_FLAG_SHARED_PALETTE;
  }
}

// CMYK maps to RGB because ColourTile has converted its rows before a kernel or GDI sees them. A
// result of 0 makes SetupDeep refuse the bitmap.
int SourceClassOf(const RasterBitmap* b) {
  switch (b->type) {
    case RASTER_RGB:
    case RASTER_CMYK: return RASTER_RGB;
    case RASTER_GREY: return RASTER_GREY;
    case RASTER_PALETTED: return RASTER_PALETTED;
    default: return 0;
  }
}

// Mono tiles are scaled as bits straight from the bitmap into the source buffer: output is a mono
// header over source, and view is one over the bitmap itself. No kernel and no colour step is
// needed.
int SetupMono(TileDrawer* d, const TileLayout* layout, RasterBitmap* bitmap) {
  d->draw = RasterDrawTileMono;
  d->source = RasterMakeTileBuffer(bitmap, layout->tileLogicalWidth, layout->tileLogicalHeight);
  if (!d->source) return 0;
  d->output = HeaderOver(d->source, RASTER_MONO, nullptr, 1);
  // The bitmap's own pixels seen as one bit, for the scaled copy.
  d->view = HeaderOver(bitmap, RASTER_MONO, nullptr, 1);
  if (!d->output || !d->view) return 0;
  // A paletted source keeps its own two colours in the table; a true mono one gets black and
  // white, so the header has to follow the source's type and not that of the mono output header.
  d->header = RasterMakeTileDibHeader(d->source->type == RASTER_PALETTED ? d->source : d->output);
  if (!d->header) return 0;
  RasterFillTileColourTable(d->display,
                            d->source->type == RASTER_PALETTED ? d->source : d->output,
                            d->header->bmiColors);
  return 1;
}

// Succeeds without allocating when the chosen kernel keeps no error row, so it must run after
// RasterSelectDisplayKernel.
int AllocErrors(TileDrawer* d, int width) {
  if (!d->useErrors) return 1;
  // Three 16-bit values for each pixel and 12 spare ones, in bytes: a width of 100 gives (300 +
  // 12) * 2 = 624.
  d->errorBytes = (3 * width + 12) * 2;
  d->errors = static_cast<int16_t*>(RasterAlloc(static_cast<size_t>(d->errorBytes)));
  if (!d->errors) return 0;
  std::memset(d->errors, 0, static_cast<size_t>(d->errorBytes));
  return 1;
}

// Needs output in its final type and size, since both the header and its colour table are derived
// from it.
int FinishHeader(TileDrawer* d) {
  d->header = RasterMakeTileDibHeader(d->output);
  if (!d->header) return 0;
  RasterFillTileColourTable(d->display, d->output, d->header->bmiColors);
  return 1;
}

// Palette screens scale first and dither afterwards, so source, view and output all have the
// tile's logical size. Dithering before scaling would let the scaling break up the dot pattern.
int SetupPalette(TileDrawer* d, const TileLayout* layout, RasterBitmap* bitmap) {
  d->draw = RasterDrawTileDithered;
  if (bitmap->type != RASTER_RGB && bitmap->type != RASTER_CMYK && bitmap->type != RASTER_GREY &&
      bitmap->type != RASTER_PALETTED)
    return 0;
  // Four-bit pixels are first unpacked to bytes. This buffer has the bitmap-side tile size because
  // unpacking comes before scaling.
  if (bitmap->type == RASTER_PALETTED && bitmap->bitsPerPixel == 4) {
    d->nibbles = RasterCreatePalettedBitmap(bitmap->palette, layout->tileBitmapWidth,
                                            layout->tileBitmapHeight, 8, 1, 0, 0);
    if (!d->nibbles) return 0;
  }
  d->source = RasterMakeTileBuffer(bitmap, layout->tileLogicalWidth, layout->tileLogicalHeight);
  if (!d->source) return 0;
  // CMYK needs a separate RGB buffer for the converted pixels; other types are used where they
  // lie, through a header over source.
  if (bitmap->type == RASTER_CMYK)
    d->view = RasterCreateBitmap(RASTER_RGB, d->source->width, d->source->height, 0, 0);
  else
    d->view = HeaderOver(d->source, d->source->type, d->source->palette, 8);
  if (!d->view) return 0;
  // The view's type is passed, not the bitmap's, so that CMYK gets the RGB kernels.
  RasterSelectDisplayKernel(d, d->view->type, bitmap->palette);
  d->sourcePalette = bitmap->palette;
  if (d->kernel) {
    // The kernels write indices of the fixed palette: without one there
    // is nothing to draw with.
    if (d->display->depth == 1) {
      d->output = RasterCreateBitmap(RASTER_MONO, d->view->width, d->view->height, 0, 0);
    } else {
      if (!d->display->fixedPalette) return 0;
      // The output has the screen's own depth, 4 or 8 bits, and carries the fixed palette that
      // RunKernel passes on to the kernel.
      d->output = RasterCreatePalettedBitmap(d->display->fixedPalette, d->view->width,
                                             d->view->height, d->display->depth, 1, 0, 0);
    }
    if (!d->output || !AllocErrors(d, d->view->width)) return 0;
  } else {
    // With no kernel the view's pixels go out as they are, so output is just one more header over
    // them.
    d->output = d->view->type == RASTER_PALETTED
                    ? HeaderOver(d->view, RASTER_PALETTED, bitmap->palette, 8)
                    : HeaderOver(d->view, d->view->type, nullptr, 8);
    if (!d->output) return 0;
    ShareGreyPalette(d->output, d->view->palette);
  }
  return FinishHeader(d);
}

// Deep screens can show the pixels directly, so the main choice here is who does the scaling: GDI,
// or the copy blit before output.
int SetupDeep(TileDrawer* d, const TileLayout* layout, RasterBitmap* bitmap) {
  const int cls = SourceClassOf(bitmap);
  if (!cls) return 0;
  if (bitmap->type == RASTER_PALETTED && bitmap->bitsPerPixel == 4) {
    d->nibbles = RasterCreatePalettedBitmap(bitmap->palette, layout->tileBitmapWidth,
                                            layout->tileBitmapHeight, 8, 1, 0, 0);
    if (!d->nibbles) return 0;
  }
  RasterSelectDisplayKernel(d, cls, bitmap->palette);
  d->sourcePalette = bitmap->palette;
  const RasterDisplay* display = d->display;
  // Only the widths are compared. A kernel forces this drawer even for a reduced tile, because
  // dithering has to run on pixels already at screen size. For example, a tile 64 bitmap pixels
  // wide and 128 logical ones wide is enlarged here if optionA is set, and otherwise left to GDI
  // unless there is a kernel.
  if ((layout->tileLogicalWidth > layout->tileBitmapWidth && display->optionA) || d->kernel)
    d->draw = RasterDrawTileEnlarged;
  else if (layout->tileLogicalWidth < layout->tileBitmapWidth && display->optionB)
    d->draw = RasterDrawTileShrunk;
  else
    d->draw = RasterDrawTileGdiScaled;
  const bool shrunk = d->draw == RasterDrawTileShrunk;
  // Only the shrinking drawer scales on the way into source; the other two store the tile at
  // bitmap size and scale later.
  d->source = RasterMakeTileBuffer(
      bitmap, shrunk ? layout->tileLogicalWidth : layout->tileBitmapWidth,
      shrunk ? layout->tileLogicalHeight : layout->tileBitmapHeight);
  if (!d->source) return 0;
  // CMYK rows are turned into RGB rows of a buffer of their own, so that
  // every RGB row has the stride a DIB expects.
  if (bitmap->type == RASTER_CMYK)
    d->view = RasterCreateBitmap(RASTER_RGB, d->source->width, d->source->height, 0, 0);
  else
    d->view = HeaderOver(d->source, cls, bitmap->palette, 8);
  if (!d->view) return 0;
  ShareGreyPalette(d->view, bitmap->palette);
  if (d->draw == RasterDrawTileEnlarged) {
    // Enlarging cannot be done in place, so this drawer alone gets an output with pixels of its
    // own, at logical size.
    d->output = NewOfClass(cls, bitmap->palette, layout->tileLogicalWidth,
                           layout->tileLogicalHeight);
  } else {
    d->output = HeaderOver(d->view, cls, bitmap->palette, 8);
  }
  if (!d->output) return 0;
  ShareGreyPalette(d->output, bitmap->palette);
  // The error row is sized by the output width because the kernel runs after the enlargement.
  if (d->kernel && !AllocErrors(d, d->output->width)) return 0;
  return FinishHeader(d);
}

// A scaled copy into (0, 0)-(w - 1, h - 1).  Rows are reduced by the
// periodic rule, source row i kept (i + 1) h / sh - i h / sh times: the
// blit's own reduction keeps the first and last rows of each copy, which
// would make every tile join show.
int ScaledCopy(RasterBitmap* to, int w, int h, const RasterBitmap* from, const RasterRect& source) {
  const int sh = source.top - source.bottom + 1;
  // Equal or enlarged heights take a single blit; the row loop below is for reductions alone.
  if (sh <= h) {
    const RasterRect target{0, h - 1, w - 1, 0};
    return RasterCopyBlit(nullptr, to, &target, from, &source, 0);
  }
  for (int k = 0; k < h; ++k) {
    // Picks row ceil((k + 1) * sh / h) - 1. With sh = 5 and h = 2 that gives rows 2 and 4; the
    // last k always lands on sh - 1, so no row outside the source is read. The 64-bit product
    // keeps tall bitmaps from overflowing.
    const int i = static_cast<int>((static_cast<int64_t>(k + 1) * sh + h - 1) / h) - 1;
    const RasterRect row{source.left, source.bottom + i, source.right, source.bottom + i};
    const RasterRect target{0, k, w - 1, k};
    if (!RasterCopyBlit(nullptr, to, &target, from, &row, 0)) return 0;
  }
  return 1;
}

// Copies the tile's pixels into the source buffer at w x h.
int CopyTile(TileDrawer* d, const TileRequest* r, int w, int h) {
  // RasterRect is inclusive, hence the - 1: sourceY 10 with sourceHeight 4 covers rows 10 to 13.
  RasterRect source{r->sourceX, r->sourceY + r->sourceHeight - 1,
                    r->sourceX + r->sourceWidth - 1, r->sourceY};
  const RasterBitmap* from = r->bitmap;
  if (d->nibbles) {
    // The unpacked tile is placed at (0, 0), so after this step the copy must read from there and
    // no longer from the tile's position in the bitmap.
    const RasterRect nibbleRect{0, r->sourceHeight - 1, r->sourceWidth - 1, 0};
    if (!RasterExpandNibbles(d->nibbles, &nibbleRect, r->bitmap, &source)) return 0;
    from = d->nibbles;
    source = nibbleRect;
  }
  return ScaledCopy(d->source, w, h, from, source);
}

// CMYK into the view's RGB rows, RGB through the display's colour
// management (when asked).
int ColourTile(TileDrawer* d, const TileRequest* r, int w, int h, bool manageRgb, int plain) {
  // CMYK returns before the RGB branch, so its rows are never colour managed twice. Rows are
  // converted singly because view and source differ in stride.
  if (r->bitmap->type == RASTER_CMYK) {
    for (int row = 0; row < h; ++row)
      if (!RasterDisplayManageCmykRows(d->display, w, 1, d->view->bits + row * d->view->stride,
                                       d->source->bits + row * d->source->stride, plain))
        return 0;
    return 1;
  }
  // RGB rows are changed in place in source, and view sees the result because it is a header over
  // the same pixels. Grey and paletted tiles get no pixel change here; their colours are set in
  // the DIB table.
  if (manageRgb && r->bitmap->type == RASTER_RGB)
    for (int row = 0; row < h; ++row)
      if (!RasterDisplayManageRgbRows(d->display, w, 1, d->source->bits + row * d->source->stride))
        return 0;
  return 1;
}

// Having no kernel counts as success, and the pixels in output then go out unchanged.
int RunKernel(TileDrawer* d, const TileLayout* layout, const TileRequest* r, RasterBitmap* from) {
  if (!d->kernel) return 1;
  // Clearing the row for each tile keeps a tile's dither from depending on which tile was drawn
  // before it.
  if (d->useErrors && d->errors) std::memset(d->errors, 0, static_cast<size_t>(d->errorBytes));
  // Phases are measured from the map's logical origin, not from the tile's edge, so an ordered
  // pattern runs on across tile joins.
  const int phaseX = r->x - layout->logicalOriginX;
  // Row 0 in memory is the tile's bottom row, so the phase is that of the lowest screen line: y =
  // 40, height 16 and origin 0 give 55.
  const int phaseY = r->y + r->height - layout->logicalOriginY - 1;
  return d->kernel(nullptr, d->display->screen, d->errors, r->width, r->height, d->output->bits,
                   static_cast<int>(d->output->stride), d->output->palette, 0, from->bits,
                   static_cast<int>(from->stride), from->palette, phaseX, phaseY);
}

// sw and sh are the filled part of the buffer, which may be less than the header's size at the
// edges of a picture. When they differ from the request's width and height, GDI does the scaling.
int Output(TileDrawer* d, const TileRequest* r, int sw, int sh) {
  if (g_spy) g_spy(d->draw, d->kernel, r);
  // The result is that of StretchDIBits, a count of scan lines, so callers may test it for 0 but
  // not for 1.
  return StretchDIBits(r->dc, r->x, r->y, r->width, r->height, 0, 0, sw, sh, d->output->bits,
                       d->header, DIB_RGB_COLORS, r->rop);
}

}  // namespace

// One spy serves all drawers; null switches it off.
void RasterSetTileDrawSpy(TileDrawSpy spy) { g_spy = spy; }

RasterBitmap* RasterMakeTileBuffer(const RasterBitmap* bitmap, int width, int height) {
  RasterBitmap* b;
  // One-bit bitmaps stay one-bit, while every other depth gets a byte for each pixel. That is why
  // 4-bit bitmaps have to pass through the nibbles buffer before they are copied.
  if (bitmap->type == RASTER_PALETTED && bitmap->palette) {
    b = RasterCreatePalettedBitmap(bitmap->palette, width, height,
                                   bitmap->bitsPerPixel == 1 ? 1 : 8, bitmap->planes,
                                   bitmap->xResolution, bitmap->yResolution);
  } else {
    b = RasterCreateBitmap(bitmap->type, width, height, bitmap->xResolution, bitmap->yResolution);
    if (b && bitmap->palette) {
      b->palette = bitmap->palette;
      b->flags |= RASTER_FLAG_SHARED_PALETTE;
    }
  }
  return b;
}

// The size comes from targetRect alone, and sourceRect gives just its left and bottom. Neither is
// clipped, so both areas must lie inside their bitmaps. An empty rectangle is a success that
// writes nothing.
int RasterExpandNibbles(RasterBitmap* target, const RasterRect* targetRect,
                        const RasterBitmap* source, const RasterRect* sourceRect) {
  if (!target || !source || target->bitsPerPixel != 8 || source->bitsPerPixel != 4) return 0;
  const int width = targetRect->right - targetRect->left + 1;
  const int rows = targetRect->top - targetRect->bottom + 1;
  if (width <= 0 || rows <= 0) return 1;
  for (int i = 0; i < rows; ++i) {
    const uint8_t* from = source->bits + static_cast<size_t>(sourceRect->bottom + i) * source->stride;
    uint8_t* to = target->bits + static_cast<size_t>(targetRect->bottom + i) * target->stride +
                  targetRect->left;
    for (int j = 0; j < width; ++j) {
      const int x = sourceRect->left + j;
      const uint8_t byte = from[x / 2];
      // The high nibble is the left pixel: byte 0xA7 gives 10 and then 7. The test uses the source
      // column, so a tile that starts at an odd x begins correctly with a low nibble.
      to[j] = static_cast<uint8_t>((x & 1) ? (byte & 15) : (byte >> 4));
    }
  }
  return 1;
}

// Both fields are reset first, so an early return or a combination without a case leaves the
// drawer with no kernel and no error row.
void RasterSelectDisplayKernel(TileDrawer* drawer, int sourceClass,
                               const RasterPalette* sourcePalette) {
  drawer->kernel = nullptr;
  drawer->useErrors = 0;
  const RasterDisplay* display = drawer->display;
  const int mode = RasterGetDisplayHalftone(display);
  int cls = sourceClass;
  // Grey values with a palette are really indices, so they have to be looked up like paletted
  // ones.
  if (cls == RASTER_GREY && sourcePalette) cls = RASTER_PALETTED;
  // Index of the kernel triple used by pick: 0 RGB, 1 grey, 2 paletted. Other types, CMYK
  // included, leave the kernel null.
  const int s = cls == RASTER_RGB ? 0 : cls == RASTER_GREY ? 1 : cls == RASTER_PALETTED ? 2 : -1;
  if (s < 0) return;
  DitherSpanFunc k = nullptr;
  bool e = false;
  auto pick = [&](DitherSpanFunc a, DitherSpanFunc b, DitherSpanFunc c) {
    return s == 0 ? a : s == 1 ? b : c;
  };
  switch (display->depth) {
    case 1:
      if (mode == 2) {
        k = pick(DitherDiffuseRgbToMono, DitherDiffuseGreyToMono, DitherDiffusePalettedToMono);
        e = true;
      } else if (mode == 3 || mode == 6) {
        k = pick(DitherOrderedRgbToMono, DitherOrderedGreyToMono, DitherOrderedPalettedToMono);
      }
      break;
    case 4:
      if (mode == 2) {
        k = pick(DitherDiffuseRgbToFixed16, DitherDiffuseGreyToFixed16,
                 DitherDiffusePalettedToFixed16);
        e = true;
      } else if (mode == 3 || mode == 6) {
        k = pick(DitherOrderedRgbToFixed16, DitherOrderedGreyToFixed16,
                 DitherOrderedPalettedToFixed16);
      } else {
        k = pick(DitherPlainRgbToFixed16, DitherPlainGreyToFixed16, DitherPlainPalettedToFixed16);
      }
      break;
    case 8:
      if (display->fixedPalette && display->fixedPalette->kind == RASTER_PAL_FIXED236) {
        if (mode == 2) {
          k = pick(DitherDiffuseRgbToFixed236, DitherDiffuseGreyToFixed236,
                   DitherDiffusePalettedToFixed236);
          e = true;
        } else if (mode == 3) {
          k = pick(DitherOrderedRgbToFixed236, DitherOrderedGreyToFixed236,
                   DitherOrderedPalettedToFixed236);
        } else if (mode == 6) {
          k = pick(DitherOrderedRgbToFixed16Bytes, DitherOrderedGreyToFixed16Bytes,
                   DitherOrderedPalettedToFixed16Bytes);
        } else {
          k = pick(DitherPlainRgbToFixed236, DitherPlainGreyToFixed236,
                   DitherPlainPalettedToFixed236);
        }
      } else if (mode == 6) {
        k = pick(DitherOrderedRgbToFixed16Bytes, DitherOrderedGreyToFixed16Bytes,
                 DitherOrderedPalettedToFixed16Bytes);
      } else if (s == 0) {
        // RGB pixels have no colour table to fall back on, so on a palette other than the fixed
        // 236 they are diffused in each mode but 6. Grey and paletted sources can go undithered
        // with their own table.
        k = DitherDiffuseRgbToPalette;
        e = true;
      } else if (mode == 2 || mode == 3) {
        k = s == 1 ? DitherDiffuseGreyToPalette : DitherDiffusePalettedToPalette;
        e = true;
      }
      break;
    case 15:
    case 16:
      // Paletted tiles hold indices and not colours, so there is nothing to reduce to five bits in
      // the pixels themselves.
      if (s == 2) break;
      if (mode == 2) {
        k = s == 0 ? DitherDiffuseRgbToFiveBit : DitherDiffuseGreyToFiveBit;
        e = true;
      } else if (mode == 3) {
        k = s == 0 ? DitherOrderedRgbToFiveBit : DitherOrderedGreyToFiveBit;
      }
      break;
    default: break;
  }
  drawer->kernel = k;
  drawer->useErrors = e ? 1 : 0;
}

// Describes the whole buffer, not one request, so a single header serves all tiles of the drawer.
// The colour table is left zeroed for RasterFillTileColourTable.
BITMAPINFO* RasterMakeTileDibHeader(const RasterBitmap* buffer) {
  int bits = 0, entries = 0;
  if (buffer->type == RASTER_RGB) {
    bits = 24;
  } else if (buffer->type == RASTER_MONO ||
             (buffer->type == RASTER_PALETTED && buffer->bitsPerPixel == 1)) {
    bits = 1;
    entries = 2;
  } else if (buffer->type == RASTER_PALETTED && buffer->bitsPerPixel == 4) {
    bits = 4;
    entries = 16;
  } else if ((buffer->type == RASTER_PALETTED && buffer->bitsPerPixel == 8) ||
             buffer->type == RASTER_GREY) {
    bits = 8;
    entries = 256;
  } else {
    return nullptr;
  }
  // RGB has no table but keeps room for the one entry that BITMAPINFO declares: 40 + 4 = 44 bytes,
  // against 40 + 1024 = 1064 for 8 bits.
  const size_t size = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * (entries ? entries : 1);
  auto* info = static_cast<BITMAPINFO*>(RasterAlloc(size));
  if (!info) return nullptr;
  std::memset(info, 0, size);
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = buffer->width;
  // A positive height means a bottom-up DIB, which matches the engine's bitmaps with row 0 at the
  // bottom.
  h.biHeight = buffer->height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = buffer->imageSize;
  h.biClrUsed = h.biClrImportant = static_cast<DWORD>(entries);
  return info;
}

namespace {

// Palette entries are packed in threes, blue first. The palette must hold at least `count` of
// them.
void PaletteTable(const RasterPalette* palette, RGBQUAD* table, int count) {
  const uint8_t* e = RasterPaletteEntries(palette);
  for (int i = 0; i < count; ++i) {
    table[i].rgbBlue = e[3 * i];
    table[i].rgbGreen = e[3 * i + 1];
    table[i].rgbRed = e[3 * i + 2];
    table[i].rgbReserved = 0;
  }
}

void Rgb(RGBQUAD* q, int r, int g, int b) {
  q->rgbRed = static_cast<BYTE>(r);
  q->rgbGreen = static_cast<BYTE>(g);
  q->rgbBlue = static_cast<BYTE>(b);
  q->rgbReserved = 0;
}

}  // namespace

// Cyan, magenta and yellow views hold the other two channels at 255, so grey 255 shows as white
// and grey 0 as the full ink colour.
void RasterFillGreyViewTable(const RasterDisplay* display, RGBQUAD* table, bool manage) {
  for (int i = 0; i < 256; ++i) {
    switch (display->greyView) {
      case RASTER_GREY_VIEW_BLUE: Rgb(&table[i], 0, 0, i); break;
      case RASTER_GREY_VIEW_GREEN: Rgb(&table[i], 0, i, 0); break;
      case RASTER_GREY_VIEW_RED: Rgb(&table[i], i, 0, 0); break;
      case RASTER_GREY_VIEW_CYAN: Rgb(&table[i], i, 255, 255); break;
      case RASTER_GREY_VIEW_MAGENTA: Rgb(&table[i], 255, i, 255); break;
      case RASTER_GREY_VIEW_YELLOW: Rgb(&table[i], 255, 255, i); break;
      default: Rgb(&table[i], i, i, i); break;
    }
  }
  // Only neutral greys are managed; the tinted views 1-6 keep their exact channel values.
  if (manage && (display->greyView < 1 || display->greyView > 6))
    RasterDisplayManageColourTable(display, 256, table);
}

// The table must have room for 256 entries for 8-bit and grey buffers, and 2 for one-bit ones. An
// RGB buffer leaves it untouched.
void RasterFillTileColourTable(const RasterDisplay* display, const RasterBitmap* buffer,
                               RGBQUAD* table) {
  const bool deep = IsDeep(display);
  const int mode = RasterGetDisplayHalftone(display);
  const RasterPalette* fixed = display->fixedPalette;
  const bool fixedNot236 = fixed && fixed->kind != RASTER_PAL_FIXED236;
  if (buffer->type == RASTER_GREY) {
    if (!buffer->palette) {
      RasterFillGreyViewTable(display, table, deep);
      return;
    }
    if (deep) {
      PaletteTable(buffer->palette, table, 256);
      RasterDisplayManageColourTable(display, 256, table);
    } else if (mode == 1 || fixedNot236 || !fixed) {
      PaletteTable(buffer->palette, table, 256);
    } else {
      PaletteTable(fixed, table, 256);
    }
    return;
  }
  if (buffer->type == RASTER_MONO) {
    Rgb(&table[0], 0, 0, 0);
    Rgb(&table[1], 255, 255, 255);
    return;
  }
  if (buffer->type != RASTER_PALETTED) return;
  if (buffer->bitsPerPixel == 1) {
    PaletteTable(buffer->palette, table, 2);
    if (deep) RasterDisplayManageColourTable(display, 2, table);
    return;
  }
  // On 8-bit screens the mode 6 kernels write sixteen-colour indices, one to a byte, so their
  // buffer takes the same colours as a 4-bit one.
  if (buffer->bitsPerPixel == 4 || mode == 6) {
    RasterFixed16DibTable(table);
    return;
  }
  // A kernel's output was created over the fixed palette, so it gets the fixed colours from either
  // branch.
  if (buffer->palette && (deep || mode == 1 || fixedNot236 || !fixed)) {
    PaletteTable(buffer->palette, table, 256);
  } else {
    PaletteTable(fixed, table, 256);
  }
  // Paletted pixels are not touched by ColourTile, so on deep screens this is the step where their
  // colours are managed.
  if (deep) RasterDisplayManageColourTable(display, 256, table);
}

// Works in place. Without a display or a transform set the rows stay as they are and the call
// succeeds; a proof value other than 0 or 1 fails.
int RasterDisplayManageRgbRows(const RasterDisplay* display, int width, int rows, uint8_t* rgb) {
  if (!display || !display->cms) return 1;
#ifdef RASTER_HAVE_COLOR_LIBRARY
  ClrTransformSet* set = display->cms;
  if (set->proof == 0) return ClrCmsRgbToMonitorRows(set, rgb, rgb, width, rows);
  if (set->proof == 1)
    return ClrCmsIsActive() ? ClrCmsRgbProofRows(set, rgb, rgb, width, rows)
                            : ClrCmsRgbToPrinterPreviewRows(set, rgb, rgb, width, rows);
  return 0;
#else
  (void)width;
  (void)rows;
  (void)rgb;
  return 1;
#endif
}

// `plain` skips the choice by proof and goes straight to the hook; the dithered drawer asks for
// it.
int RasterDisplayManageCmykRows(const RasterDisplay* display, int width, int rows, uint8_t* rgb,
                                const uint8_t* cmyk, int plain) {
  // With no transform set the hook is given null and its result is not looked at, so this case
  // always reports success.
  if (!display || !display->cms) {
    RasterHookCmykToRgbRows(nullptr, rgb, cmyk, width, rows);
    return 1;
  }
  if (plain) return RasterHookCmykToRgbRows(display->cms, rgb, cmyk, width, rows);
#ifdef RASTER_HAVE_COLOR_LIBRARY
  ClrTransformSet* set = display->cms;
  if (set->proof == 0 || set->proof == 1)
    return ClrCmsCmykToMonitorRows(set, rgb, cmyk, width, rows);
  return 0;
#else
  return RasterHookCmykToRgbRows(display->cms, rgb, cmyk, width, rows);
#endif
}

// Runs the table through the row conversion as if it were a picture `count` pixels wide and one
// row high, so table colours match RGB pixels treated the same way. The reserved bytes are not
// changed.
int RasterDisplayManageColourTable(const RasterDisplay* display, int count, RGBQUAD* table) {
  if (count <= 0) return 1;
  std::vector<uint8_t> row(static_cast<size_t>(RasterRowBytes(count, 24)));
  for (int i = 0; i < count; ++i) {
    row[3 * i] = table[i].rgbBlue;
    row[3 * i + 1] = table[i].rgbGreen;
    row[3 * i + 2] = table[i].rgbRed;
  }
  const int result = RasterDisplayManageRgbRows(display, count, 1, row.data());
  for (int i = 0; i < count; ++i) {
    table[i].rgbBlue = row[3 * i];
    table[i].rgbGreen = row[3 * i + 1];
    table[i].rgbRed = row[3 * i + 2];
  }
  return result;
}

TileDrawer* RasterMakeTileDrawer(RasterDisplay* display, const ViewMap*, const TileLayout* layout,
                                 RasterBitmap* bitmap) {
  if (!display || !layout || !bitmap) return nullptr;
  auto* d = static_cast<TileDrawer*>(RasterAlloc(sizeof(TileDrawer)));
  if (!d) return nullptr;
  // The zeroing matters: a setup that fails half way leaves null in the fields it did not reach,
  // and RasterFreeTileDrawer is then run on that drawer.
  std::memset(d, 0, sizeof *d);
  d->display = display;
  int ok;
  // The mono test comes first, so one-bit bitmaps take the mono drawer whatever the screen depth.
  if (IsMono(bitmap))
    ok = SetupMono(d, layout, bitmap);
  else if (!IsDeep(display))
    ok = SetupPalette(d, layout, bitmap);
  else
    ok = SetupDeep(d, layout, bitmap);
  if (!ok) {
    RasterFreeTileDrawer(d);
    return nullptr;
  }
  return d;
}

// Headers go before the buffers they look into: output may lie over view or source, and view over
// source, so source is freed last.
void RasterFreeTileDrawer(TileDrawer* d) {
  if (!d) return;
  RasterFreeBlock(d->header);
  RasterFreeBlock(d->errors);
  RasterFreeBitmap(d->nibbles);
  RasterFreeBitmap(d->output);
  RasterFreeBitmap(d->view);
  RasterFreeBitmap(d->source);
  RasterFreeBlock(d);
}

// The buffer holds the tile at bitmap size, and the stretch to the request's size happens inside
// StretchDIBits.
int RasterDrawTileGdiScaled(TileDrawer* d, const TileLayout*, const TileRequest* r) {
  if (!CopyTile(d, r, r->sourceWidth, r->sourceHeight)) return 0;
  if (!ColourTile(d, r, r->sourceWidth, r->sourceHeight, true, 0)) return 0;
  return Output(d, r, r->sourceWidth, r->sourceHeight);
}

// Reducing before the colour step means that only the pixels that will be shown are converted.
int RasterDrawTileShrunk(TileDrawer* d, const TileLayout*, const TileRequest* r) {
  if (!CopyTile(d, r, r->width, r->height)) return 0;
  if (!ColourTile(d, r, r->width, r->height, true, 0)) return 0;
  return Output(d, r, r->width, r->height);
}

// Colours are converted at bitmap size, where there are usually fewer pixels, then view is scaled
// into output.
int RasterDrawTileEnlarged(TileDrawer* d, const TileLayout* layout, const TileRequest* r) {
  if (!CopyTile(d, r, r->sourceWidth, r->sourceHeight)) return 0;
  if (!ColourTile(d, r, r->sourceWidth, r->sourceHeight, true, 0)) return 0;
  const RasterRect from{0, r->sourceHeight - 1, r->sourceWidth - 1, 0};
  const RasterRect to{0, r->height - 1, r->width - 1, 0};
  if (!RasterCopyBlit(nullptr, d->output, &to, d->view, &from, 0)) return 0;
  // The kernel reads and writes the same buffer here, so kernels for deep screens have to work in
  // place and keep the pixel format.
  if (!RunKernel(d, layout, r, d->output)) return 0;
  return Output(d, r, r->width, r->height);
}

// RGB is not colour managed here and CMYK takes the plain conversion. The kernel reads view and
// writes output; without one both share their pixels.
int RasterDrawTileDithered(TileDrawer* d, const TileLayout* layout, const TileRequest* r) {
  if (!CopyTile(d, r, r->width, r->height)) return 0;
  if (!ColourTile(d, r, r->width, r->height, false, 1)) return 0;
  if (!RunKernel(d, layout, r, d->view)) return 0;
  return Output(d, r, r->width, r->height);
}

int RasterDrawTileMono(TileDrawer* d, const TileLayout*, const TileRequest* r) {
  const RasterRect source{r->sourceX, r->sourceY + r->sourceHeight - 1,
                          r->sourceX + r->sourceWidth - 1, r->sourceY};
  // Reads through view, which was fixed on the bitmap given to RasterMakeTileDrawer, and not
  // through the request's bitmap, so the two must be the same.
  if (!ScaledCopy(d->output, r->width, r->height, d->view, source)) return 0;
  return Output(d, r, r->width, r->height);
}
