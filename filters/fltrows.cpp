// Bitmap results: the three row callbacks a bitmap filter writes its
// picture through, and the placing of an imported bitmap into the
// request's device.
//
// Every row call is checked against the target the first call set up: the
// rows must have the target's depth, lie inside its rows and columns, and
// the picture the first call describes must fit the container the manager
// prepared.  A call that fails a check writes nothing, sets the request's
// error to 24866 (array bounds exceeded) and answers 0.
#include <cstdlib>
#include <cstring>

#include "filters/fltinternal.h"
#include "platform/kernel/fileapi.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbpalette.h"
#include "suite/runtime/tmpfile.h"
#include "udxutils/udxentry.h"

using namespace flt;

namespace {

// 68 bytes are the seventeen four-byte words of MakeHeader. The 14 bytes in front of them in a
// file are two letters, the total size, four zero bytes and the offset of the bits.
enum : uint32_t { kHeaderSize = 68, kStreamHeaderSize = 14 };

FltRequest* Owner(FltRequestState* s) { return s ? s->owner : nullptr; }

// Gives the row callbacks one way to fail: it sets the request's error if there is a request and
// returns 0 for the caller to pass on.
int32_t Refuse(FltRequestState* s, int32_t code = FLT_ERR_ACCESS) {
  if (FltRequest* r = Owner(s)) r->error = code;
  return 0;
}

bool IsBlackWhite(const FltRequest* d) {
  // The order matters: black must be entry 0 and white entry 1. A reversed pair fails here and is
  // handled as a palette picture.
  return d->paletteCount == 2 && d->palette && std::memcmp(d->palette, "\0\0\0\xFF\xFF\xFF", 6) == 0;
}

// Needs 256 entries with entry i equal to (i, i, i). A shorter or reversed ramp is handled as a
// palette picture.
bool IsGreyRamp(const FltRequest* d) {
  if (d->paletteCount != 256 || !d->palette) return false;
  for (int i = 0; i < 256; ++i)
    if (d->palette[3 * i] != i || d->palette[3 * i + 1] != i || d->palette[3 * i + 2] != i) return false;
  return true;
}

// The raster type of the target picture; 0 for a depth without one.
int32_t TargetType(const FltRequest* d) {
  switch (d->bitsPerPixel) {
    case 1: return IsBlackWhite(d) ? 6 : 10;
    case 4: return 10;
    case 8: return IsGreyRamp(d) ? 5 : 10;
    case 24: return 1;
    case 32: return 3;
    default: return 0;
  }
}

// Writes the low byte first whatever the byte order of the machine, and p need not be aligned.
void Put32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

// The 68-byte header of a result: the bitmap record's seventeen words, with
// byte offsets from the header's start in place of the palette and bits
// pointers.
void MakeHeader(uint8_t out[kHeaderSize], const FltRequestState* s, uint32_t paletteOffset, uint32_t bitsOffset) {
  const FltRequest* d = &s->described;
  // Rows are padded to four bytes: 100 pixels at 24 bits take 300 bytes, and 50 such rows give a
  // picture size of 15000.
  uint32_t stride = PaddedRowSize(s->targetBits, s->targetWidth);
  uint32_t words[17] = {(uint32_t)TargetType(d),  0, (uint32_t)s->targetWidth, (uint32_t)s->targetHeight,
                        1, (uint32_t)s->targetBits, stride, stride * (uint32_t)s->targetHeight,
                        0, (uint32_t)d->xResolution, (uint32_t)d->yResolution, paletteOffset, bitsOffset,
                        0, 0, 0, 0};
  for (int i = 0; i < 17; ++i) Put32(out + 4 * i, words[i]);
}

// Sets up the target from the describing request; false when it is not a
// picture the container can hold.
bool BeginTarget(const void* rows, FltRequestState* s, uint64_t overhead) {
  if (!rows || !s || !s->owner) return false;
  // In the first call of a transfer, rows points to a request that describes the picture, not to
  // pixels. The copy still shares the palette pointer; the callbacks here read that palette during
  // this first call.
  std::memcpy(&s->described, rows, sizeof(FltRequest));
  const FltRequest* d = &s->described;
  int64_t w = 0, h = 0;
  ResultExtent(d, &w, &h);
  if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF || !TargetType(d)) return false;
  // The sum is formed in 64 bits, since a row size times a height can pass 32 bits: 300,000 bytes
  // times 20,000 rows is 6,000,000,000. A resultSize of 0 leaves kResultLimit as the only bound.
  uint64_t need = overhead + (uint64_t)PaddedRowSize(d->bitsPerPixel, (int32_t)w) * (uint64_t)h;
  if (need > kResultLimit || (s->resultSize && need > s->resultSize)) return false;
  s->targetWidth = (int32_t)w;
  s->targetHeight = (int32_t)h;
  s->targetBits = d->bitsPerPixel;
  s->begun = 1;
  return true;
}

