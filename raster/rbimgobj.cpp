// Image objects: renditions, masks, names and links, packed masks.
#include "raster/rbimgobj.h"

#include <climits>
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbblit.h"
#include "raster/rbbmp.h"
#include "raster/rbbytes.h"
#include "raster/rbcontext.h"
#include "raster/rbconvert.h"
#include "raster/rbengine.h"
#include "raster/rbimage.h"
#include "raster/rbpalette.h"

namespace {

// Keeps a picture as a reference-counted object that owns a palette copy and a linked list of
// renditions, each an image with an optional mask. Creation makes the first rendition, scaled
// copies are appended later, and lookups choose by width, the widest serving as the main image.
// Images and masks returned by lookups still belong to the object. Changing the mask rebuilds the
// smaller renditions from the widest. The last part turns one-bit bitmaps into run-length rows and
// back, checking the packed data before it is expanded.
ImageObject* NewObject() {
  auto* o = static_cast<ImageObject*>(RasterAlloc(sizeof(ImageObject)));
  if (o) {
    std::memset(o, 0, sizeof *o);
    o->references = 1;
  }
  return o;
}

// On success the list owns image and mask; on failure both still belong to the caller, who must
// free them. The image must not be null, as its header supplies the recorded size.
ImageRendition* Append(ImageObject* o, RasterImage* image, RasterImage* mask) {
  auto* r = static_cast<ImageRendition*>(RasterAlloc(sizeof(ImageRendition)));
  if (!r) return nullptr;
  std::memset(r, 0, sizeof *r);
  r->image = image;
  r->mask = mask;
  r->width = image->header->width;
  r->height = image->header->height;
  r->previous = o->last;
  if (o->last)
    o->last->next = r;
  else
    o->first = r;
  o->last = r;
  return r;
}

void FreeRendition(ImageRendition* r) {
  RasterImageFree(r->image);
  RasterImageFree(r->mask);
  RasterFreeBlock(r);
}

// Frees an object whatever its count (the failure paths of creation).
void Destroy(ImageObject* o) {
  while (ImageRendition* r = o->first) {
    o->first = r->next;
    FreeRendition(r);
  }
  // The effects list and the link are not freed here: the object only holds pointers to them, and
  // ImgDuplicate shares them between objects.
  RasterFreePalette(o->palette);
  RasterFreeBlock(o);
}

// Among equal widths the later rendition wins, the same choice ImgFindRendition makes for INT_MAX,
// so both agree on which image is the main one. An empty list gives null.
ImageRendition* Widest(ImageObject* o) {
  ImageRendition* best = o->first;
  for (ImageRendition* r = o->first ? o->first->next : nullptr; r; r = r->next)
    if (r->width >= best->width) best = r;
  return best;
}

// The target is cleared first and at most kImgNameSize - 1 bytes are copied, so a terminating zero
// always remains. Null text or a length below 1 leaves an empty name.
void CopyName(char* target, const char* text, int length) {
  std::memset(target, 0, kImgNameSize);
  if (text && length > 0) std::memcpy(target, text, static_cast<size_t>(length < kImgNameSize - 1 ? length : kImgNameSize - 1));
}

}  // namespace

ImageObject* ImgCreate(int type, const RasterPalette* palette, int width, int height, uint32_t xResolution,
                       uint32_t yResolution) {
  ImageObject* o = NewObject();
  if (!o) return nullptr;
  // The image is created with the object's own palette copy, so the caller keeps its palette.
  if (palette && !(o->palette = RasterCopyPalette(palette))) {
    Destroy(o);
    return nullptr;
  }
  RasterImage* image = RasterImageCreate(type, o->palette, width, height, xResolution, yResolution);
  if (!image || !Append(o, image, nullptr)) {
    // The image is not in the list at this point, so Destroy would not reach it and it has to be
    // freed separately.
    RasterImageFree(image);
    Destroy(o);
    return nullptr;
  }
  return o;
}

// Takes over image and mask only when it succeeds. After a null return the caller still owns both,
// which ImgWrapBitmap and ImgConvert rely on.
ImageObject* ImgCreateFromImages(RasterImage* image, RasterImage* mask) {
  if (!image) return nullptr;
  ImageObject* o = NewObject();
  if (!o) return nullptr;
  if (!Append(o, image, mask)) {
    RasterFreeBlock(o);
    return nullptr;
  }
  return o;
}

