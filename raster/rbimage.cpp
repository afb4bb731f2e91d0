// Raster images over mapped delete-on-close temporary files.
#include "raster/rbimage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/fileapi.h"
#include "platform/kernel/filemap.h"
#include "platform/kernel/tempfile.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbcaller.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbengine.h"
#include "raster/rbfixpal.h"
#include "raster/rbfx.h"
#include "raster/rbpalette.h"
#include "raster/rbrect.h"

namespace {

// Keeps raster pixels in mapped temporary files, or borrows those of a caller's bitmap, behind a
// header that the blitter and converter work on directly. Setting colour effects leaves the stored
// pixels alone: it prepares a recoloured palette or three lookup tables, and the read functions
// apply the effects to their target. Writes store pixels without effects. An image record starts
// zeroed and is filled step by step, so RasterImageFree can release one that is only partly built.
// Rectangles have inclusive edges, with bottom the lowest row number and top the highest.
RasterRect Bounds(const RasterBitmap* b) { return RasterRect{0, b->height - 1, b->width - 1, 0}; }

// The header of a new image, over no bits yet.
RasterBitmap* MakeHeader(int type, RasterPalette* palette, int width, int height, uint32_t xr,
                         uint32_t yr, int paletteBits, void* bits) {
  if (type == RASTER_PALETTED)
    return palette ? RasterCreatePalettedOverBits(palette, width, height, paletteBits, 1, xr, yr, bits)
                   : nullptr;
  return RasterCreateBitmapOverBits(type, width, height, xr, yr, bits);
}

RasterImage* NewRecord() {
  auto* image = static_cast<RasterImage*>(RasterAlloc(sizeof(RasterImage)));
  // The zeroes matter: RasterImageFree tells from null fields which parts of an image exist.
  if (image) std::memset(image, 0, sizeof *image);
  return image;
}

// The pixel storage: a delete-on-close temporary file of the header's
// image size, mapped whole.
bool MapStorage(RasterImage* image) {
  char folder[MAX_PATH + 1];
  DWORD n = GetTempPathA(MAX_PATH, folder);
  // GetTempPathA returns the length it needs when the buffer is too short, so a large result is a
  // failure too.
  if (n == 0 || n >= MAX_PATH) return false;
  char name[MAX_PATH];
  if (GetTempFileNameA(folder, "hbp", 0, name) == 0) return false;
  // The name's file exists and is empty: it is opened, not truncated.  A
  // file truncated to nothing is written out to the disk when it is closed
  // (the file system guards a replaced file's data that way), and that
  // write of pixels about to be dropped made each image cost milliseconds.
  HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileA(name);  // the name made for it stays otherwise
    return false;
  }
  // The handle is stored before the next steps can fail. From here on a false return leaves the
  // cleanup to RasterImageFree, and closing the handle deletes the file.
  image->file = file;
  const uint32_t size = image->header->imageSize;
  // Without a high part, SetFilePointer takes a signed 32-bit distance, so a larger size would
  // turn into a negative move.
  if (size > 0x7FFFFFFFu) return false;
  // The file must reach its full length before it is mapped, because the zero sizes given to
  // CreateFileMappingA mean the file's current length.
  if (SetFilePointer(file, static_cast<LONG>(size), nullptr, FILE_BEGIN) != size || !SetEndOfFile(file))
    return false;
  image->mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (!image->mapping) return false;
  image->view = MapViewOfFile(image->mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (!image->view) return false;
  // The header's pixels are the view itself, so this pointer is good only until RasterImageFree
  // unmaps it.
  image->header->bits = static_cast<uint8_t*>(image->view);
  return true;
}

void FreeTables(RasterImage* image) {
  RasterFreeBlock(image->redTable);
  RasterFreeBlock(image->greenTable);
  RasterFreeBlock(image->blueTable);
  // Null pointers make RasterImageSetEffects allocate the tables again when a later list needs
  // them.
  image->redTable = image->greenTable = image->blueTable = nullptr;
}

// The equal-size rectangle pair of a read or write, clipped to both
// bitmaps.
bool ClipPair(const RasterBitmap* target, int tx, int ty, const RasterBitmap* source, int sx, int sy,
              int width, int height, RasterRect* t, RasterRect* s) {
  if (width < 1 || height < 1) return false;
  RasterRect T{tx, ty + height - 1, tx + width - 1, ty}, S{sx, sy + height - 1, sx + width - 1, sy};
  RasterRect tb = Bounds(target), sb = Bounds(source), cut;
  if (!RasterIntersectRect(&cut, &T, &tb) || cut.right < cut.left || cut.top < cut.bottom) return false;
  // What the target's edge cuts off at the left and bottom is added to the source corner, so that
  // pixels stay paired. With tx = -2, sx = 0 and width 5, T runs from -2 to 2 and is cut to 0 to
  // 2, and S.left becomes 2.
  S.left += cut.left - T.left;
  S.bottom += cut.bottom - T.bottom;
  T = cut;
  if (!RasterIntersectRect(&cut, &S, &sb) || cut.right < cut.left || cut.top < cut.bottom) return false;
  // The source's own edges now move the target corner in the same way.
  T.left += cut.left - S.left;
  T.bottom += cut.bottom - S.bottom;
  S = cut;
  // Only the left and bottom corners were kept in step, so the smaller extent decides the size. In
  // the example T covers 0 to 2 and S covers 2 to 4, which gives w = 3.
  int w = std::min(T.right - T.left, S.right - S.left) + 1;
  int h = std::min(T.top - T.bottom, S.top - S.bottom) + 1;
  if (w < 1 || h < 1) return false;
  T.right = T.left + w - 1;
  S.right = S.left + w - 1;
  T.top = T.bottom + h - 1;
  S.top = S.bottom + h - 1;
  *t = T;
  *s = S;
  return true;
}

}  // namespace