// Checks a row call against the target; the first and last target rows
// through the out-pointers (top-down order of the given rows: step).
bool RowsFit(const FltRequestState* s, const void* rows, int32_t distance, int32_t width, int32_t count,
             int32_t bits, int32_t first, int32_t x) {
  // begun refuses rows that arrive before a picture has been described.
  if (!s->begun || !rows || count < 0 || bits != s->targetBits) return false;
  int64_t w = width < 0 ? -(int64_t)width : width;
  if (w == 0 || x < 0 || (int64_t)x + w > s->targetWidth) return false;
  // The distance between rows must cover the pixels of one row, or the copying would read past the
  // last row given. 10 pixels at 1 bit need 2 bytes.
  if ((int64_t)distance < ((int64_t)bits * w + 7) / 8) return false;
  // A negative width means the rows run upward from first. With first 9 and count 10 they cover
  // rows 9 down to 0, so top is 0 and bottom is 9.
  int64_t top = width < 0 ? (int64_t)first - count + 1 : first;
  int64_t bottom = width < 0 ? first : (int64_t)first + count - 1;
  return top >= 0 && bottom < s->targetHeight;
}

// Reports progress and returns 0 when the callback asks to stop, with the cancelled error set.
// Without a callback the work just goes on. The rows of the current call are already stored by
// then.
int32_t PageProgress(FltRequestState* s, int32_t progress, bool pages) {
  FltRequest* r = Owner(s);
  if (!r || !r->progress) return 1;
  int32_t value = progress;
  if (pages) {
    int32_t n = s->described.pageCount > 0 ? s->described.pageCount : 1;
    int32_t page = s->described.page > 0 ? s->described.page : 1;
    // Spreads the pages over one scale: 50 percent of page 2 of 4 gives (50 + 100) / 4 = 37.
    value = (int32_t)(((int64_t)progress + 100 * (int64_t)(page - 1)) / n);
  }
  if (r->progress(value, s->userValue)) return 1;
  r->error = FLT_ERR_CANCELLED;
  return 0;
}

// The palette of the describing request as a raster palette (null: none
// wanted or no memory, *failed set for the latter).
RasterPalette* MakePalette(const FltRequest* d, int32_t type, bool* failed) {
  *failed = false;
  if (type != 10) return nullptr;
  // A palette picture described without colours still gets a palette of one entry, left as
  // created. More than 256 entries are cut to 256.
  int32_t n = d->paletteCount > 0 && d->palette ? d->paletteCount : 1;
  if (n > 256) n = 256;
  RasterPalette* p = RasterCreatePalette(4, n);
  if (!p) {
    *failed = true;
    return nullptr;
  }
  for (int32_t i = 0; i < n && d->palette && d->paletteCount > 0; ++i)
    RasterSetPaletteEntry(p, (unsigned)i, d->palette[3 * i], d->palette[3 * i + 1], d->palette[3 * i + 2]);
  RasterClassifyPalette(p);
  return p;
}

}  // namespace