// Copies the pixels into a new image, so the caller remains the owner of the bitmap and may free
// it afterwards, as ImgCreateFromTempFile does.
ImageObject* ImgCreateFromBitmap(const RasterBitmap* bitmap) {
  if (!bitmap) return nullptr;
  ImageObject* o = ImgCreate(bitmap->type, bitmap->palette, bitmap->width, bitmap->height, bitmap->xResolution,
                             bitmap->yResolution);
  if (!o) return nullptr;
  // The pixels must arrive: an object over undefined pixels is a failure.
  if (!RasterImageWriteRect(o->first->image, 0, 0, bitmap->width, bitmap->height, bitmap, 0, 0)) {
    Destroy(o);
    return nullptr;
  }
  ImgRefreshRenditions(o);
  return o;
}

ImageObject* ImgWrapBitmap(RasterBitmap* bitmap) {
  RasterImage* image = RasterImageWrapBitmap(bitmap);
  ImageObject* o = ImgCreateFromImages(image, nullptr);
  if (!o) RasterImageFree(image);
  return o;
}

// A null result has two causes, told apart by opened: 0 when the reader could not be made, 1 when
// the picture could not be read whole.
RasterBitmap* ImgReadTempFileBitmap(TmpId id, int* opened) {
  int width = 0, height = 0, depth = 0;
  if (opened) *opened = 0;
  BmpHandle* reader = BmpOpenReader(id, 65535, 65535, &width, &height, &depth, nullptr, 1, 0);
  if (!reader) return nullptr;
  if (opened) *opened = 1;
  // The edges are inclusive: a picture of 100 by 50 is requested as columns 0 to 99 and rows 0 to
  // 49.
  RasterRect whole{0, height - 1, width - 1, 0}, got{};
  RasterBitmap* bitmap = BmpReadRectBitmap(reader, &whole, &got);
  // The reader gives fewer rows when memory is short; the picture must be
  // whole.
  if (bitmap && !(got.left == whole.left && got.top == whole.top && got.right == whole.right &&
                  got.bottom == whole.bottom)) {
    RasterFreeBitmap(bitmap);
    bitmap = nullptr;
  }
  BmpCloseReader(&reader);
  return bitmap;
}

ImageObject* ImgCreateFromTempFile(TmpId id) {
  RasterBitmap* bitmap = ImgReadTempFileBitmap(id, nullptr);
  ImageObject* o = bitmap ? ImgCreateFromBitmap(bitmap) : nullptr;
  RasterFreeBitmap(bitmap);
  return o;
}

ImageObject* ImgAddRef(ImageObject* o) {
  if (o) ++o->references;
  return o;
}

// Drops one reference and destroys the object with the last one. A new object starts at 1, so each
// ImgAddRef needs its own ImgRelease besides the creator's.
void ImgRelease(ImageObject* o) {
  if (!o || o->references < 1) return;
  if (--o->references == 0) Destroy(o);
}

// Drops all renditions but the first. The result is 0 whether or not anything was freed, so it
// tells nothing about success.
int ImgFreeRenditions(ImageObject* o) {
  if (!o || !o->first) return 0;
  while (ImageRendition* r = o->first->next) {
    o->first->next = r->next;
    FreeRendition(r);
  }
  // The old tail has been freed; Append would write through it if last were not reset.
  o->last = o->first;
  return 0;
}

// Picks the narrowest rendition at least as wide as asked, or the widest if none is; the height is
// ignored. With widths 400, 200 and 100, a request for 150 gives 200 and one for 500 gives 400.
// When there is no rendition the mask output is not written, so callers should preset it.
RasterImage* ImgFindRendition(ImageObject* o, int width, int, RasterImage** mask) {
  if (!o || !o->first) return nullptr;
  ImageRendition* c = o->first;
  for (ImageRendition* r = c->next; r; r = r->next) {
    if (c->width >= width) {
      if (r->width >= width && r->width < c->width) c = r;
    } else if (r->width >= c->width) {
      c = r;
    }
  }
  // The object's effects are handed to the image at each lookup, so a list changed by
  // ImgSetEffects reaches a rendition when it is next fetched.
  RasterImageSetEffects(c->image, o->effects);
  if (mask) *mask = c->mask;
  return c->image;
}