RasterImage* RasterImageCreate(int type, RasterPalette* palette, int width, int height,
                               uint32_t xResolution, uint32_t yResolution) {
  if (width < 1 || height < 1) return nullptr;  // an empty file cannot be mapped
  RasterImage* image = NewRecord();
  if (!image) return nullptr;
  // The header comes first because its image size sets the length of the file; MapStorage then
  // fills in the bits pointer. Paletted storage is made with 8 bits per pixel, even when
  // RasterImageCreateLike is given a bitmap of another depth.
  image->header = MakeHeader(type, palette, width, height, xResolution, yResolution, 8, nullptr);
  if (!image->header || !MapStorage(image)) {
    RasterImageFree(image);
    return nullptr;
  }
  return image;
}

RasterImage* RasterImageCreateLike(const RasterBitmap* bitmap, int width, int height) {
  if (!bitmap) return nullptr;
  return RasterImageCreate(bitmap->type, bitmap->palette, width, height, bitmap->xResolution,
                           bitmap->yResolution);
}

// Borrows the bitmap's pixels. File, mapping and view stay null, so freeing the image leaves the
// pixels alone, and they must outlive the image.
RasterImage* RasterImageWrapBitmap(RasterBitmap* bitmap) {
  if (!bitmap || !bitmap->bits) return nullptr;
  RasterImage* image = NewRecord();
  if (!image) return nullptr;
  // A paletted bitmap keeps its own depth, so that 1- and 4-bit rows are
  // not read as bytes.
  image->header = MakeHeader(bitmap->type, bitmap->palette, bitmap->width, bitmap->height,
                             bitmap->xResolution, bitmap->yResolution, bitmap->bitsPerPixel, bitmap->bits);
  if (!image->header) {
    RasterFreeBlock(image);
    return nullptr;
  }
  return image;
}

void RasterImageFree(RasterImage* image) {
  if (!image) return;
  if (image->header) {
    // The pixels belong to the mapped view or to a wrapped bitmap, so the header lets go of them
    // before it is freed.
    image->header->bits = nullptr;
    RasterFreeBitmap(image->header);
  }
  RasterFreePalette(image->effectPalette);
  // Released in the reverse order of creation: the view, the mapping, then the file, which is
  // deleted on close.
  if (image->view) UnmapViewOfFile(image->view);
  if (image->mapping) CloseHandle(image->mapping);
  if (image->file) CloseHandle(image->file);
  FreeTables(image);
  RasterFreeBlock(image);
}

RasterImage* RasterImageDuplicate(RasterImage* image) { return RasterImageDuplicateWithPalette(image, nullptr); }

