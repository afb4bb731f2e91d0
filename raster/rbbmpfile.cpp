// The BMP services: start and stop, effect lists per id, memory bitmaps,
// information, copies, levels and the writers.
#include <algorithm>
#include <cstring>

#include "platform/kernel/globalmem.h"
#include "raster/rbbitmap.h"
#include "raster/rbbmpint.h"
#include "raster/rbbytes.h"
#include "raster/rbengine.h"
#include "raster/rbpalette.h"
#include "raster/rbstream.h"
#include "suite/runtime/hmem.h"
#include "suite/runtime/listman.h"
#include "suite/runtime/memfile.h"

namespace {

// Opens not yet matched by a close; the handle memory manager runs while this is above zero.
int g_openCount = 0;
// Maps a TmpId to a ColourEffectList pointer. Zero means not initialised, and then both
// BmpGetEffects and BmpSetEffects return null.
LmPropList g_effects = 0;

// A short write counts as failure. Zero bytes succeed without touching the stream, which lets
// WriteRiAsBm write the empty table of a 24-bit picture through the same call.
bool WriteExact(HMMIO h, const void* data, uint32_t n) {
  return n == 0 || mmioWrite(h, static_cast<const char*>(data), static_cast<LONG>(n)) == static_cast<LONG>(n);
}
bool ReadExact(HMMIO h, void* data, uint32_t n) {
  return n == 0 || mmioRead(h, static_cast<HPSTR>(data), static_cast<LONG>(n)) == static_cast<LONG>(n);
}

// A working record over an open stream from its current position.
BmpHandle* NewStreamHandle(HMMIO stream) {
  // ownsMmio stays false from the memset, so the stream remains the caller's and the record is
  // released with RasterFreeBlock alone.
  auto* h = static_cast<BmpHandle*>(RasterAlloc(sizeof(BmpHandle)));
  if (!h) return nullptr;
  std::memset(h, 0, sizeof *h);
  h->version = 600;
  h->mmio = stream;
  // Offsets in the record count from this base, so a picture may start in the middle of a larger
  // stream.
  h->base = mmioSeek(stream, 0, SEEK_CUR);
  if (h->base < 0) {
    RasterFreeBlock(h);
    return nullptr;
  }
  return h;
}

// The source of an id: its stream (opened; the caller closes it) or its
// memory bitmap.  false for an unknown id or another memory entry.
bool OpenId(TmpId id, int mode, HMMIO* stream, RasterBitmap** memory) {
  *stream = nullptr;
  *memory = nullptr;
  DWORD tag = 0;
  BOOL isStream = FALSE;
  void* source = TmpOpenOrGetMemory(id, mode, &tag, &isStream);
  if (!source) return false;
  if (isStream) {
    *stream = static_cast<HMMIO>(source);
    return true;
  }
  // The tag only tells how the entry was registered. The bitmap still belongs to the caller and
  // may have changed since, so it is checked again on each open.
  if (tag != kBmpMemoryTag || !BmpValidRasterBitmap(static_cast<RasterBitmap*>(source))) return false;
  *memory = static_cast<RasterBitmap*>(source);
  return true;
}

// The 14 stands for the file header in front of the bitmap header. The result has no room for a
// level block.
uint32_t MemoryStreamSize(const RasterBitmap* b) {
  return RasterStreamLayout(b, 14, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int BmpOpen() {
  if (g_openCount++ == 0) HmInit();
  return 1;
}

// Only the close that brings the count back to zero stops the manager, so each BmpOpen needs its
// own BmpClose.
int BmpClose() {
  if (--g_openCount == 0) HmExit();
  return 1;
}

// A second call keeps the existing list and its entries.
int BmpInitList() {
  if (!g_effects) g_effects = LmCreatePropList(0);
  return g_effects ? 1 : 0;
}

// The entries hold pointer values; nothing here frees the ColourEffectList objects themselves.
// Clearing the handle lets BmpInitList create a new list later.
int BmpFreeList() {
  if (g_effects) LmDestroyPropList(g_effects);
  g_effects = 0;
  return 1;
}

int BmpNoOp() { return 0; }

ColourEffectList* BmpGetEffects(TmpId id) {
  if (!g_effects) return nullptr;
  ColourEffectList* list = nullptr;
  // The stored value is the pointer itself, so any length other than the size of a pointer means
  // the id has no entry.
  if (LmGetProp(g_effects, id, &list, sizeof list) != static_cast<LONG>(sizeof list)) return nullptr;
  return list;
}

ColourEffectList* BmpSetEffects(TmpId id, ColourEffectList* list) {
  if (!g_effects) return nullptr;
  // Fetched before the entry is overwritten, so that the caller gets the old list back and can
  // restore or release it.
  ColourEffectList* previous = BmpGetEffects(id);
  if (list)
    LmSetProp(g_effects, id, &list, sizeof list);
  else
    LmSetProp(g_effects, id, nullptr, 0);
  return previous;
}

int BmpRegisterMemoryBitmap(TmpId* id, RasterBitmap* bitmap) {
  if (!id || !BmpValidRasterBitmap(bitmap)) return 0;
  *id = TmpRegisterMemory(kBmpMemoryTag, bitmap, 68);
  return *id ? 1 : 0;
}

// Id 0 is what the writers leave behind on failure, so it is accepted and ignored.
void BmpFreeId(TmpId id) {
  if (id) TmpFree(id);
}

namespace {

// The file header of an id (synthesised for a memory bitmap).
bool ReadFileHeader(TmpId id, uint8_t* header) {
  HMMIO stream;
  RasterBitmap* memory;
  if (!OpenId(id, 0, &stream, &memory)) return false;
  if (memory) {
    uint32_t bitsAt = 0;
    uint32_t total = RasterStreamLayout(memory, 14, &bitsAt, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // bitsAt counts from the bitmap header, which follows the 14-byte file header, hence the sum.
    RasterFillStreamHeader(header, total, 14 + bitsAt);
    return true;
  }
  bool ok = ReadExact(stream, header, 14);
  TmpClose(stream);
  return ok;
}

// For "PM" the four bytes are swapped: a size of 0x00010036 stored as 00 01 00 36 loads as
// 0x36000100 and is turned back into 0x00010036.
uint32_t StatedSize(const uint8_t* header) {
  uint32_t size = RbLoad32(header + 2);
  if (RbLoad16(header) == kStreamMagicPm)
    size = (size >> 24) | ((size >> 8) & 0xFF00) | ((size << 8) & 0xFF0000) | (size << 24);
  return size;
}

// The magics whose value at offset 2 is used as a size. Files with another magic are copied by
// their real length instead.
bool KnownMagic(uint16_t magic) {
  return magic == kStreamMagicRi || magic == kStreamMagicBm || magic == kStreamMagicPm;
}

// Copies the id's picture without its level block to the target's position;
// the bytes written go to *written.
bool CopyWithoutLevels(HMMIO target, TmpId id, uint32_t* written) {
  HMMIO stream;
  RasterBitmap* memory;
  if (!OpenId(id, 0, &stream, &memory)) return false;
  if (memory) {
    *written = MemoryStreamSize(memory);
    return RasterWriteBitmapStream(target, memory) == 1;
  }
  bool ok = false;
  uint8_t header[14];
  if (ReadExact(stream, header, 14)) {
    if (KnownMagic(RbLoad16(header))) {
      // The level block starts at the stated size, so copying exactly that many bytes leaves it
      // out.
      uint32_t stated = StatedSize(header);
      // The mark is cleared in the copy; with it left in, a reader would look for a level block at
      // the stated size and refuse the file.
      RbStore16(header + 8, 0);
      // The header goes out from the changed buffer and the stream already stands at byte 14, so a
      // stated size of 1000 means 14 bytes written and 986 copied.
      ok = stated > 14 && WriteExact(target, header, 14) &&
           MmioCopyBytes(target, stream, static_cast<LONG>(stated - 14));
      *written = stated;
    } else {
      // An unknown magic gives no usable size. The stream is rewound past the 14 bytes already
      // read and copied whole.
      LONG size = MmioGetSize(stream);
      ok = size > 0 && RasterStreamSeek(stream, 0, SEEK_SET) == 0 &&
           MmioCopyBytes(target, stream, size);
      *written = static_cast<uint32_t>(size);
    }
  }
  TmpClose(stream);
  return ok;
}

}  // namespace

int BmpGetImageInfo(TmpId id, uint16_t* magic, uint32_t* size) {
  uint8_t header[14];
  if (!ReadFileHeader(id, header)) return 0;
  uint16_t m = RbLoad16(header);
  if (magic) *magic = m;
  if (size && KnownMagic(m)) *size = StatedSize(header);
  return 1;
}

// The value is returned as loaded, without the swap of StatedSize, so for "PM" it differs from
// what BmpGetImageInfo reports.
LONG BmpGetFileSize(TmpId id) {
  uint8_t header[14];
  if (!ReadFileHeader(id, header)) return -1;
  return static_cast<LONG>(RbLoad32(header + 2));
}

TmpId BmpCopyFileToStream(TmpId id) {
  uint8_t header[14];
  if (!ReadFileHeader(id, header)) return 0;
  uint32_t size = KnownMagic(RbLoad16(header)) ? StatedSize(header) : 0;
  // A known magic with nothing beyond its header is refused before a temporary file is made.
  if (KnownMagic(RbLoad16(header)) && size <= 14) return 0;
  TmpId copy = 0;
  HMMIO target = TmpCreate(&copy, size ? size : 1);
  if (!target) return 0;
  uint32_t written = 0;
  bool ok = CopyWithoutLevels(target, id, &written);
  // TmpClose stands first so that it runs even after a failed copy, and a failed close makes the
  // copy fail too.
  ok = TmpClose(target) && ok;
  if (!ok) {
    TmpFree(copy);
    return 0;
  }
  return copy;
}

int BmpCopyFileToHandle(HMMIO target, TmpId id, LONG* written) {
  if (!target) return 0;
  uint32_t n = 0;
  if (!CopyWithoutLevels(target, id, &n)) return 0;
  if (written) *written = static_cast<LONG>(n);
  return 1;
}

// Works in an order that keeps the file readable: reduced rows first, then the level block in the
// gap left before them, and the mark in the file header last. A failure on the way leaves the file
// unmarked, and an unmarked file's level block is never looked for.
bool BmpWriteLevelsAndBlock(BmpHandle* h, const uint8_t* rows) {
  const int n = h->levels;
  // A single level occurs only for 1-bit pictures. Nothing is written, and the stream is left at
  // the picture's end as it is after a full run.
  if (n == 1) return RasterStreamSeek(h->mmio, h->base + static_cast<LONG>(h->statedSize), SEEK_SET) >= 0;
  const BmpLevel& l0 = h->rec[0];
  const int bits = h->srcBits, bpp = bits / 8;
  uint8_t* src = static_cast<uint8_t*>(RasterAlloc(l0.stride));
  // Widths never grow from level to level, so a row buffer of level 1 serves the smaller ones too.
  uint8_t* out = static_cast<uint8_t*>(RasterAlloc(h->rec[1].stride));
  bool ok = src && out;
  uint64_t a = 1;
  for (int i = 1; i < n && ok; ++i) {
    // The factors multiply up: with 3, 2 and 2, levels 1, 2 and 3 take every 3rd, 6th and 12th
    // pixel of the image.
    a *= static_cast<uint64_t>(h->rec[i - 1].factor);
    const BmpLevel& lv = h->rec[i];
    // Level sizes are rounded up, yet a times y stays inside the image: height 10 with a = 3 gives
    // 4 rows, taken from rows 0, 3, 6 and 9.
    for (int y = 0; y < lv.height && ok; ++y) {
      // Row y of level i is the image's row a y, its pixel x the image's a x.
      const uint8_t* row = src;
      if (rows)
        row = rows + a * static_cast<uint64_t>(y) * l0.stride;
      else
        ok = BmpReadAt(h, l0.offset + a * static_cast<uint64_t>(y) * l0.stride, src, l0.stride);
      if (!ok) break;
      // Clears the padding bytes, and the 4-bit case below needs zeros because it ORs its nibbles
      // in.
      std::memset(out, 0, lv.stride);
      for (int x = 0; x < lv.width; ++x) {
        uint64_t sx = a * static_cast<uint64_t>(x);
        // Even pixels sit in the high nibble: source pixel 5 is the low half of byte 2.
        if (bits == 4) {
          int v = (sx & 1) ? row[sx >> 1] & 15 : row[sx >> 1] >> 4;
          out[x >> 1] |= static_cast<uint8_t>((x & 1) ? v : v << 4);
        } else {
          std::memcpy(out + static_cast<size_t>(x) * bpp, row + sx * bpp, bpp);
        }
      }
      // The seek is needed for each row, since BmpReadAt moves the same stream when level 0 is
      // read from it.
      ok = RasterStreamSeek(h->mmio, h->base + static_cast<LONG>(lv.offset + static_cast<uint64_t>(y) * lv.stride),
                            SEEK_SET) >= 0 &&
           WriteExact(h->mmio, out, lv.stride);
    }
  }
  RasterFreeBlock(src);
  RasterFreeBlock(out);
  if (!ok) return false;
  // Zeroed at full size so that fields not stored below are zero; only the records of the n levels
  // are written.
  uint8_t block[kBmpLevelHeader + kBmpLevelRecord * kBmpMaxLevels] = {};
  uint8_t* hd = block;
  RbStore16(hd, 1);
  RbStore16(hd + 2, static_cast<uint32_t>(n));
  RbStore16(hd + 6, 1);
  RbStore16(hd + 8, static_cast<uint32_t>(h->standard));
  RbStore16(hd + 10, static_cast<uint32_t>(h->inverted));
  RbStore16(hd + 12, static_cast<uint32_t>(bits));
  RbStore16(hd + 16, static_cast<uint32_t>(bits / 8));
  RbStore32(hd + 20, h->statedSize);
  uint32_t total = 0;
  BmpLevel check[kBmpMaxLevels];
  // Run again only for the total. The levels it fills in are not used.
  BmpComputeLevels(l0.width, l0.height, bits, l0.offset, l0.xResolution, l0.yResolution, h->statedSize, check, &total);
  RbStore32(hd + 24, total);
  RbStore16(hd + 28, static_cast<uint32_t>(h->srcColours));
  RbStore16(hd + 32, static_cast<uint32_t>(h->srcColours * 4));
  std::memcpy(hd + 38, "HGEBMP50\0", 9);
  for (int i = 0; i < n; ++i) {
    uint8_t* r = block + kBmpLevelHeader + kBmpLevelRecord * i;
    const BmpLevel& lv = h->rec[i];
    // The factor, width and height are 16-bit fields, which is why BmpComputeLevels caps the first
    // factor at 65535.
    RbStore16(r, static_cast<uint32_t>(lv.factor));
    RbStore16(r + 2, static_cast<uint32_t>(i));
    RbStore16(r + 4, static_cast<uint32_t>(lv.width));
    RbStore16(r + 6, static_cast<uint32_t>(lv.height));
    RbStore32(r + 8, static_cast<uint32_t>(lv.width) * static_cast<uint32_t>(lv.height));
    RbStore32(r + 12, lv.stride);
    RbStore32(r + 20, lv.size);
    // LoadLevelBlock compares this offset, the width, height, stride and size with its own
    // computation, so they must stay exactly what BmpComputeLevels gives.
    RbStore32(r + 28, lv.offset);
    RbStore32(r + 32, lv.offset);
    RbStore32(r + 36, lv.xResolution);
    RbStore32(r + 40, lv.yResolution);
    // The level's resolution is per metre times 1000; this rounds it to whole pixels per metre,
    // 2835000 to 2835.
    RbStore32(r + 44, (2 * static_cast<uint64_t>(lv.xResolution) + 1000) / 2000);
    RbStore32(r + 48, (2 * static_cast<uint64_t>(lv.yResolution) + 1000) / 2000);
  }
  uint8_t mark[2];
  RbStore16(mark, kStreamLevelMark);
  // Block first, mark second. The last seek leaves the stream behind the final level, so a caller
  // can go on writing there.
  return RasterStreamSeek(h->mmio, h->base + static_cast<LONG>(h->statedSize), SEEK_SET) >= 0 &&
         WriteExact(h->mmio, block, kBmpLevelHeader + kBmpLevelRecord * static_cast<uint32_t>(n)) &&
         RasterStreamSeek(h->mmio, h->base + 8, SEEK_SET) >= 0 && WriteExact(h->mmio, mark, 2) &&
         RasterStreamSeek(h->mmio, h->base + static_cast<LONG>(total), SEEK_SET) >= 0;
}

int BmpAddLevels(HMMIO handle, const uint8_t* rows) {
  if (!handle) return 0;
  BmpHandle* h = NewStreamHandle(handle);
  if (!h) return 0;
  // Pending writes are flushed before the stream is measured and read back.
  mmioFlush(handle, 0);
  // A stream that already carries the mark is refused, since a second block would be written over
  // the first.
  bool ok = BmpLoadSource(h) && h->magic == kStreamMagicRi &&
            RbLoad16(h->fileHeader + 8) != kStreamLevelMark && BmpWriteLevelsAndBlock(h, rows);
  RasterFreeBlock(h);
  if (ok) mmioFlush(handle, 0);
  return ok ? 1 : 0;
}

namespace {

// Rewrites a "BM" file at base as an "RI" stream of the services' layout.
bool RewriteBmAsStream(HMMIO handle, LONG base) {
  uint8_t file[14];
  LONG end = MmioGetSize(handle);
  if (RasterStreamSeek(handle, base, SEEK_SET) < 0 || !ReadExact(handle, file, 14)) return false;
  const uint32_t bitsOffset = RbLoad32(file + 10);
  int inverted = 0;
  RasterBitmap* info = RasterReadBmpInfo(handle, &inverted);
  if (!info) return false;
  bool ok = false;
  LONG infoEnd = mmioSeek(handle, 0, SEEK_CUR);
  // The bits must start at or after the end of the info and colour table and lie wholly inside the
  // file. The sum is 64-bit so that a large offset cannot wrap.
  if (infoEnd >= base && bitsOffset >= static_cast<uint32_t>(infoEnd - base) &&
      static_cast<uint64_t>(base) + bitsOffset + info->imageSize <= static_cast<uint64_t>(end)) {
    bool complement = info->bitsPerPixel == 1 && inverted;
    // The complemented bits keep their colours with entries 0 and 1
    // exchanged (a black-and-white file needs no palette).
    if (complement && info->palette && info->palette->count >= 2) {
      uint8_t* e = RasterPaletteEntries(info->palette);
      uint8_t t[3];
      std::memcpy(t, e, 3);
      std::memcpy(e, e + 3, 3);
      std::memcpy(e + 3, t, 3);
    }
    uint8_t header[kStreamBitmapHeader];
    uint32_t bitsAt = 0;
    uint32_t stated = RasterStreamLayout(info, 14, &bitsAt, nullptr, nullptr, nullptr, header, nullptr, nullptr, 1);
    // The bits move before any header is written: in a plain 24-bit file they begin at byte 54,
    // while the new headers alone reach byte 82 and would overwrite them.
    LONG moved = complement ? MmioMoveBytesInverted(handle, base + 14 + static_cast<LONG>(bitsAt),
                                                    base + static_cast<LONG>(bitsOffset),
                                                    static_cast<LONG>(info->imageSize))
                            : MmioMoveBytes(handle, base + 14 + static_cast<LONG>(bitsAt),
                                            base + static_cast<LONG>(bitsOffset), static_cast<LONG>(info->imageSize));
    uint8_t fh[14];
    RasterFillStreamHeader(fh, stated, 14 + bitsAt);
    ok = moved == static_cast<LONG>(info->imageSize) && RasterStreamSeek(handle, base, SEEK_SET) >= 0 &&
         WriteExact(handle, fh, 14) && WriteExact(handle, header, sizeof header);
    if (ok && info->palette) {
      uint8_t spare = 0;
      ok = RasterWritePaletteBlock(handle, info->palette) && WriteExact(handle, &spare, 1);
    }
  }
  RasterFreeBitmap(info);
  // BmpAddLevels loads the picture from the current position, so the stream has to end up back at
  // its start.
  return ok && RasterStreamSeek(handle, base, SEEK_SET) >= 0;
}

}  // namespace

int BmpAddLevelsToFile(HMMIO handle) {
  if (!handle) return 0;
  LONG base = mmioSeek(handle, 0, SEEK_CUR);
  uint8_t file[14];
  if (base < 0 || !ReadExact(handle, file, 14) || RasterStreamSeek(handle, base, SEEK_SET) < 0) return 0;
  uint16_t magic = RbLoad16(file);
  if (magic == kStreamMagicRi) {
    // A picture that already has its levels counts as failure here; BmpEnsureLevels reports the
    // same case as success.
    if (RbLoad16(file + 8) == kStreamLevelMark) return 0;
    return BmpAddLevels(handle, nullptr);
  }
  // The file is changed in place: once rewritten it is an "RI" stream, which is what BmpAddLevels
  // requires.
  if (magic == kStreamMagicBm) return RewriteBmAsStream(handle, base) ? BmpAddLevels(handle, nullptr) : 0;
  return 0;
}

int BmpAddLevelsToId(TmpId id) {
  HMMIO stream = TmpOpen(id, 1);
  if (!stream) return 0;
  int ok = BmpAddLevelsToFile(stream);
  // The close comes first in the condition so that it runs whatever the result was.
  return TmpClose(stream) && ok ? 1 : 0;
}

// Leaves a marked stream untouched and positioned at its start. A "BM" file becomes an "RI" stream
// in place.
int BmpEnsureLevels(HMMIO handle) {
  if (!handle) return 0;
  LONG base = mmioSeek(handle, 0, SEEK_CUR);
  uint8_t file[14];
  if (base < 0 || !ReadExact(handle, file, 14) || RasterStreamSeek(handle, base, SEEK_SET) < 0) return 0;
  uint16_t magic = RbLoad16(file);
  if (magic == kStreamMagicRi)
    return RbLoad16(file + 8) == kStreamLevelMark ? 1 : BmpAddLevels(handle, nullptr);
  if (magic == kStreamMagicBm) return BmpAddLevelsToFile(handle);
  return 0;
}

int BmpSaveBitmap(TmpId* id, const RasterBitmap* bitmap) {
  if (!id) return 0;
  *id = 0;
  if (!BmpValidRasterBitmap(bitmap)) return 0;
  TmpId made = 0;
  HMMIO stream = TmpCreate(&made, MemoryStreamSize(bitmap));
  if (!stream) return 0;
  // The rewind puts the header back at the current position for BmpAddLevels. Passing the bitmap's
  // bits spares reading level 0 back; that works because BmpValidRasterBitmap demands the stream's
  // own stride.
  bool ok = RasterWriteBitmapStream(stream, bitmap) && RasterStreamSeek(stream, 0, SEEK_SET) == 0 &&
            BmpAddLevels(stream, bitmap->bits);
  ok = TmpClose(stream) && ok;
  if (!ok) {
    TmpFree(made);
    return 0;
  }
  *id = made;
  return 1;
}

int BmpSaveDib(TmpId* id, HGLOBAL dib) {
  if (!id || !dib) return 0;
  void* p = GlobalLock(dib);
  if (!p) return 0;
  // The header describes the DIB's memory in place, so the DIB stays locked until the bitmap has
  // been saved.
  RasterBitmap* header = RasterBitmapOverDib(p);
  int ok = header ? BmpSaveBitmap(id, header) : 0;
  RasterFreeBitmap(header);
  GlobalUnlock(dib);
  return ok;
}

int BmpCopyWithLevels(TmpId* id, HMMIO source, LONG size) {
  if (!id) return 0;
  *id = 0;
  if (!source || size <= 14) return 0;
  LONG start = mmioSeek(source, 0, SEEK_CUR);
  uint8_t file[14];
  // Both the import and the plain copy start from the file header, so the 14 bytes read for the
  // magic are given back.
  if (start < 0 || !ReadExact(source, file, 14) || RasterStreamSeek(source, start, SEEK_SET) < 0) return 0;
  TmpId made = 0;
  HMMIO target = TmpCreate(&made, static_cast<DWORD>(size));
  if (!target) return 0;
  bool ok;
  uint16_t magic = RbLoad16(file);
  // A "BM" source is imported as an "RI" stream and then given levels. Other files are copied byte
  // for byte, and only unmarked "RI" ones get levels.
  if (magic == kStreamMagicBm) {
    ok = RasterImportBmpStream(target, source) && RasterStreamSeek(target, 0, SEEK_SET) == 0 &&
         BmpAddLevels(target, nullptr);
  } else {
    ok = MmioCopyBytes(target, source, size) != 0;
    if (ok && magic == kStreamMagicRi && RbLoad16(file + 8) != kStreamLevelMark)
      ok = RasterStreamSeek(target, 0, SEEK_SET) == 0 && BmpAddLevels(target, nullptr);
  }
  // However much was consumed, and even after a failure, the source is moved just past the
  // picture, so a caller can go on reading what follows it.
  RasterStreamSeek(source, start + size, SEEK_SET);
  ok = TmpClose(target) && ok;
  if (!ok) {
    TmpFree(made);
    return 0;
  }
  *id = made;
  return 1;
}

namespace {

// An "RI" picture written as a "BM" file.  32-bit pictures become 24-bit
// files read through the reader in strips.
bool WriteRiAsBm(HMMIO target, TmpId id) {
  int width = 0, height = 0, depth = 0;
  // 65535 by 65535 makes ChooseLevel take the full image, and keep with depth 0 keeps the file's
  // depth and applies no effects.
  BmpHandle* r = BmpOpenReader(id, 65535, 65535, &width, &height, &depth, nullptr, 1, 0);
  if (!r) return false;
  bool ok = false;
  const BmpLevel& l0 = r->rec[0];
  const bool cmyk = r->srcBits == 32;
  const int bits = cmyk ? 24 : r->srcBits;
  const int colours = bits <= 8 ? r->dstColours : 0;
  // A 24-bit row is padded to 4 bytes: 5 pixels take 15 bytes and are stored in 16.
  const uint32_t stride = cmyk ? ((static_cast<uint32_t>(width) * 3 + 3) & ~3u) : l0.stride;
  const uint32_t image = stride * static_cast<uint32_t>(height);
  // 54 is the 14-byte file header plus the 40-byte info header; a 24-bit file has no table, so its
  // bits start right there.
  const uint32_t offset = 54 + 4 * static_cast<uint32_t>(colours);
  uint8_t head[54];
  std::memset(head, 0, sizeof head);
  head[0] = 'B';
  head[1] = 'M';
  RbStore32(head + 2, offset + image);
  RbStore32(head + 10, offset);
  // The picture's info header is the base; depth, image size and colour count are then replaced by
  // those of the file being written.
  std::memcpy(head + 14, r->info, 40);
  RbStore16(head + 14 + 14, static_cast<uint32_t>(bits));
  RbStore32(head + 14 + 20, image);
  RbStore32(head + 14 + 32, static_cast<uint32_t>(colours));
  RbStore32(head + 14 + 36, 0);
  if (WriteExact(target, head, sizeof head) && WriteExact(target, r->dstTable, 4 * static_cast<uint32_t>(colours))) {
    // Type 0 keeps the depth: 1-bit data comes complemented with its
    // table exchanged, so the file keeps its colours.
    uint32_t strip = std::max<uint32_t>(1, kStreamChunk / stride);
    strip = std::min<uint32_t>(strip, static_cast<uint32_t>(height));
    ok = true;
    for (int y = 0; y < height && ok; y += static_cast<int>(strip)) {
      // Strips run from the bottom row upward, the order of the file: 10 rows in strips of 4 are
      // read as rows 0 to 3, 4 to 7 and 8 to 9.
      int top = std::min(height - 1, y + static_cast<int>(strip) - 1);
      RasterRect rect{0, top, width - 1, y}, got{};
      HGLOBAL dib = BmpReadRectDib24(r, &rect, &got);
      // The reader may deliver fewer rows when memory is short. That ends the export, since going
      // on would leave a gap in the file.
      ok = dib && got.top == top;
      if (ok) {
        auto* p = static_cast<uint8_t*>(GlobalLock(dib));
        // The DIB repeats its own header and colour table in front of the rows; only the rows go
        // to the file.
        uint32_t headBytes = 40 + 4 * RbLoad32(p + 32);
        ok = WriteExact(target, p + headBytes, stride * static_cast<uint32_t>(top - y + 1));
        GlobalUnlock(dib);
      }
      if (dib) GlobalFree(dib);
    }
  }
  BmpCloseReader(&r);
  return ok;
}

// Takes the stream to its real end, so a level block is copied too. An empty stream fails.
bool CopyWhole(HMMIO target, HMMIO stream) {
  LONG size = MmioGetSize(stream);
  return size > 0 && RasterStreamSeek(stream, 0, SEEK_SET) == 0 && MmioCopyBytes(target, stream, size);
}

}  // namespace

int BmpWriteToFile(HMMIO target, TmpId id, int keep) {
  if (!target) return 0;
  HMMIO stream;
  RasterBitmap* memory;
  if (!OpenId(id, 0, &stream, &memory)) return 0;
  // Remembered because BmpAddLevels must start at the picture's header, which need not be the
  // start of the target.
  LONG at = mmioSeek(target, 0, SEEK_CUR);
  bool ok = false;
  uint8_t file[14] = {};
  if (memory) {
    if (keep)
      ok = RasterWriteBitmapStream(target, memory) && RasterStreamSeek(target, at, SEEK_SET) >= 0 &&
           BmpAddLevels(target, memory->bits);
    else
      ok = WriteRiAsBm(target, id);
    return ok ? 1 : 0;
  }
  if (!ReadExact(stream, file, 14) || RasterStreamSeek(stream, 0, SEEK_SET) != 0) {
    TmpClose(stream);
    return 0;
  }
  const uint16_t magic = RbLoad16(file);
  const bool marked = RbLoad16(file + 8) == kStreamLevelMark;
  if (magic == kStreamMagicRi) {
    // With keep the target gets an "RI" stream with levels: a marked file already brings its block
    // along, an unmarked one has it added after the copy.
    if (keep)
      ok = CopyWhole(target, stream) &&
           (marked || (RasterStreamSeek(target, at, SEEK_SET) >= 0 && BmpAddLevels(target, nullptr)));
    else
      ok = WriteRiAsBm(target, id);
  } else if (magic == kStreamMagicBm) {
    if (keep)
      ok = RasterImportBmpStream(target, stream) && RasterStreamSeek(target, at, SEEK_SET) >= 0 &&
           BmpAddLevels(target, nullptr);
    else
      ok = RbLoad32(file + 2) > 14 && MmioCopyBytes(target, stream, static_cast<LONG>(RbLoad32(file + 2)));
  } else {
    ok = CopyWhole(target, stream);
  }
  TmpClose(stream);
  return ok ? 1 : 0;
}