// No ordinary width reaches INT_MAX, so the search falls through to the widest rendition.
RasterImage* ImgGetImage(ImageObject* o) { return ImgFindRendition(o, INT_MAX, INT_MAX, nullptr); }
RasterImage* ImgGetImageAndMask(ImageObject* o, RasterImage** mask) {
  return ImgFindRendition(o, INT_MAX, INT_MAX, mask);
}
RasterImage* ImgGetPreview(ImageObject* o) { return ImgFindRendition(o, 128, 128, nullptr); }
RasterImage* ImgGetPreviewAndMask(ImageObject* o, RasterImage** mask) { return ImgFindRendition(o, 128, 128, mask); }

int ImgGetType(ImageObject* o) {
  RasterImage* image = ImgGetImage(o);
  return image ? RasterImageType(image) : 0;
}

// The height follows from the main image's proportions, and the height argument is unused. A main
// image of 1000 by 500 and a wanted width of 100 give 100 by 50. For 1000 by 50 the height would
// be 5, so it is raised to 10 and the width becomes 200. Without an image both outputs are 0.
void ImgRenditionSize(ImageObject* o, int wanted, int, int* outWidth, int* outHeight) {
  RasterImage* main = ImgGetImage(o);
  int w = 0, h = 0;
  if (main) {
    const double W = main->header->width, H = main->header->height;
    // Never wider than the main image: refreshing rebuilds every rendition
    // from the widest one, which must stay the main image.
    w = wanted < main->header->width ? wanted : main->header->width;
    h = static_cast<int>(w / W * H);
    if (w < 10) {
      w = 10;
      h = static_cast<int>(10 / W * H);
    }
    if (h < 10) {
      h = 10;
      w = static_cast<int>(10 / H * W);
    }
  }
  if (outWidth) *outWidth = w;
  if (outHeight) *outHeight = h;
}

// Scales the main image and its mask to the computed size and appends them as a pair. A rendition
// of exactly that size counts as success and no second one is added.
int ImgAddRendition(ImageObject* o, int wanted, int wantedHeight) {
  if (!o || !o->first) return 0;
  int w = 0, h = 0;
  ImgRenditionSize(o, wanted, wantedHeight, &w, &h);
  if (w < 1 || h < 1) return 0;
  RasterImage* found = ImgFindRendition(o, w, h, nullptr);
  if (found && found->header->width == w && found->header->height == h) return 1;
  RasterImage* mask = nullptr;
  RasterImage* source = ImgGetImageAndMask(o, &mask);
  RasterImage* image = RasterImageCopyToSize(source, w, h);
  RasterImage* maskCopy = mask ? RasterImageCopyToSize(mask, w, h) : nullptr;
  // Append takes ownership only on success, so whichever copies were made are freed here.
  if (!image || (mask && !maskCopy) || !Append(o, image, maskCopy)) {
    RasterImageFree(image);
    RasterImageFree(maskCopy);
    return 0;
  }
  return 1;
}

// A 1600 by 1200 picture gets widths 800, 400, 128 and 32. A rendition that cannot be added is
// passed over, and the result is still 1.
int ImgAddReducedRenditions(ImageObject* o) {
  if (!o || !o->first) return 0;
  const int W = o->first->width, H = o->first->height;
  if (W / 2 > 1 && H / 2 > 1) ImgAddRendition(o, W / 2, H / 2);
  if (W / 4 > 1 && H / 4 > 1) ImgAddRendition(o, W / 4, H / 4);
  int cw = W / 4, ch = H / 4;
  // The fixed sizes are added only if they are smaller than the quarter size in both directions. A
  // 400 by 300 picture has a quarter of 100 by 75, so it skips 128 but still gets 32.
  if (cw > 128 && ch > 128) {
    ImgAddRendition(o, 128, 128);
    cw = ch = 128;
  }
  if (cw > 32 && ch > 32) ImgAddRendition(o, 32, 32);
  return 1;
}

// Rebuilds the renditions after the first from the widest, keeping their sizes. The first is never
// rebuilt. A 0 result can leave the list partly refreshed, as earlier entries have already been
// replaced.
int ImgRefreshRenditions(ImageObject* o) {
  if (!o || !o->first) return 0;
  ImageRendition* source = Widest(o);
  for (ImageRendition* r = o->first->next; r; r = r->next) {
    if (r == source) continue;
    // The new image is made before the old one is freed, so a failed copy leaves the rendition
    // with a valid image.
    RasterImage* image = RasterImageCopyToSize(source->image, r->width, r->height);
    if (!image) return 0;
    RasterImageFree(r->image);
    r->image = image;
    RasterImage* mask = nullptr;
    // If the source has no mask, the null stored below removes the masks of the other renditions
    // too.
    if (source->mask && !(mask = RasterImageCopyToSize(source->mask, r->width, r->height))) return 0;
    RasterImageFree(r->mask);
    r->mask = mask;
  }
  return 1;
}