RasterImage* RasterImageDuplicateWithPalette(RasterImage* image, RasterPalette* palette) {
  if (!image) return nullptr;
  const RasterBitmap* h = image->header;
  RasterImage* copy = RasterImageCreate(h->type, palette ? palette : h->palette, h->width, h->height,
                                        h->xResolution, h->yResolution);
  if (!copy) return nullptr;
  // Both images now point to the same effect list, which must outlive them both. The effect
  // palette and the tables below are separate copies, because each image frees its own.
  copy->effects = image->effects;
  copy->channelWise = image->channelWise;
  bool ok = true;
  if (image->effectPalette) ok = (copy->effectPalette = RasterCopyPalette(image->effectPalette)) != nullptr;
  uint8_t* const* from[3] = {&image->redTable, &image->greenTable, &image->blueTable};
  uint8_t** to[3] = {&copy->redTable, &copy->greenTable, &copy->blueTable};
  for (int i = 0; i < 3 && ok; ++i)
    if (*from[i]) {
      ok = (*to[i] = static_cast<uint8_t*>(RasterAlloc(256))) != nullptr;
      if (ok) std::memcpy(*to[i], *from[i], 256);
    }
  // Stored pixels are copied without effects, since the copy carries the effects itself. Going
  // through RasterImageReadRect would apply them twice on later reads.
  ok = ok && RasterBlit(nullptr, copy->header, 0, 0, h->width, h->height, h, 0, 0, h->width, h->height,
                        RASTER_OP_COPY) != 0;
  if (!ok) {
    RasterImageFree(copy);
    return nullptr;
  }
  return copy;
}

// Scales the stored pixels to the new size. Effects are not carried over, so the copy has no list
// and shows the original colours.
RasterImage* RasterImageCopyToSize(RasterImage* image, int width, int height) {
  if (!image) return nullptr;
  const RasterBitmap* h = image->header;
  RasterImage* copy = RasterImageCreate(h->type, h->palette, width, height, h->xResolution, h->yResolution);
  if (!copy) return nullptr;
  if (!RasterBlit(nullptr, copy->header, 0, 0, width, height, h, 0, 0, h->width, h->height, RASTER_OP_COPY)) {
    RasterImageFree(copy);
    return nullptr;
  }
  return copy;
}

// Makes a new image with the effects worked into its pixels or palette and no effect list of its
// own. The source image is not changed.
RasterImage* RasterImageConvert(RasterImage* image, RasterPalette* palette) {
  if (!image) return nullptr;
  const RasterBitmap* h = image->header;
  if (h->type == RASTER_PALETTED && image->effectPalette) {
    // The recoloured entries need somewhere to go, so a paletted image with an effect palette must
    // be given a palette, and that palette is overwritten. With 256 entries in one and 16 in the
    // other, only 16 are copied.
    if (!palette) return nullptr;
    int count = std::min(RasterGetPaletteCount(palette) & 0xFFFF, static_cast<int>(image->effectPalette->count));
    std::memcpy(RasterPaletteEntries(palette), RasterPaletteEntries(image->effectPalette), 3 * static_cast<size_t>(count));
    // An inverse map built from the old entries would no longer match the new ones.
    RasterResetInverseMap(palette);
  }
  int type = h->type;
  // RasterImageApplyEffects recolours only RGB pixels, so a grey or CMYK image with effects has to
  // become RGB.
  if (image->effects && type != RASTER_MONO && type != RASTER_PALETTED) type = RASTER_RGB;
  RasterImage* copy = RasterImageCreate(type, palette ? palette : h->palette, h->width, h->height,
                                        h->xResolution, h->yResolution);
  if (!copy) return nullptr;
  if (!RasterImageReadRect(copy->header, 0, 0, h->width, h->height, image, 0, 0)) {
    RasterImageFree(copy);
    return nullptr;
  }
  return copy;
}