namespace flt {

uint32_t PaddedRowSize(int32_t bits, int32_t width) {
  int64_t w = width < 0 ? -(int64_t)width : width;
  // Rounds the bits up to whole 32-bit words: 33 pixels at 1 bit need 2 words, so 8 bytes. The
  // sign of the width gives just the row direction and is dropped.
  return (uint32_t)((((int64_t)bits * w + 31) / 32) * 4);
}

// Stores the picture in the block at r->bits: a header, then the padded rows from the top. A call
// with count 0 describes the picture and must come first; the following calls may deliver rows in
// any order, as each is placed by its row number.
int32_t RowsToMemory(const void* rows, int32_t distance, int32_t width, int32_t count, int32_t bits, int32_t first,
                     int32_t progress, int32_t x, FltRequestState* s) {
  FltRequest* r = Owner(s);
  if (!r || !r->bits) return Refuse(s);
  if (count == 0) {
    if (!BeginTarget(rows, s, kHeaderSize)) return Refuse(s);
    uint8_t header[kHeaderSize];
    MakeHeader(header, s, 0, kHeaderSize);
    std::memcpy(r->bits, header, kHeaderSize);
    s->writePos = (uint8_t*)r->bits + kHeaderSize;
    return 1;
  }
  if (!RowsFit(s, rows, distance, width, count, bits, first, 0)) return Refuse(s);
  uint32_t padded = PaddedRowSize(s->targetBits, s->targetWidth);
  const uint8_t* from = (const uint8_t*)rows;
  uint8_t* at = s->writePos + (size_t)padded * (size_t)first;
  // Rows that run downward with the target's own spacing can be copied as one block.
  if (width > 0 && (uint32_t)distance == padded) {
    std::memcpy(at, from, (size_t)count * padded);
  } else {
    // Copies no more than the source row or the target row holds. When the source spacing is
    // smaller, the remaining padding bytes of the target stay as they were.
    size_t bytes = (uint32_t)distance < padded ? (size_t)distance : padded;
    for (int32_t i = 0; i < count; ++i) {
      std::memcpy(at, from + (size_t)i * (size_t)distance, bytes);
      at = width < 0 ? at - padded : at + padded;
    }
  }
  return PageProgress(s, progress, false);
}

// Writes the picture to the open file whose handle is in r->data. The file gets a 14-byte lead,
// the 68-byte header, an optional palette and the rows. As in RowsToMemory, the describing call
// with count 0 comes first.
int32_t RowsToFile(const void* rows, int32_t distance, int32_t width, int32_t count, int32_t bits, int32_t first,
                   int32_t progress, int32_t x, FltRequestState* s) {
  FltRequest* r = Owner(s);
  if (!r || !r->data) return Refuse(s);
  HANDLE file = (HANDLE)r->data;
  if (count == 0) {
    const FltRequest* d = (const FltRequest*)rows;
    int32_t entries = d && d->paletteCount > 0 && d->palette ? d->paletteCount : 0;
    // The palette is a four-byte count followed by three bytes per colour. With 256 colours that
    // is 772 bytes, and the rows start at 14 + 68 + 772 = 854.
    uint32_t paletteBytes = entries ? 4 + 3 * (uint32_t)entries : 0;
    if (entries > 256 || !BeginTarget(rows, s, kStreamHeaderSize + kHeaderSize + paletteBytes)) return Refuse(s);
    uint32_t bitsOffset = kStreamHeaderSize + kHeaderSize + paletteBytes;
    uint32_t total = bitsOffset + PaddedRowSize(s->targetBits, s->targetWidth) * (uint32_t)s->targetHeight;
    uint8_t* block = (uint8_t*)std::calloc(1, bitsOffset);
    if (!block) return Refuse(s, FLT_ERR_MEMORY);
    block[0] = 'R';
    block[1] = 'I';
    Put32(block + 2, total);
    Put32(block + 10, bitsOffset);
    // Offsets inside the header count from the header itself, so the 14 leading bytes are taken
    // off: 854 becomes 840. A palette offset of 0 means there is no palette.
    MakeHeader(block + kStreamHeaderSize, s, entries ? kHeaderSize : 0, bitsOffset - kStreamHeaderSize);
    if (entries) {
      Put32(block + kStreamHeaderSize + kHeaderSize, (uint32_t)entries);
      std::memcpy(block + kStreamHeaderSize + kHeaderSize + 4, d->palette, 3 * (size_t)entries);
    }
    DWORD written = 0;
    bool ok = SetFilePointer(file, 0, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
              WriteFile(file, block, bitsOffset, &written, nullptr) && written == bitsOffset;
    std::free(block);
    if (!ok) return Refuse(s, FLT_ERR_FILE);
    // Later calls compute a row's place in the file from this value.
    s->headerSize = bitsOffset;
    return 1;
  }
  if (!RowsFit(s, rows, distance, width, count, bits, first, 0)) return Refuse(s);
  uint32_t padded = PaddedRowSize(s->targetBits, s->targetWidth);
  const uint8_t* from = (const uint8_t*)rows;
  auto writeAt = [&](int64_t row, const void* data, size_t bytes) {
    int64_t offset = (int64_t)s->headerSize + (int64_t)padded * row;
    // The offset has to fit the signed 32-bit argument. It also keeps a valid position from being
    // equal to INVALID_SET_FILE_POINTER.
    if (offset > 0x7FFFFFFF) return false;
    DWORD written = 0;
    return SetFilePointer(file, (LONG)offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           WriteFile(file, data, (DWORD)bytes, &written, nullptr) && written == bytes;
  };
  if (width > 0 && (uint32_t)distance == padded) {
    if (!writeAt(first, from, (size_t)count * padded)) return Refuse(s, FLT_ERR_FILE);
  } else {
    // The zeroed buffer gives defined padding bytes in the file when the source rows are shorter
    // than the padded ones.
    uint8_t* row = (uint8_t*)std::calloc(1, padded);
    if (!row) return Refuse(s, FLT_ERR_MEMORY);
    size_t bytes = (uint32_t)distance < padded ? (size_t)distance : padded;
    bool ok = true;
    for (int32_t i = 0; i < count && ok; ++i) {
      std::memcpy(row, from + (size_t)i * (size_t)distance, bytes);
      ok = writeAt(width < 0 ? (int64_t)first - i : (int64_t)first + i, row, padded);
    }
    std::free(row);
    if (!ok) return Refuse(s, FLT_ERR_FILE);
  }
  return PageProgress(s, progress, false);
}

// Builds an image object instead of a byte block. This callback honours x, so a call may deliver
// part of a row, and its progress is scaled over the pages.
int32_t RowsToImage(const void* rows, int32_t distance, int32_t width, int32_t count, int32_t bits, int32_t first,
                    int32_t progress, int32_t x, FltRequestState* s) {
  FltRequest* r = Owner(s);
  if (!r) return Refuse(s);
  if (count == 0) {
    s->resultSize = 0;  // the image is the container
    if (!BeginTarget(rows, s, 0)) return Refuse(s);
    const FltRequest* d = &s->described;
    int32_t type = TargetType(d);
    bool failed = false;
    RasterPalette* palette = MakePalette(d, type, &failed);
    if (failed) return Refuse(s, FLT_ERR_MEMORY);
    ImageObject* image = ImgCreate(type, palette, s->targetWidth, s->targetHeight, (uint32_t)d->xResolution,
                                   (uint32_t)d->yResolution);
    RasterFreePalette(palette);
    if (!image) return Refuse(s, FLT_ERR_MEMORY);
    // A new description replaces the image of the one before, for instance on the next page, and
    // the old one is released. The request then owns the new image until PlaceImportedBitmap takes
    // it.
    if (r->image) ImgRelease((ImageObject*)r->image);
    r->image = image;
    s->pixels = ImgGetImage(image);
    return s->pixels ? 1 : Refuse(s, FLT_ERR_MEMORY);
  }
  if (!s->pixels || !RowsFit(s, rows, distance, width, count, bits, first, x)) return Refuse(s);
  // Image rows count upward from the bottom; the filter's from the top.
  int32_t w = width < 0 ? -width : width;
  const uint8_t* from = (const uint8_t*)rows;
  for (int32_t i = 0; i < count; ++i) {
    // In a picture 100 rows high, the filter's row 0 is written to image row 99. With a negative
    // width the index falls from first as i grows.
    int32_t index = width < 0 ? first - i : first + i;
    if (!RasterImageWritePixels((RasterImage*)s->pixels, bits, distance, x, s->targetHeight - 1 - index, w, 1,
                                from + (size_t)i * (size_t)distance))
      return 0;
  }
  return PageProgress(s, progress, true);
}

// Draws the imported picture centred on the origin of the request's device, through the device
// call table. The picture comes either from the image RowsToImage built or from the request's data
// file. Returns 1 when the draw call reports success.
int32_t PlaceImportedBitmap(FltRequest* r) {
  FltDeviceCallTable* t = FltGetDeviceCallTable();
  typedef decltype(&UdxDrawBitmap) DrawBitmap;
  DrawBitmap draw = t ? (DrawBitmap)t->slot[31] : nullptr;
  // Leaves before the image is taken from the request, so on this path the request still owns it.
  if (!draw || !r->device) return 0;
  ImageObject* image = nullptr;
  TmpId entry = 0;
  if (r->flags & FLT_REQ_ROWS_TO_IMAGE) {
    image = (ImageObject*)r->image;
    // Ownership moves to this function, which releases the image at its end; clearing the field
    // prevents a second release through the request.
    r->image = nullptr;
  } else if (r->dataFileName) {
    // The data file becomes an image object drawn like one made from rows.
    entry = TmpRegisterFileName(r->dataFileName);
    image = entry ? ImgCreateFromTempFile(entry) : nullptr;
  }
  // The mask a filter wrote beside the picture (an empty file: none).
  if (image && r->maskFileName) {
    TmpId maskEntry = TmpRegisterFileName(r->maskFileName);
    ImageObject* mask = maskEntry ? ImgCreateFromTempFile(maskEntry) : nullptr;
    if (mask) {
      ImgSetMask(image, mask);
      // Gives up this function's own hold on the mask once it has been attached to the image.
      ImgRelease(mask);
    }
    if (maskEntry) TmpFree(maskEntry);
  }
  if (!image) {
    if (entry) TmpFree(entry);
    return 0;
  }
  int64_t w = 0, h = 0;
  ResultExtent(r, &w, &h);
  auto half = [](int64_t pixels, int32_t resolution) {
    // Computes half the extent. Without a resolution, 100 pixels give 100 * 0.5 * 10 = 500; with a
    // resolution of 1,000,000, 200 pixels give 1,000,000. The cap matters because converting a
    // double beyond the int32_t range is undefined.
    double v = resolution > 0 ? pixels * 0.5 / resolution * 1e10 : pixels * 0.5 * 10;
    if (v > 2147483647.0) v = 2147483647.0;
    return (int32_t)v;
  };
  int32_t hx = half(w, r->xResolution), hy = half(h, r->yResolution);
  // The first vertical value is the positive one, so the rectangle runs from hy down to -hy around
  // the centre.
  RECT place = {-hx, hy, hx, -hy};
  int32_t mode = r->bitsPerPixel > 1 ? 5 : 2;
  if (r->flags & 0x1) ImgSetName(image, r->fileName ? r->fileName : "", r->fileName ? (int)std::strlen(r->fileName) : 0);
  int32_t result = draw((UdxDeviceHandle*)r->device, nullptr, image, mode, &place, nullptr, nullptr, 0, 0);
  // The image goes first and the temporary entry it was made from afterwards. Both are released
  // whatever the draw call returned.
  ImgRelease(image);
  if (entry) TmpFree(entry);
  return result ? 1 : 0;
}

}  // namespace flt