namespace {

// A 1-bit mask of the main image's size from any source image.
RasterImage* BuildMask(ImageObject* o, RasterImage* source) {
  RasterImage* main = ImgGetImage(o);
  if (!main) return nullptr;
  const int W = main->header->width, H = main->header->height;
  RasterImage* mask = RasterImageCreate(RASTER_MONO, nullptr, W, H, 0, 0);
  RasterBitmap* target = RasterImageGetBitmap(mask);
  RasterBitmap* src = RasterImageGetBitmap(source);
  RasterContext* context = RasterCreateContext();
  RasterBitmap* grey = nullptr;
  bool ok = mask && target && src && context && RasterFillBits(target, 0);
  if (ok) {
    // A one-bit source is stretched directly. Any other source of the right size is converted as
    // it is, and one of another size is first scaled in grey and only then reduced to one bit.
    if (src->type == RASTER_MONO) {
      ok = RasterBlit(context, target, 0, 0, W, H, src, 0, 0, src->width, src->height, RASTER_OP_COPY) != 0;
    } else if (src->width == W && src->height == H) {
      ok = RasterConvertBitmap(context, target, 0, 0, src, 0, 0, W, H) != 0;
    } else {
      grey = RasterCreateBitmap(RASTER_GREY, W, H, 0, 0);
      ok = grey && RasterBlit(context, grey, 0, 0, W, H, src, 0, 0, src->width, src->height, RASTER_OP_COPY) &&
           RasterConvertBitmap(context, target, 0, 0, grey, 0, 0, W, H);
    }
  }
  // Success and failure both pass through this cleanup, where some pointers may still be null. The
  // mask itself is freed only on failure.
  RasterFreeBitmap(grey);
  RasterFreeContext(context);
  RasterFreeBitmap(src);
  RasterFreeBitmap(target);
  if (!ok) {
    RasterImageFree(mask);
    return nullptr;
  }
  return mask;
}

}  // namespace

// A null source removes the mask. The previous mask passes to the caller through old, or is freed
// here if old is null.
int ImgReplaceMask(ImageObject* o, RasterImage* source, RasterImage** old) {
  // Cleared before the early returns, so that ImgSetMask can free the value whatever the outcome.
  if (old) *old = nullptr;
  if (!o || !o->first) return 0;
  RasterImage* mask = nullptr;
  if (source && !(mask = BuildMask(o, source))) return 0;  // the old mask stays
  RasterImage* previous = o->first->mask;
  o->first->mask = mask;
  if (old)
    *old = previous;
  else
    RasterImageFree(previous);
  ImgRefreshRenditions(o);
  return 1;
}

// Uses the main image of maskObject as the source. A null maskObject, or one without renditions,
// yields a null source and so removes the mask.
int ImgSetMask(ImageObject* o, ImageObject* maskObject) {
  if (!o) return 0;
  RasterImage* old = nullptr;
  int result = ImgReplaceMask(o, maskObject ? ImgGetImage(maskObject) : nullptr, &old);
  RasterImageFree(old);  // the replacement refreshed the renditions
  return result;
}

// Stores the pointer without copying the list and returns the previous one, which is not freed
// here.
ColourEffectList* ImgSetEffects(ImageObject* o, ColourEffectList* list) {
  if (!o) return nullptr;
  ColourEffectList* previous = o->effects;
  o->effects = list;
  return previous;
}

ColourEffectList* ImgGetEffects(const ImageObject* o) { return o ? o->effects : nullptr; }

int ImgSetName(ImageObject* o, const char* text, int length) {
  if (!o) return 0;
  CopyName(o->name, text, length);
  return 1;
}

// The buffer is zeroed and at most size - 1 bytes are copied, so the text ends in a zero. A size
// below 1 writes nothing but still returns 1.
int ImgGetName(const ImageObject* o, char* buffer, int size) {
  if (!o || !buffer) return 0;
  if (size < 1) return 1;
  std::memset(buffer, 0, static_cast<size_t>(size));
  int n = size - 1 < kImgNameSize ? size - 1 : kImgNameSize;
  std::memcpy(buffer, o->name, static_cast<size_t>(n));
  return 1;
}