// Keeps a pointer to the list without copying it, and returns the previous one. Neither this
// function nor RasterImageFree frees a list, so the caller must keep it alive while it is set.
// Null comes back when there was no earlier list, but also when image is null or a table cannot be
// allocated.
ColourEffectList* RasterImageSetEffects(RasterImage* image, ColourEffectList* list) {
  if (!image) return nullptr;
  ColourEffectList* previous = image->effects;
  RasterBitmap* h = image->header;
  if (h->type == RASTER_MONO) {
    image->effects = list;
    return previous;
  }
  if (h->type == RASTER_PALETTED) {
    image->effects = list;
    RasterFreePalette(image->effectPalette);
    image->effectPalette = nullptr;
    // The effect palette is rebuilt from the header's unchanged palette, so a new list replaces
    // the old effect instead of adding to it.
    if (list && h->palette && (image->effectPalette = RasterCopyPalette(h->palette))) {
      uint8_t* e = RasterPaletteEntries(image->effectPalette);
      for (int i = image->effectPalette->count - 1; i >= 0; --i) RasterFxApplyBgr(list, e + 3 * i);
    }
    return previous;
  }
  if (!list) {
    image->effects = nullptr;
    FreeTables(image);
    image->channelWise = 0;
    return previous;
  }
  int channelWise = RasterFxChannelWise(list) ? 1 : 0;
  if (channelWise) {
    // Allocate what is missing first: a failure keeps the previous state.
    uint8_t* made[3] = {};
    uint8_t** slot[3] = {&image->redTable, &image->greenTable, &image->blueTable};
    for (int i = 0; i < 3; ++i)
      if (!*slot[i] && !(made[i] = static_cast<uint8_t*>(RasterAlloc(256)))) {
        // No slot has been filled yet, so freeing the new blocks leaves the old list, tables and
        // flag in force.
        for (uint8_t* m : made) RasterFreeBlock(m);
        return nullptr;
      }
    for (int i = 0; i < 3; ++i)
      if (made[i]) *slot[i] = made[i];
    // Each value is run through the list as a grey pixel, which gives one entry for all three
    // tables. This works only if an output channel depends on its own input channel alone. If a
    // list turns 10, 10, 10 into 20, 10, 5 (blue, green, red), then blueTable[10] is 20 and
    // redTable[10] is 5.
    for (int v = 0; v < 256; ++v) {
      uint8_t bgr[3] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v)};
      RasterFxApplyBgr(list, bgr);
      image->redTable[v] = bgr[2];
      image->greenTable[v] = bgr[1];
      image->blueTable[v] = bgr[0];
    }
  }
  image->effects = list;
  // A list that is not channel-wise leaves older tables allocated; the zero flag keeps
  // RasterImageApplyEffects from using them, and a later channel-wise list refills them.
  image->channelWise = channelWise;
  return previous;
}

ColourEffectList* RasterImageGetEffects(const RasterImage* image) { return image ? image->effects : nullptr; }

// Returns a new header over the image's own pixels, so writing through it changes the image. It
// carries the original palette, not the effect palette, and its pixels are gone once the image is
// freed.
RasterBitmap* RasterImageGetBitmap(const RasterImage* image) {
  if (!image) return nullptr;
  const RasterBitmap* h = image->header;
  if (h->type == RASTER_PALETTED)
    return RasterCreatePalettedOverBits(h->palette, h->width, h->height, h->bitsPerPixel, h->planes,
                                        h->xResolution, h->yResolution, h->bits);
  return RasterCreateBitmapOverBits(h->type, h->width, h->height, h->xResolution, h->yResolution, h->bits);
}

// Makes a buffer in the form RasterImageReadRect needs to deliver effects: the effect palette for
// a paletted image, RGB for grey or CMYK with effects, and otherwise the image's own type.
RasterBitmap* RasterImageCreateRowBuffer(const RasterImage* image, int width, int height) {
  if (!image) return nullptr;
  const RasterBitmap* h = image->header;
  if (h->type == RASTER_PALETTED) {
    RasterPalette* palette = image->effects && image->effectPalette ? image->effectPalette : h->palette;
    return RasterCreatePalettedBitmap(palette, width, height, h->bitsPerPixel, h->planes, h->xResolution,
                                      h->yResolution);
  }
  int type = image->effects && h->type != RASTER_MONO ? RASTER_RGB : h->type;
  return RasterCreateBitmap(type, width, height, h->xResolution, h->yResolution);
}