// Name and link change together: a null link also clears the name, while a link given without text
// keeps the present name.
int ImgSetLink(ImageObject* o, void* link, const char* text, int length) {
  if (!o) return 0;
  o->link = link;
  if (text && link)
    CopyName(o->name, text, length);
  else if (!link)
    std::memset(o->name, 0, kImgNameSize);
  return 1;
}

// Without a link it returns 0, sets the link output to null and leaves the buffer alone, even if
// the object has a name.
int ImgGetLink(const ImageObject* o, void** link, char* buffer, int size) {
  if (!o) return 0;
  if (!o->link) {
    if (link) *link = nullptr;
    return 0;
  }
  if (link) *link = o->link;
  if (buffer) ImgGetName(o, buffer, size);
  return 1;
}

int ImgHasLink(const ImageObject* o) { return o && o->link ? 1 : 0; }

int ImgIsNamedOnly(const ImageObject* o) { return o && o->name[0] != 0 && !o->link ? 1 : 0; }

// Images, masks and palette are copied, but effects and link are the same pointers as in the
// source. The copy starts with one reference of its own.
ImageObject* ImgDuplicate(const ImageObject* source) {
  if (!source || !source->first) return nullptr;
  ImageObject* o = NewObject();
  if (!o) return nullptr;
  o->effects = source->effects;
  std::memcpy(o->name, source->name, kImgNameSize);
  o->link = source->link;
  bool ok = !source->palette || (o->palette = RasterCopyPalette(source->palette));
  for (ImageRendition* r = source->first; r && ok; r = r->next) {
    RasterImage* image = RasterImageDuplicateWithPalette(r->image, o->palette);
    RasterImage* mask = r->mask ? RasterImageDuplicate(r->mask) : nullptr;
    ok = image && (!r->mask || mask) && Append(o, image, mask);
    // This pair never entered the list, so it is freed here; Destroy below frees the pairs
    // appended before it.
    if (!ok) {
      RasterImageFree(image);
      RasterImageFree(mask);
    }
  }
  if (!ok) {
    Destroy(o);
    return nullptr;
  }
  return o;
}

// Converts the main image and puts it first in a new object, then scales the other renditions from
// the converted image while duplicating their masks unchanged. Name and link are carried over; the
// effects list is not, unlike in ImgDuplicate.
ImageObject* ImgConvert(ImageObject* source) {
  if (!source || !source->first) return nullptr;
  RasterImage* mask = nullptr;
  RasterImage* image = ImgGetImageAndMask(source, &mask);
  RasterPalette* palette = nullptr;
  if (image->header->type == RASTER_PALETTED && image->header->palette &&
      !(palette = RasterCopyPalette(image->header->palette)))
    return nullptr;
  RasterImage* converted = RasterImageConvert(image, palette);
  RasterImage* maskCopy = mask ? RasterImageDuplicate(mask) : nullptr;
  ImageObject* o = nullptr;
  if (converted && (!mask || maskCopy)) o = ImgCreateFromImages(converted, maskCopy);
  if (!o) {
    RasterImageFree(converted);
    RasterImageFree(maskCopy);
    RasterFreePalette(palette);
    return nullptr;
  }
  // From here Destroy frees the palette; until now the failure path had to do so itself.
  o->palette = palette;
  std::memcpy(o->name, source->name, kImgNameSize);
  o->link = source->link;
  ImageRendition* main = Widest(source);
  for (ImageRendition* r = source->first; r; r = r->next) {
    // The main image already heads the new list, wherever it stood in the source.
    if (r == main) continue;
    RasterImage* scaled = RasterImageCopyToSize(converted, r->width, r->height);
    RasterImage* m = r->mask ? RasterImageDuplicate(r->mask) : nullptr;
    if (!scaled || (r->mask && !m) || !Append(o, scaled, m)) {
      RasterImageFree(scaled);
      RasterImageFree(m);
      Destroy(o);
      return nullptr;
    }
  }
  return o;
}