RasterBitmap* RasterImageCreateMonoOrRgbBuffer(const RasterImage* image, int width, int height) {
  if (!image) return nullptr;
  const RasterBitmap* h = image->header;
  // A mono image with effects needs RGB here, because effects are skipped on mono targets.
  int type = h->type == RASTER_MONO && !image->effects ? RASTER_MONO : RASTER_RGB;
  return RasterCreateBitmap(type, width, height, h->xResolution, h->yResolution);
}

RasterBitmap* RasterImageCreateOutputBuffer(const RasterImage* image, int width, int height) {
  if (!image) return nullptr;
  const RasterBitmap* h = image->header;
  // CMYK becomes RGB even when no effects are set, unlike in RasterImageCreateRowBuffer.
  if (h->type == RASTER_CMYK) return RasterCreateBitmap(RASTER_RGB, width, height, h->xResolution, h->yResolution);
  return RasterImageCreateRowBuffer(image, width, height);
}

int RasterImageApplyEffects(const RasterImage* image, RasterBitmap* bitmap, int x, int y, int width, int height) {
  if (!image || !bitmap) return 0;
  if (!image->effects) return 1;
  RasterRect r{x, y + height - 1, x + width - 1, y}, b = Bounds(bitmap), cut;
  // A rectangle wholly outside the bitmap counts as success, since there is nothing to recolour.
  if (width < 1 || height < 1 || !RasterIntersectRect(&cut, &r, &b) || cut.right < cut.left || cut.top < cut.bottom)
    return 1;
  // Paletted pixels are indexes, and their colours were already changed through the effect
  // palette, so they must stay as they are. Mono pixels are left alone too.
  if (bitmap->type == RASTER_MONO || bitmap->type == RASTER_PALETTED) return 1;
  if (bitmap->type != RASTER_RGB) return 0;
  const int w = cut.right - cut.left + 1;
  // The flag is tested as well as the pointers, because tables can remain from an earlier list.
  const bool tables = image->channelWise && image->redTable && image->greenTable && image->blueTable;
  for (int row = cut.bottom; row <= cut.top; ++row) {
    uint8_t* p = RasterPixelAddress(bitmap, cut.left, row);
    if (tables) {
      for (int i = 0; i < w; ++i, p += 3) {
        // Pixels are stored blue, green, red, so the first byte goes through the blue table.
        p[0] = image->blueTable[p[0]];
        p[1] = image->greenTable[p[1]];
        p[2] = image->redTable[p[2]];
      }
    } else {
      RasterFxApplyRow(image->effects, p, w);
    }
  }
  return 1;
}

namespace {

// Puts the effect palette in the header's place for one read; undone when
// it goes out of scope, on every path.
struct PaletteSwap {
  RasterImage* image;
  RasterPalette* saved = nullptr;
  explicit PaletteSwap(RasterImage* i) : image(i) {
    if (i->header->type == RASTER_PALETTED && i->effectPalette) {
      // saved also serves as the mark that a swap took place; while it is null the destructor
      // leaves the header alone.
      saved = i->header->palette;
      i->header->palette = i->effectPalette;
    }
  }
  ~PaletteSwap() {
    if (saved) image->header->palette = saved;
  }
};

int ConvertInto(RasterBitmap* target, int tx, int ty, const RasterBitmap* source, int sx, int sy, int width,
                int height, RasterPalette* mapPalette, bool paletted) {
  RasterContext* context = RasterCreateContext();
  if (!context) return 0;
  RasterSetDitherMode(context, 2);
  int result = 0;
  RasterRect t, s;
  // A paletted target needs an inverse map to turn colours into indexes. If the palette is
  // missing, the map cannot be built or clipping leaves nothing, the result stays 0 and the target
  // is not written.
  if ((!paletted || (mapPalette && RasterBuildInverseMap(mapPalette, 1))) &&
      ClipPair(target, tx, ty, source, sx, sy, width, height, &t, &s))
    result = RasterConvertBitmap(context, target, t.left, t.bottom, source, s.left, s.bottom, t.right - t.left + 1,
                                 t.top - t.bottom + 1);
  RasterFreeContext(context);
  return result;
}

}  // namespace

int RasterImageReadRect(RasterBitmap* target, int tx, int ty, int width, int height, RasterImage* image, int sx,
                        int sy) {
  if (!target || !image || !target->bits) return 0;
  int result;
  {
    // The block ends the swap before the effects are applied, so the header has its own palette
    // back by then.
    PaletteSwap swap(image);
    RasterBitmap* h = image->header;
    // Equal types need only a blit; different types go through ConvertInto, which clips the
    // rectangle and dithers.
    if (target->type == h->type)
      result = RasterBlit(nullptr, target, tx, ty, width, height, h, sx, sy, width, height, RASTER_OP_COPY);
    else
      result = ConvertInto(target, tx, ty, h, sx, sy, width, height, h->palette, target->type == RASTER_PALETTED);
  }
  // Recolours the target in place. The function still returns the result of the copy, whatever
  // this step reports.
  RasterImageApplyEffects(image, target, tx, ty, width, height);
  return result;
}

int RasterImageReadRectScaled(RasterBitmap* target, int tx, int ty, int tw, int th, RasterImage* image, int sx,
                              int sy, int sw, int sh) {
  if (!target || !image || !target->bits) return 0;
  int result;
  {
    PaletteSwap swap(image);
    // The blit does the scaling and is given both bitmaps as they are, whether or not their types
    // match.
    result = RasterBlit(nullptr, target, tx, ty, tw, th, image->header, sx, sy, sw, sh, RASTER_OP_COPY);
  }
  RasterImageApplyEffects(image, target, tx, ty, tw, th);
  return result;
}

int RasterImageWriteRect(RasterImage* image, int tx, int ty, int width, int height, const RasterBitmap* source,
                         int sx, int sy) {
  // A header without pixels (a working-row header) has nothing to write.
  if (!image || !source || !source->bits) return 0;
  RasterBitmap* h = image->header;
  // Depth is compared as well as type, because a wrapped paletted image may hold 1 or 4 bits per
  // pixel while the source holds 8.
  if (source->type == h->type && source->bitsPerPixel == h->bitsPerPixel)
    return RasterBlit(nullptr, h, tx, ty, width, height, source, sx, sy, width, height, RASTER_OP_COPY);
  const bool paletted = h->type == RASTER_PALETTED;
  int result = ConvertInto(h, tx, ty, source, sx, sy, width, height, source->palette, paletted);
  if (!result) {
    RasterRect t, s;
    // The fallback passes the source's rows from their start and uses the same x for both sides,
    // so it runs only when both clipped rectangles begin at 0, 0. There, t.right + 1 and t.top + 1
    // are the width and height.
    if (ClipPair(h, tx, ty, source, sx, sy, width, height, &t, &s) && t.left == s.left && t.bottom == s.bottom &&
        t.left == 0 && t.bottom == 0 && source->bits)
      result = RasterImageWritePixels(image, source->bitsPerPixel, static_cast<int>(source->stride), 0, 0,
                                      t.right + 1, t.top + 1, source->bits);
  }
  return result;
}

int RasterImageWritePixels(RasterImage* image, int bitsPerPixel, int rowStep, int x, int y, int width, int height,
                           const void* rows) {
  if (!image || !rows) return 0;
  RasterBitmap* h = image->header;
  if (h->type == RASTER_PALETTED && bitsPerPixel != h->bitsPerPixel) {
    // Only widening is done here: 1- or 4-bit indexes into 8-bit storage. Other depth differences
    // are refused.
    if (h->bitsPerPixel != 8 || (bitsPerPixel != 1 && bitsPerPixel != 4)) return 0;
    // Not clipped: the rectangle must lie inside the image, and each row
    // must hold its pixels.  Caller rows hold the image's pixels from 0, so
    // pixel x lies in byte x / 8 or x / 2 of its row.
    if (x < 0 || y < 0 || width < 1 || height < 1 || x > h->width - width || y > h->height - height) return 0;
    // The row must reach the last pixel used, rounded up to whole bytes. For x = 3, width = 10 and
    // 1 bit that is (13 + 7) / 8 = 2 bytes, and for 4 bits it is (52 + 7) / 8 = 7. The bounds test
    // above keeps x + width within the image width, so the sum cannot overflow.
    if (rowStep < 0 || static_cast<int64_t>(rowStep) < (static_cast<int64_t>(x + width) * bitsPerPixel + 7) / 8)
      return 0;
    const auto* in = static_cast<const uint8_t*>(rows);
    for (int r = 0; r < height; ++r) {
      // Rows count from the rectangle's first row, not from row 0 of the image, although pixels
      // within a row count from the image's left edge.
      const uint8_t* src = in + static_cast<ptrdiff_t>(r) * rowStep;
      uint8_t* dst = RasterPixelAddress(h, x, y + r);
      for (int k = 0; k < width; ++k) {
        const int px = x + k;
        // The leftmost pixel sits in the highest bits. At 4 bits, pixel 5 is the low half of byte
        // 2; at 1 bit, pixel 10 is in byte 1, shifted right by 5.
        if (bitsPerPixel == 4)
          dst[k] = static_cast<uint8_t>((px & 1) ? src[px >> 1] & 15 : src[px >> 1] >> 4);
        else
          dst[k] = static_cast<uint8_t>((src[px >> 3] >> (7 - (px & 7))) & 1);
      }
    }
    return 1;
  }
  return RasterWriteRows(h, x, y, width, height, rowStep, rows, 1);
}