namespace {

// Fits a 16-bit run field and is a multiple of 8, so a split leaves the next piece at the same bit
// position within its byte.
constexpr int kImgMaxPackedRun = 65528;

// The packed block under construction: zero-filled movable memory grown
// by 4,096 bytes whenever the next piece would not fit.
struct Packer {
  HGLOBAL block = nullptr;
  uint8_t* data = nullptr;
  uint32_t size = 0;
  uint32_t used = 0;
  // Makes space for n more bytes without advancing used. Growing may move the block, so data is
  // fetched again and pointers taken from it earlier are no longer valid.
  bool Room(uint32_t n) {
    while (used + n > size) {
      GlobalUnlock(block);
      HGLOBAL grown = GlobalReAlloc(block, size + 4096, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!grown) {
        // The old block survives a failed GlobalReAlloc and is locked again, so the caller's final
        // unlock and free still match.
        data = static_cast<uint8_t*>(GlobalLock(block));
        return false;
      }
      block = grown;
      size += 4096;
      data = static_cast<uint8_t*>(GlobalLock(block));
    }
    return true;
  }
};

}  // namespace

// An upper bound for one record: 4 bytes of length, then 2 bytes per run, with extra entries for a
// leading empty run and for split runs. Width 8 gives 28 bytes, while eight alternating pixels
// starting with a set one need 22.
size_t ImgPackedRowRoom(int width) {
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  return 4 + 2 * (w + 2 + 2 * (w / kImgMaxPackedRun + 1));
}

// Writes a 32-bit length that counts itself, then 16-bit runs. The 16 pixels 0x0F 0xFF become
// length 8 and runs 4 and 12. A row starting with a set pixel begins with a run of 0. The output
// must have the room given by ImgPackedRowRoom.
uint32_t ImgPackRow(const uint8_t* row, int width, uint8_t* out) {
  uint32_t used = 4;
  auto put = [&](uint32_t v) {
    RbStore16(out + used, v);
    used += 2;
  };
  int x = 0, kind = 0;  // runs alternate clear (0) and set, clear first
  while (x < width) {
    int run = 0;
    while (x + run < width && ((row[(x + run) >> 3] >> (7 - ((x + run) & 7))) & 1) == kind) ++run;
    // A longer stretch goes as pieces with an empty run of the other kind
    // between them.
    for (; run > kImgMaxPackedRun; run -= kImgMaxPackedRun, x += kImgMaxPackedRun) {
      // For example, 70,000 clear pixels become 65528, 0, 4472; the empty run keeps the
      // alternation in step. Exactly 65,528 pixels still go as one run.
      put(kImgMaxPackedRun);
      put(0);
    }
    put(static_cast<uint32_t>(run));
    x += run;
    kind ^= 1;
  }
  // The length is known only once the runs are written, so its 4 bytes were left free at the
  // start.
  RbStore32(out, used);
  return used;
}

RasterBitmap* ImgPackBitmap(const RasterBitmap* b) {
  if (!b || b->type != RASTER_MONO || b->bitsPerPixel != 1 || !b->bits || b->encoding != RASTER_ENCODING_PLAIN)
    return nullptr;
  Packer p;
  // Starts with 6 bytes per row, a length and one run, rounded up to whole 4,096-byte steps: 1,000
  // rows need 6,000 bytes and get 8,192.
  uint64_t initial = ((6 * static_cast<uint64_t>(b->height) + 4095) / 4096) * 4096;
  if (initial == 0) initial = 4096;
  if (initial > 0x7FFFFFFF) return nullptr;
  p.size = static_cast<uint32_t>(initial);
  auto* record = static_cast<uint8_t*>(RasterAlloc(ImgPackedRowRoom(b->width)));
  if (!record) return nullptr;
  if (!(p.block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, p.size))) {
    RasterFreeBlock(record);
    return nullptr;
  }
  p.data = static_cast<uint8_t*>(GlobalLock(p.block));
  bool ok = true;
  for (int y = 0; y < b->height && ok; ++y) {
    uint32_t length = ImgPackRow(b->bits + static_cast<size_t>(y) * b->stride, b->width, record);
    // Room for the length and the first run at least, as the row is begun.
    if ((ok = p.Room(length < 6 ? 6 : length))) {
      std::memcpy(p.data + p.used, record, length);
      p.used += length;
    }
  }
  RasterFreeBlock(record);
  RasterBitmap* result = nullptr;
  // The comparison uses the whole block, not just the bytes used. As the block has at least 4,096
  // bytes, a smaller bitmap always takes this branch, and the source bits must then outlive the
  // result.
  if (ok && b->imageSize < p.size) {
    // Packing saves nothing: a plain header over the bitmap's own bits.
    result = RasterCreateBitmapOverBits(RASTER_MONO, b->width, b->height, b->xResolution, b->yResolution, b->bits);
  } else if (ok) {
    // Header and packed rows share one allocation, with bits pointing just past the header.
    auto* block = static_cast<uint8_t*>(RasterAlloc(sizeof(RasterBitmap) + p.size));
    if (block) {
      result = reinterpret_cast<RasterBitmap*>(block);
      std::memset(result, 0, sizeof *result);
      result->type = RASTER_MONO;
      result->encoding = RASTER_ENCODING_PACKED;
      result->width = b->width;
      result->height = b->height;
      result->planes = b->planes;
      result->bitsPerPixel = b->bitsPerPixel;
      result->stride = b->stride;
      result->imageSize = b->imageSize;
      // Includes the unused zero bytes after the last record. Readers go by the row count, so that
      // tail is never taken for a row, while stride and imageSize keep their unpacked values.
      result->packedSize = p.size;
      result->xResolution = b->xResolution;
      result->yResolution = b->yResolution;
      result->bits = block + sizeof(RasterBitmap);
      std::memcpy(result->bits, p.data, p.size);
    }
  }
  GlobalUnlock(p.block);
  GlobalFree(p.block);
  return result;
}