int RasterImageBounds(const RasterImage* image, RasterRect* rect) {
  if (!image || !rect) return 0;
  *rect = Bounds(image->header);
  return 1;
}

int RasterImageBitsPerPixel(const RasterImage* image) {
  return image ? image->header->bitsPerPixel * image->header->planes : 0;
}

int RasterImageType(const RasterImage* image) { return image ? image->header->type : 0; }

// Returns a block from calloc that the caller releases with free, or null for an unsupported type,
// a negative size or a failed allocation.
BITMAPINFO* RasterMakeDibHeader(int type, int width, int height, const RasterBitmap* bitmap) {
  int bits, entries;
  switch (type) {
    case RASTER_RGB: bits = 24, entries = 0; break;
    case RASTER_GREY:
    case RASTER_MAKE_FIXED236:
    case RASTER_PALETTED: bits = 8, entries = 256; break;
    case RASTER_MONO: bits = 1, entries = 2; break;
    default: return nullptr;
  }
  if (width < 0 || height < 0) return nullptr;
  size_t size = sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(entries);
  // BITMAPINFO already holds one colour entry, so an RGB header with no table (40 bytes) is raised
  // to the size of the struct. The zero fill also leaves unset colours black and the reserved
  // bytes 0.
  auto* info = static_cast<BITMAPINFO*>(std::calloc(1, size < sizeof(BITMAPINFO) ? sizeof(BITMAPINFO) : size));
  if (!info) return nullptr;
  BITMAPINFOHEADER& hd = info->bmiHeader;
  hd.biSize = 40;
  hd.biWidth = width;
  hd.biHeight = height;
  hd.biPlanes = 1;
  hd.biBitCount = static_cast<WORD>(bits);
  hd.biCompression = 0;
  // Rows are padded to 4 bytes. A 24-bit row of 10 pixels has 240 bits, and (240 + 31) / 32 = 8
  // words, or 32 bytes.
  hd.biSizeImage = bitmap ? bitmap->imageSize
                          : static_cast<DWORD>(((static_cast<int64_t>(width) * bits + 31) / 32) * 4 * height);
  hd.biClrUsed = hd.biClrImportant = static_cast<DWORD>(entries);
  auto* table = reinterpret_cast<uint8_t*>(info) + sizeof(BITMAPINFOHEADER);
  const RasterPalette* palette = bitmap ? bitmap->palette : nullptr;
  auto fromPalette = [&](const RasterPalette* p) {
    const uint8_t* e = RasterPaletteEntries(p);
    // Palette entries take 3 bytes and DIB entries 4, in the same colour order. The entries limit
    // stops a palette from running past the table, and for RGB it copies nothing.
    for (int i = 0; i < p->count && i < entries; ++i) std::memcpy(table + 4 * i, e + 3 * i, 3);
  };
  // A grey bitmap with its own palette falls through to the palette branch instead of getting this
  // ramp.
  if (type == RASTER_GREY && !palette) {
    for (int i = 0; i < 256; ++i) table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<uint8_t>(i);
  } else if (type == RASTER_MONO) {
    table[4] = table[5] = table[6] = 255;  // 0 black, 1 white
  } else if (palette) {
    fromPalette(palette);
  } else if (type == RASTER_MAKE_FIXED236) {
    uint8_t e[3 * 256] = {};
    RasterFillFixed236(e);
    // Entries 236 to 255 stay black from the zero fill.
    for (int i = 0; i < 236; ++i) std::memcpy(table + 4 * i, e + 3 * i, 3);
  }
  return info;
}