namespace {

// Walks the row records of packed data: every row present, each record at
// least 4 bytes, even, inside the data, its runs adding up to the width.
bool CheckPackedRows(const uint8_t* data, uint64_t size, int width, int height) {
  if (width < 0 || height < 0) return false;
  // Offsets and run sums are 64-bit, so a large 32-bit record length cannot wrap round the bounds
  // checks.
  uint64_t at = 0;
  for (int y = 0; y < height; ++y) {
    if (at + 4 > size) return false;
    const uint32_t length = RbLoad32(data + at);
    if (length < 4 || (length & 1) || at + length > size) return false;
    uint64_t x = 0;
    for (uint32_t i = 4; i < length; i += 2) x += RbLoad16(data + at + i);
    // ImgUnpackBitmap draws the runs without checking them again; this equality keeps it from
    // writing past the row's width.
    if (x != static_cast<uint64_t>(width)) return false;
    at += length;
  }
  return true;
}

}  // namespace

// Returns a new bitmap with its own pixels for both encodings, and null for other encodings or
// malformed packed rows.
RasterBitmap* ImgUnpackBitmap(const RasterBitmap* b) {
  if (!b || !b->bits) return nullptr;
  const bool packed = b->encoding == RASTER_ENCODING_PACKED;
  if (!packed && b->encoding != RASTER_ENCODING_PLAIN) return nullptr;
  // Packed rows are checked before the new bitmap is made.
  if (packed && (b->bitsPerPixel != 1 || b->planes != 1 || !CheckPackedRows(b->bits, b->packedSize, b->width, b->height)))
    return nullptr;
  RasterBitmap* out = b->type == RASTER_PALETTED
                          ? RasterCreatePalettedBitmap(b->palette, b->width, b->height, b->bitsPerPixel, b->planes,
                                                       b->xResolution, b->yResolution)
                          : RasterCreateBitmap(b->type, b->width, b->height, b->xResolution, b->yResolution);
  if (!out) return nullptr;
  if (!packed) {
    // The copy below uses the new bitmap's size, so a source of a different size is refused.
    if (b->imageSize != out->imageSize) {
      RasterFreeBitmap(out);
      return nullptr;
    }
    std::memcpy(out->bits, b->bits, out->imageSize);
    return out;
  }
  const uint8_t* data = b->bits;
  uint64_t at = 0;
  for (int y = 0; y < out->height; ++y) {
    uint8_t* row = out->bits + static_cast<size_t>(y) * out->stride;
    // The row starts clear, so only the set runs need drawing.
    std::memset(row, 0, out->stride);
    const uint32_t length = RbLoad32(data + at);
    int x = 0;
    for (uint32_t i = 4, k = 0; i < length; i += 2, ++k) {
      const int run = RbLoad16(data + at + i);
      // Odd entries are the set runs. With runs 4 and 12 the first only moves x to 4, and the
      // second sets pixels 4 to 15.
      if (k & 1) RasterSetBitRun(row, x, run, 1);
      x += run;
    }
    at += length;
  }
  return out;
}