int RasterClipScaledRects(const RasterBitmap* source, int sx, int sy, int sw, int sh, const RasterBitmap* target,
                          int tx, int ty, int tw, int th, RasterRect* targetRect, RasterRect* sourceRect) {
  if (!source || !target || sw < 1 || sh < 1 || tw < 1 || th < 1) return 0;
  // The scale is fixed from the sizes asked for, before clipping, so both clips below use the same
  // ratio.
  const double rx = static_cast<double>(tw) / sw, ry = static_cast<double>(th) / sh;
  RasterRect S{sx, sy + sh - 1, sx + sw - 1, sy}, sb = Bounds(source), cut;
  if (!RasterIntersectRect(&cut, &S, &sb) || cut.right < cut.left || cut.top < cut.bottom) return 0;
  int k;
  // The source is clipped first, and the target gives up the matching share. With sx = -10, sw =
  // 50 and tw = 100, rx is 2; the 10 columns cut off move tx by 20 and leave tw = 80 and sw = 40.
  if ((k = cut.left - S.left) > 0) {
    int m = static_cast<int>(std::trunc(k * rx));
    tx += m, tw -= m;
  }
  if ((k = S.right - cut.right) > 0) tw -= static_cast<int>(std::trunc(k * rx));
  if ((k = cut.bottom - S.bottom) > 0) {
    int m = static_cast<int>(std::trunc(k * ry));
    ty += m, th -= m;
  }
  if ((k = S.top - cut.top) > 0) th -= static_cast<int>(std::trunc(k * ry));
  sx = cut.left, sy = cut.bottom, sw = cut.right - cut.left + 1, sh = cut.top - cut.bottom + 1;
  if (tw < 1 || th < 1) return 0;
  RasterRect T{tx, ty + th - 1, tx + tw - 1, ty}, tb = Bounds(target);
  if (!RasterIntersectRect(&cut, &T, &tb) || cut.right < cut.left || cut.top < cut.bottom) return 0;
  // Then the target is clipped and the source shrinks by the inverse ratio. If the example's tx
  // was 0 and the target is 60 wide, 40 columns go from the right, so sw drops from 40 to 20 and
  // tw becomes 40. Truncation keeps a source pixel that is only partly cut: one target column at
  // rx = 2 removes none.
  if ((k = cut.left - T.left) > 0) {
    int m = static_cast<int>(std::trunc(k / rx));
    sx += m, sw -= m;
  }
  if ((k = T.right - cut.right) > 0) sw -= static_cast<int>(std::trunc(k / rx));
  if ((k = cut.bottom - T.bottom) > 0) {
    int m = static_cast<int>(std::trunc(k / ry));
    sy += m, sh -= m;
  }
  if ((k = T.top - cut.top) > 0) sh -= static_cast<int>(std::trunc(k / ry));
  tx = cut.left, ty = cut.bottom, tw = cut.right - cut.left + 1, th = cut.top - cut.bottom + 1;
  if (sw < 1 || sh < 1 || tw < 1 || th < 1) return 0;
  // Either output may be null, and neither is written when the function returns 0.
  if (targetRect) *targetRect = RasterRect{tx, ty + th - 1, tx + tw - 1, ty};
  if (sourceRect) *sourceRect = RasterRect{sx, sy + sh - 1, sx + sw - 1, sy};
  return 1;
}

// The table must have room for 16 entries.
int RasterFillFixed16DibColours(RGBQUAD* table) {
  if (!table) return 0;
  uint8_t e[3 * 16];
  RasterFillFixed16(e);
  for (int i = 0; i < 16; ++i) {
    table[i].rgbBlue = e[3 * i];
    table[i].rgbGreen = e[3 * i + 1];
    table[i].rgbRed = e[3 * i + 2];
    table[i].rgbReserved = 0;
  }
  return 1;
}
