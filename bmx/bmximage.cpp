/*
 * Converts pictures between the BM, RI and PM file forms and writes bitmaps held in memory to a
 * BMX stream as such files. BmxConvertImage picks a converter from the two formats; those that
 * produce PM describe their source as a RowPicture, which hands WritePixMap rows from the top down
 * however they are stored. Converters work from the current positions of both handles and leave
 * the length they wrote in the target's size. BmxImageWriter sits above them: WriteDib and
 * WriteFromMmio write directly for a native target, and otherwise convert into a memory file whose
 * bytes are then copied to the output stream.
 */
#include "bmx/bmximage.h"

#include <cstring>
#include <vector>

#include "bmx/bmxstream.h"
#include "raster/rbbitmap.h"
#include "raster/rbmask.h"
#include "raster/rbpalette.h"
#include "raster/rbplane.h"
#include "raster/rbstream.h"
#include "udxutils/udxdevice.h"

namespace {

// A short transfer counts as failure here and in WriteExact. A length of 0 succeeds without
// touching the handle, so callers can pass an empty table's null pointer.
bool ReadExact(HMMIO h, void* buffer, LONG n) {
  return n == 0 || mmioRead(h, static_cast<HPSTR>(buffer), n) == n;
}
bool WriteExact(HMMIO h, const void* buffer, LONG n) {
  return n == 0 || mmioWrite(h, static_cast<const char*>(buffer), n) == n;
}

// Rows larger than this are refused: a "PM" row size has 15 bits.
constexpr int64_t kMaxRowBytes = 0x7FFF;

// Pels per metre to dots per inch: the product is cut down to a whole number and 1 is added. 2834
// gives 71 + 1 = 72, while 2835 gives 72 + 1 = 73, and 0 gives 1.
int32_t PmResolution(uint32_t pelsPerMetre) {
  int64_t q = (int64_t)pelsPerMetre * 254 / 10000;
  return q == -1 ? 72 : (int32_t)(q + 1);
}

// The smallest pels per metre that PmResolution turns into the given dots
// per inch (0 for 0 and less).
uint32_t PmPelsPerMetre(uint32_t dpi) {
  if (dpi == 0) return 0;
  // Inverts PmResolution by rounding up: for 72 dpi, (71 * 10000 + 253) / 254 = 2796, which
  // PmResolution turns back into 72, while 2795 would give 71.
  int64_t ppm = ((int64_t)(dpi - 1) * 10000 + 253) / 254;
  return ppm > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t)ppm;
}

// The picture a "PM" file is made from: size, depth, resolution, palette
// ({blue, green, red} entries) and a reader of top-down rows.
struct RowPicture {
  int32_t width = 0, height = 0, bitsPerPixel = 0;
  uint32_t xPelsPerMetre = 0, yPelsPerMetre = 0;
  std::vector<uint8_t> palette;  // 3 bytes per entry, blue green red
  // Bytes that Row delivers. This may be less than the distance between rows in the source, as in
  // RasterPicture, which leaves out the stride's padding.
  uint32_t sourceRowBytes = 0;
  // Fills row (top row 0) into a buffer of sourceRowBytes; false on a short read.
  virtual bool Row(int32_t top, uint8_t* out) = 0;
  virtual ~RowPicture() = default;
};

// Writes the "PM" file of a picture; 0 or a result.
int32_t WritePixMap(RowPicture& pic, BmxImageTarget* target, int32_t flags) {
  HMMIO out = target->handle;
  bool direct = pic.bitsPerPixel == 24;
  // 24-bit pixels grow to four bytes each, other depths keep their packed rows, and both are
  // rounded up to a multiple of 4. For 24-bit pictures the limit below allows 8191 pixels (32764
  // bytes) and refuses 8192.
  int64_t rowBytes = direct ? (int64_t)pic.width * 4 : (int64_t)pic.sourceRowBytes;
  rowBytes = (rowBytes + 3) / 4 * 4;
  if (rowBytes <= 0 || rowBytes > kMaxRowBytes) return UDX_E_IMAGE_KIND;
  // Remembered because the file's size field is filled in only after the rows are out; the target
  // handle must therefore be able to seek.
  LONG start = mmioSeek(out, 0, SEEK_CUR);
  int32_t written = 0;
  if (!(flags & BMX_CONV_NO_HEADER)) {
    uint8_t head[14] = {'P', 'M'};
    BmxPutU32(head + 10, 14, true);
    if (!WriteExact(out, head, 14)) return UDX_E_WRITE;
    written += 14;
  }
  uint8_t h[kBmxPixMapHeader] = {};
  BmxPutU32(h + 0, 68, true);
  // The row size shares its 16-bit word with a flag in the top bit, which is why kMaxRowBytes
  // stops at 15 bits. BmxPmToBm masks the flag off again.
  BmxPutU16(h + 4, (uint16_t)(rowBytes | 0x8000), true);
  BmxPutU16(h + 10, (uint16_t)pic.height, true);  // bottom
  BmxPutU16(h + 12, (uint16_t)pic.width, true);   // right
  BmxPutU32(h + 24, (uint32_t)PmResolution(pic.xPelsPerMetre), true);
  BmxPutU32(h + 28, (uint32_t)PmResolution(pic.yPelsPerMetre), true);
  BmxPutU16(h + 32, direct ? 16 : 0, true);
  BmxPutU16(h + 34, (uint16_t)(direct ? 32 : pic.bitsPerPixel), true);
  BmxPutU16(h + 36, direct ? 3 : 1, true);
  BmxPutU16(h + 38, (uint16_t)(direct ? 8 : pic.bitsPerPixel), true);
  BmxPutU32(h + 44, 52, true);
  if (!WriteExact(out, h, sizeof h)) return UDX_E_WRITE;
  written += (int32_t)sizeof h;
  if (!direct) {
    int32_t count = (int32_t)(pic.palette.size() / 3);
    std::vector<uint8_t> table(8 + (size_t)count * 8, 0);
    // The table stores the last index, not the count: 256 entries are written as 255. BmxPmToBm
    // adds the 1 back.
    BmxPutU16(table.data() + 6, (uint16_t)(count - 1), true);
    for (int32_t i = 0; i < count; ++i) {
      uint8_t* e = table.data() + 8 + (size_t)i * 8;
      const uint8_t* c = pic.palette.data() + (size_t)i * 3;
      BmxPutU16(e, (uint16_t)i, true);
      // Multiplying by 257 repeats the byte in both halves of the 16-bit component, so 0x80
      // becomes 0x8080 and 255 becomes 65535. Taking the high byte later recovers the exact value.
      // Entries go from blue, green, red to red, green, blue.
      BmxPutU16(e + 2, (uint16_t)(c[2] * 257), true);
      BmxPutU16(e + 4, (uint16_t)(c[1] * 257), true);
      BmxPutU16(e + 6, (uint16_t)(c[0] * 257), true);
    }
    if (!WriteExact(out, table.data(), (LONG)table.size())) return UDX_E_WRITE;
    written += (int32_t)table.size();
  }
  std::vector<uint8_t> in(pic.sourceRowBytes ? pic.sourceRowBytes : 1), row((size_t)rowBytes);
  for (int32_t y = 0; y < pic.height; ++y) {
    if (!pic.Row(y, in.data())) return UDX_E_READ;
    // Clears what the previous row left, so the padding after the last pixel is written as zeros.
    std::fill(row.begin(), row.end(), 0);
    if (direct) {
      for (int32_t x = 0; x < pic.width; ++x) {
        const uint8_t* s = in.data() + (size_t)x * 3;
        uint8_t* d = row.data() + (size_t)x * 4;
        // Each pixel becomes a zero byte followed by red, green and blue, the reverse of the
        // source's blue, green, red.
        d[0] = 0;
        d[1] = s[2];
        d[2] = s[1];
        d[3] = s[0];
      }
    } else {
      std::memcpy(row.data(), in.data(), std::min<size_t>(in.size(), row.size()));
    }
    if (!WriteExact(out, row.data(), (LONG)rowBytes)) return UDX_E_WRITE;
    written += (int32_t)rowBytes;
  }
  // With a file header present, its size field at offset 2 gets the full length, header included.
  // The position then returns to the end, so a caller can go on writing after the picture.
  if (!(flags & BMX_CONV_NO_HEADER)) {
    LONG end = mmioSeek(out, 0, SEEK_CUR);
    uint8_t size[4];
    BmxPutU32(size, (uint32_t)written, true);
    if (mmioSeek(out, start + 2, SEEK_SET) != start + 2 || !WriteExact(out, size, 4) ||
        mmioSeek(out, end, SEEK_SET) != end)
      return UDX_E_WRITE;
  }
  target->size = written;
  return UDX_OK;
}

// A "BM" source: rows stored bottom-up at the bits offset.
struct BmPicture : RowPicture {
  HMMIO h;
  LONG bits;
  bool Row(int32_t top, uint8_t* out) override {
    // Turns a top-down row number into a bottom-up position: in a picture 3 rows high, row 0 is
    // the third stored row. Seeking for each row makes the order of calls irrelevant.
    LONG at = bits + (LONG)((int64_t)(height - 1 - top) * sourceRowBytes);
    return mmioSeek(h, at, SEEK_SET) == at && ReadExact(h, out, (LONG)sourceRowBytes);
  }
};

// A raster bitmap in memory: rows bottom-up.
struct RasterPicture : RowPicture {
  const RasterBitmap* b;
  bool Row(int32_t top, uint8_t* out) override {
    // Steps by the stride but copies only sourceRowBytes, so the caller must have checked that
    // this is no larger than the stride. BmxRiToPm does so.
    std::memcpy(out, b->bits + (size_t)(height - 1 - top) * b->stride, sourceRowBytes);
    return true;
  }
};

}  // namespace

// Returns the bytes of colour table that follow a 40-byte DIB header, reading the depth at offset
// 14 and the used-colour count at 32. The count is capped at 256 entries, thus 1024 bytes; an
// unknown depth gives 0.
int32_t BmxDibColourTableSize(const uint8_t* info) {
  uint16_t bpp = BmxGetU16(info + 14, false);
  uint32_t used = BmxGetU32(info + 32, false);
  switch (bpp) {
    case 1: return 8;
    case 24: return 0;
    case 16:
    case 32: return used > 256 ? 1024 : (int32_t)used * 4;
    case 4:
    case 8:
      // A used count of 0 means a full table for the depth: 16 entries (64 bytes) at 4 bits, 256
      // entries (1024 bytes) at 8 bits.
      if (used == 0) return (1 << bpp) * 4;
      return used > 256 ? 1024 : (int32_t)used * 4;
    default: return 0;
  }
}

// Looks at the first two bytes and puts the position back, so the caller can read the file from
// its start afterwards. An empty file or a failed seek returns BMX_IMG_UNKNOWN and leaves both
// outputs unset; fewer than two bytes count as BMX_IMG_OTHER.
int32_t BmxDetectImageFormat(HMMIO handle, int32_t* kind, int32_t* sizeField) {
  LONG at = mmioSeek(handle, 0, SEEK_CUR);
  LONG end = mmioSeek(handle, 0, SEEK_END);
  mmioSeek(handle, at, SEEK_SET);
  if (at < 0 || end <= 0) return BMX_IMG_UNKNOWN;
  uint8_t head[14] = {};
  LONG got = mmioRead(handle, reinterpret_cast<HPSTR>(head), 14);
  mmioSeek(handle, at, SEEK_SET);
  int32_t code = BMX_IMG_OTHER;
  if (got >= 2) {
    if (head[0] == 'B' && head[1] == 'M') code = BMX_IMG_BM;
    else if (head[0] == 'R' && head[1] == 'I') code = BMX_IMG_RI;
    else if (head[0] == 'P' && head[1] == 'M') code = BMX_IMG_PM;
  }
  if (kind) *kind = code ? code + 1 : 0;
  if (sizeField) {
    // Bytes 2 to 5 hold the file size, big-endian in PM and little-endian otherwise. The 14-byte
    // file header is taken off, so the caller gets the size of what follows it.
    uint32_t size = code == BMX_IMG_PM ? BmxGetU32(head + 2, true) : BmxGetU32(head + 2, false);
    *sizeField = (int32_t)size - 14;
  }
  return code;
}

// Reads an uncompressed BM of 1, 4, 8 or 24 bits, with its file header if BMX_CONV_SRC_HEADER is
// set or starting at the 40-byte info header if not. Nothing reaches the target until the source's
// header, palette and row extent have been checked.
int32_t BmxBmToPm(BmxImageSource* source, BmxImageTarget* target, int32_t flags) {
  HMMIO in = source->handle;
  LONG base = mmioSeek(in, 0, SEEK_CUR);
  LONG bitsOffset = 0;
  if (flags & BMX_CONV_SRC_HEADER) {
    uint8_t fh[14];
    if (!ReadExact(in, fh, 14) || fh[0] != 'B' || fh[1] != 'M') return UDX_E_READ;
    bitsOffset = (LONG)BmxGetU32(fh + 10, false);
  }
  uint8_t info[40];
  if (!ReadExact(in, info, 40)) return UDX_E_READ;
  BmPicture pic;
  pic.h = in;
  pic.width = (int32_t)BmxGetU32(info + 4, false);
  pic.height = (int32_t)BmxGetU32(info + 8, false);
  pic.bitsPerPixel = BmxGetU16(info + 14, false);
  if (pic.width <= 0 || pic.height <= 0 || pic.width > 0x7FFF || pic.height > 0x7FFF) return UDX_E_READ;
  if (BmxGetU32(info + 16, false) != 0) return UDX_E_IMAGE_KIND;  // compressed
  int32_t entries = pic.bitsPerPixel == 1 ? 2 : pic.bitsPerPixel == 4 ? 16 : pic.bitsPerPixel == 8 ? 256 : 0;
  if (!entries && pic.bitsPerPixel != 24) return UDX_E_NOT_FOUND;
  pic.xPelsPerMetre = BmxGetU32(info + 24, false);
  pic.yPelsPerMetre = BmxGetU32(info + 28, false);
  uint32_t imageSize = BmxGetU32(info + 20, false);
  // Rows are padded to 32 bits: 10 pixels at 24 bits are 240 bits, which take 8 words or 32 bytes.
  int64_t row = ((int64_t)pic.width * pic.bitsPerPixel + 31) / 32 * 4;
  // A stated image size that implies longer rows wins over the computed length. If the row above
  // were 4 high with an image size of 144, rows would be stepped at 36 bytes instead of 32.
  if (imageSize && imageSize / (uint32_t)pic.height >= row) row = imageSize / (uint32_t)pic.height;
  if (row > kMaxRowBytes * 2) return UDX_E_IMAGE_KIND;
  pic.sourceRowBytes = (uint32_t)row;
  if (entries) {
    std::vector<uint8_t> table((size_t)entries * 4);
    if (!ReadExact(in, table.data(), (LONG)table.size())) return UDX_E_READ;
    pic.palette.resize((size_t)entries * 3);
    // File entries have four bytes, blue, green, red and a spare one; only the first three are
    // kept.
    for (int32_t i = 0; i < entries; ++i) std::memcpy(pic.palette.data() + i * 3, table.data() + i * 4, 3);
  }
  // The stored offset counts from the start of the file, hence the base. Without one, the rows are
  // taken to follow the headers and the colour table directly.
  pic.bits = base + (bitsOffset ? bitsOffset
                               : ((flags & BMX_CONV_SRC_HEADER) ? 14 : 0) + 40 + entries * 4);
  // The rows must lie inside the source.
  if (source->size > 0 && (int64_t)(pic.bits - base) + row * pic.height > source->size) return UDX_E_READ;
  return WritePixMap(pic, target, flags);
}

// The bitmap read from the stream belongs to this method. Errors after the read are therefore
// collected in result instead of returned at once, so that the single exit frees it.
int32_t BmxRiToPm(BmxImageSource* source, BmxImageTarget* target, int32_t flags) {
  RasterBitmap* b = RasterReadBitmapStream(source->handle);
  if (!b) return UDX_E_READ;
  RasterPicture pic;
  pic.b = b;
  pic.width = b->width;
  pic.height = b->height;
  // Raster resolutions are held in thousandths of a pel per metre.
  pic.xPelsPerMetre = b->xResolution / 1000;
  pic.yPelsPerMetre = b->yResolution / 1000;
  int32_t result = UDX_OK;
  switch (b->type) {
    case RASTER_RGB: pic.bitsPerPixel = 24; break;
    case RASTER_GREY:
      pic.bitsPerPixel = 8;
      for (int i = 0; i < 256; ++i) pic.palette.insert(pic.palette.end(), {(uint8_t)i, (uint8_t)i, (uint8_t)i});
      break;
    case RASTER_MONO:
      pic.bitsPerPixel = 1;
      pic.palette = {0, 0, 0, 255, 255, 255};
      break;
    case RASTER_PALETTED: {
      pic.bitsPerPixel = b->bitsPerPixel;
      int32_t n = b->palette ? b->palette->count : 0;
      // A palette can hold more colours than the depth can address; the surplus is dropped, so a
      // 4-bit bitmap keeps at most 16.
      int32_t room = 1 << (b->bitsPerPixel > 8 ? 8 : b->bitsPerPixel);
      if (n > room) n = room;
      if (n > 0) pic.palette.assign(RasterPaletteEntries(b->palette), RasterPaletteEntries(b->palette) + n * 3);
      break;
    }
    default: result = UDX_E_IMAGE_KIND; break;
  }
  if (result == UDX_OK && pic.width > 0x7FFF) result = UDX_E_IMAGE_KIND;
  if (result == UDX_OK) {
    // The unpadded row length: 10 pixels at 1 bit need 2 bytes. The stride must cover it, or
    // RasterPicture would read into the next row.
    pic.sourceRowBytes = (uint32_t)(((int64_t)pic.width * pic.bitsPerPixel + 7) / 8);
    if (pic.sourceRowBytes > b->stride) result = UDX_E_READ;
  }
  if (result == UDX_OK) result = WritePixMap(pic, target, flags);
  RasterFreeBitmap(b);
  return result;
}

// Writes a BM file from an unpacked PM picture, checking all header fields, the colour count and
// the row extent before the first byte goes out. Depth 32 becomes 24; the indexed depths keep
// their pixel bits and get a full-size colour table.
int32_t BmxPmToBm(BmxImageSource* source, BmxImageTarget* target, int32_t flags) {
  HMMIO in = source->handle;
  HMMIO out = target->handle;
  LONG base = mmioSeek(in, 0, SEEK_CUR);
  if (flags & BMX_CONV_SRC_HEADER) {
    uint8_t fh[14];
    if (!ReadExact(in, fh, 14) || fh[0] != 'P' || fh[1] != 'M') return UDX_E_READ;
  }
  uint8_t h[kBmxPixMapHeader];
  if (!ReadExact(in, h, sizeof h)) return UDX_E_READ;
  uint32_t srcRow = BmxGetU16(h + 4, true) & 0x7FFF;
  int32_t top = (int16_t)BmxGetU16(h + 6, true), left = (int16_t)BmxGetU16(h + 8, true);
  int32_t bottom = (int16_t)BmxGetU16(h + 10, true), right = (int16_t)BmxGetU16(h + 12, true);
  uint16_t packing = BmxGetU16(h + 16, true);
  uint16_t pixelType = BmxGetU16(h + 32, true);
  uint16_t pixelSize = BmxGetU16(h + 34, true);
  if (packing != 0 || (pixelType != 0 && pixelType != 16)) return UDX_E_IMAGE_KIND;
  int32_t width = right - left, height = bottom - top;
  // Negative (and empty) sizes are refused.
  if (width <= 0 || height <= 0) return UDX_E_READ;
  // Bytes of the BM colour table, four per entry: 8, 64 or 1024, and 0 for direct colour. It also
  // feeds the bits offset, d + 54, and the test that pixel type and depth agree.
  int32_t d;
  switch (pixelSize) {
    case 1: d = 8; break;
    case 4: d = 64; break;
    case 8: d = 1024; break;
    case 24:
    case 32: d = 0; break;
    default: return UDX_E_NOT_FOUND;
  }
  if ((pixelType == 16) != (d == 0)) return UDX_E_IMAGE_KIND;
  int32_t bpp = pixelSize == 32 ? 24 : pixelSize;
  int64_t needed = ((int64_t)width * pixelSize + 7) / 8;
  if (srcRow < needed) return UDX_E_READ;
  int64_t rowSize = ((int64_t)width * bpp + 7) / 8;
  int32_t pad = (flags & BMX_CONV_PAD2) ? 2 : 4;
  // Rounds up to the chosen alignment: 10 pixels at 24 bits are 30 bytes, which stay 30 with
  // BMX_CONV_PAD2 and become 32 without it.
  rowSize = (rowSize + pad - 1) / pad * pad;
  LONG tableAt = mmioSeek(in, 0, SEEK_CUR);
  int64_t tableBytes = 0;
  std::vector<uint8_t> colours((size_t)d, 0);
  if (d) {
    uint8_t th[8];
    if (!ReadExact(in, th, 8)) return UDX_E_READ;
    int32_t count = BmxGetU16(th + 6, true) + 1;
    if (count > d / 4) return UDX_E_READ;
    std::vector<uint8_t> e((size_t)count * 8);
    if (!ReadExact(in, e.data(), (LONG)e.size())) return UDX_E_READ;
    for (int32_t i = 0; i < count; ++i) {
      // Components are 16-bit big-endian, so the byte at the even offset is the high one. Entries
      // beyond the stored count stay zero, that is black.
      colours[(size_t)i * 4 + 0] = e[(size_t)i * 8 + 6];
      colours[(size_t)i * 4 + 1] = e[(size_t)i * 8 + 4];
      colours[(size_t)i * 4 + 2] = e[(size_t)i * 8 + 2];
    }
    tableBytes = 8 + (int64_t)count * 8;
  }
  LONG rows = tableAt + (LONG)tableBytes;
  // A source size of 0 or less means the length is unknown and skips this test; short data then
  // shows up as a failed read in the row loop.
  if (source->size > 0 && (int64_t)(rows - base) + (int64_t)srcRow * height > source->size) return UDX_E_READ;
  int32_t written = 0;
  // The whole file is sized before writing, so that the 32-bit size fields and the running count
  // cannot overflow.
  int64_t total = d + (int64_t)height * rowSize + 54;
  if (total > 0x7FFFFFFF) return UDX_E_IMAGE_KIND;
  if (!(flags & BMX_CONV_NO_HEADER)) {
    uint8_t fh[14] = {'B', 'M'};
    BmxPutU32(fh + 2, (uint32_t)total, false);
    BmxPutU32(fh + 10, (uint32_t)(d + 54), false);
    if (!WriteExact(out, fh, 14)) return UDX_E_WRITE;
    written += 14;
  }
  uint8_t info[40] = {};
  BmxPutU32(info, 40, false);
  BmxPutU32(info + 4, (uint32_t)width, false);
  BmxPutU32(info + 8, (uint32_t)height, false);
  BmxPutU16(info + 12, 1, false);
  BmxPutU16(info + 14, (uint16_t)bpp, false);
  BmxPutU32(info + 20, (uint32_t)(rowSize * height), false);
  for (int i = 0; i < 2; ++i) {
    uint32_t dpi = BmxGetU32(h + 24 + 4 * i, true);
    // Without BMX_CONV_KEEP_RESOLUTION, 72 dpi is written as 720000 / 254 + 1 = 2835, which
    // PmResolution would read as 73; with it, the value is 2796, which reads back as 72.
    BmxPutU32(info + 24 + 4 * i, (flags & BMX_CONV_KEEP_RESOLUTION) ? PmPelsPerMetre(dpi) : dpi * 10000 / 254 + 1, false);
  }
  if (!WriteExact(out, info, 40) || !WriteExact(out, colours.data(), d)) return UDX_E_WRITE;
  written += 40 + d;
  std::vector<uint8_t> in8(srcRow ? srcRow : 1), row((size_t)rowSize);
  // BM stores the bottom row first, so the top-down source is read backwards with a seek for each
  // row.
  for (int32_t k = height - 1; k >= 0; --k) {
    LONG at = rows + (LONG)((int64_t)k * srcRow);
    if (mmioSeek(in, at, SEEK_SET) != at || !ReadExact(in, in8.data(), (LONG)srcRow)) return UDX_E_READ;
    std::fill(row.begin(), row.end(), 0);
    if (pixelSize == 32) {
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* s = in8.data() + (size_t)x * 4;
        uint8_t* o = row.data() + (size_t)x * 3;
        o[0] = s[3];
        o[1] = s[2];
        o[2] = s[1];
      }
    } else {
      std::memcpy(row.data(), in8.data(), (size_t)std::min<int64_t>(needed, rowSize));
    }
    if (!WriteExact(out, row.data(), (LONG)rowSize)) return UDX_E_WRITE;
    written += (int32_t)rowSize;
  }
  target->size = written;
  return UDX_OK;
}

// The intermediate file keeps its file header and 4-byte row alignment whatever the caller's flags
// say, because the importer is given it as a complete BM file. It is closed on success and failure
// alike.
int32_t BmxPmToRi(BmxImageSource* source, BmxImageTarget* target, int32_t flags) {
  // Through a "BM" file in memory, which the raster engine turns into its
  // bitmap stream.
  HMMIO bm = BmxMemoryMmioOpen(nullptr, nullptr, 0);
  if (!bm) return UDX_E_NO_MEMORY;
  BmxImageTarget mid{BMX_IMG_BM, bm, 0};
  // The raster stream keeps the resolution the "PM" file gives back when
  // written again, instead of gaining a dot per inch at each pass.
  int32_t r = BmxPmToBm(source, &mid, (flags & ~(BMX_CONV_NO_HEADER | BMX_CONV_PAD2)) | BMX_CONV_KEEP_RESOLUTION);
  if (r == UDX_OK) {
    mmioSeek(bm, 0, SEEK_SET);
    LONG start = mmioSeek(target->handle, 0, SEEK_CUR);
    if (!RasterImportBmpStream(target->handle, bm)) r = UDX_E_IMAGE_KIND;
    else target->size = mmioSeek(target->handle, 0, SEEK_CUR) - start;
  }
  BmxMemoryMmioClose(bm);
  return r;
}

// Copies up to size bytes in pieces, leaving out the 14-byte file header when the source has one
// and the target must not.
int32_t BmxCopyImageFile(BmxImageSource* source, BmxImageTarget* target, int32_t flags) {
  int32_t left = source->size;
  if ((flags & BMX_CONV_NO_HEADER) && (flags & BMX_CONV_SRC_HEADER)) {
    uint8_t skip[14];
    if (!ReadExact(source->handle, skip, 14)) return UDX_E_READ;
    left -= 14;
  }
  int32_t copied = 0;
  uint8_t piece[256];
  while (left > 0) {
    LONG want = left < 256 ? left : 256;
    LONG got = mmioRead(source->handle, reinterpret_cast<HPSTR>(piece), want);
    // A source that ends early is not an error: the result is still UDX_OK, and the target's size
    // tells how much was copied.
    if (got <= 0) break;
    if (!WriteExact(target->handle, piece, got)) return UDX_E_WRITE;
    copied += got;
    left -= got;
  }
  target->size = copied;
  return UDX_OK;
}

// A pair not listed, including two equal formats, is refused. Callers cannot tell causes apart:
// read, write and memory failures are all reported as UDX_E_IMAGE_KIND.
int32_t BmxConvertImage(BmxImageSource* source, BmxImageTarget* target, int32_t flags) {
  int32_t s = source->format, d = target->format;
  int32_t r = UDX_E_IMAGE_KIND;
  if (s == BMX_IMG_RI && d == BMX_IMG_BM) r = BmxCopyImageFile(source, target, flags);
  else if (s == BMX_IMG_RI && d == BMX_IMG_PM) r = BmxRiToPm(source, target, flags);
  else if (s == BMX_IMG_BM && d == BMX_IMG_RI) r = BmxCopyImageFile(source, target, flags);
  else if (s == BMX_IMG_BM && d == BMX_IMG_PM) r = BmxBmToPm(source, target, flags);
  else if (s == BMX_IMG_PM && d == BMX_IMG_RI) r = BmxPmToRi(source, target, flags);
  else if (s == BMX_IMG_PM && d == BMX_IMG_BM) r = BmxPmToBm(source, target, flags);
  return r == UDX_OK ? UDX_OK : UDX_E_IMAGE_KIND;
}

// Makes a growing memory file and returns it rewound to the start, or null on failure. With a
// header, size counts its 14 bytes too, so data supplies size - 14 bytes. The caller closes the
// handle with BmxMemoryMmioClose.
HMMIO BmxMemoryMmioOpen(const void* header, const void* data, int32_t size) {
  if (size < 0) return nullptr;
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.cchBuffer = 8192;
  info.adwInfo[0] = 8192;
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
  if (!h) return nullptr;
  int32_t rest = size;
  if (header) {
    if (size < 14 || !WriteExact(h, header, 14)) {
      mmioClose(h, 0);
      return nullptr;
    }
    rest -= 14;
  }
  if (data && rest > 0 && !WriteExact(h, data, rest)) {
    mmioClose(h, 0);
    return nullptr;
  }
  mmioFlush(h, 0);
  mmioSeek(h, 0, SEEK_SET);
  return h;
}

void BmxMemoryMmioClose(HMMIO handle) {
  if (!handle) return;
  mmioFlush(handle, 0);
  mmioClose(handle, 0);
}

// ---------------------------------------------------------------------------
// BmxImageWriter

namespace {
// With choose set, the size is that of the bits as stored, packed unless the encoding is plain;
// without it, the unpacked image size is returned.
int32_t RasterBitsSize(const RasterBitmap* b, bool choose) {
  if (!choose) return (int32_t)b->imageSize;
  return b->encoding == RASTER_ENCODING_PLAIN ? (int32_t)b->imageSize : (int32_t)b->packedSize;
}
// Four bytes of kind and count, then three per colour. An empty palette still takes one entry,
// giving 7 bytes, and 256 colours give 772. WriteRasterStream applies the same minimum; the two
// must agree.
int32_t PaletteBlock(const RasterBitmap* b) {
  if (!b->palette) return 0;
  int32_t n = b->palette->count > 0 ? b->palette->count : 1;
  return 4 + 3 * n;
}
}  // namespace

// Counts the 64-byte raster header and all that follows, but not the 14-byte file header. A plain
// 8-bit bitmap with 48 bytes of bits and 256 colours gives 48 + 64 + 772 = 884. WriteRasterStream
// stores its total before writing the parts, so a change in either must be made in both.
int32_t BmxRasterStreamSize(const RasterBitmap* b, bool choose) {
  int32_t size = RasterBitsSize(b, choose) + 64 + PaletteBlock(b);
  if (b->transparency) size += 20 + (int32_t)b->transparency->size;
  if (b->clipMask && b->clipMask->data) size += 20 + (int32_t)b->clipMask->dataSize;
  return size;
}

// An OS tag of 0 counts as Windows. The stream is only tested for null here; output goes through
// out.
BmxImageWriter::BmxImageWriter(BmxWriteStream* out, ByteStream* stream, int32_t osTag)
    : native_(osTag == 0 || osTag == BMX_OS_WINDOWS), out_(out), hasTarget_(stream != nullptr) {}

// The format an image of the given code takes in the target: unchanged for a native target or when
// there is none, otherwise PM for BM and RI and 0 for the rest.
int32_t BmxImageWriter::FormatForTarget(int32_t code) const {
  if (native_ || !hasTarget_) return code;
  return (code == BMX_IMG_BM || code == BMX_IMG_RI) ? BMX_IMG_PM : 0;
}

// Tells a block in memory by its first 32-bit word: 40 is the size field that opens a DIB header,
// and 1 to 10 marks a RasterBitmap. A null or unrecognised block returns 0 and leaves size unset.
int32_t BmxImageWriter::KindOf(const void* block, int32_t* size) {
  if (!block) return 0;
  int32_t first;
  std::memcpy(&first, block, 4);
  if (first == 40) {
    const uint8_t* info = static_cast<const uint8_t*>(block);
    if (size) *size = BmxDibColourTableSize(info) + (int32_t)BmxGetU32(info + 20, false) + 40;
    return BMX_IMG_BM;
  }
  if (first >= 1 && first <= 10) {
    const RasterBitmap* b = static_cast<const RasterBitmap*>(block);
    if (size) {
      int32_t s = (int32_t)b->imageSize + (b->palette ? 3 * b->palette->count + 81 : 68);
      if (b->transparency) s += (int32_t)b->transparency->size;
      if (b->clipMask) s += (int32_t)b->clipMask->dataSize;
      *size = s;
    }
    return BMX_IMG_RI;
  }
  return 0;
}

// Plain rows are written with their padding (the bytes and bits past the
// last pixel) cleared: the padding means nothing, and a file read back
// and written again must give the same bytes.  Packed or planar bits are
// written as they are.
int32_t BmxImageWriter::WriteRows(const RasterBitmap* b, const uint8_t* bits, int32_t size) {
  // The row-by-row path needs a plain, single-plane bitmap whose size is exactly stride times
  // height; any other shape would make the row arithmetic below meaningless.
  int64_t used = ((int64_t)b->width * b->bitsPerPixel + 7) / 8;
  if (b->encoding != RASTER_ENCODING_PLAIN || b->planes > 1 || b->height <= 0 || b->width <= 0 ||
      b->bitsPerPixel <= 0 || used > (int64_t)b->stride || (int64_t)b->stride * b->height != size)
    return out_->WriteBytes(bits, size);
  // Unused low bits in the last byte: 10 pixels at 1 bit use 2 bytes and leave 6 bits, so the mask
  // is 0xC0. Bytes between used and the stride stay zero from the buffer's creation.
  int32_t spare = (int32_t)(used * 8 - (int64_t)b->width * b->bitsPerPixel);
  std::vector<uint8_t> row(b->stride, 0);
  for (int32_t y = 0; y < b->height; ++y) {
    std::memcpy(row.data(), bits + (size_t)y * b->stride, (size_t)used);
    if (spare) row[(size_t)used - 1] &= (uint8_t)(0xFF << spare);
    if (out_->WriteBytes(row.data(), (int32_t)b->stride) != UDX_OK) return UDX_E_WRITE;
  }
  return UDX_OK;
}

// Writes an RI file: headers, palette, bits, transparency plane, clip mask. The bits come from
// bitsSource if given, else from bits, else from the bitmap itself. The length is stored in
// written only on success.
int32_t BmxImageWriter::WriteRasterStream(const RasterBitmap* b, const void* bits, HMMIO bitsSource,
                                          int32_t* written) {
  if (!b) return UDX_E_WRITE;
  int32_t bitsSize = RasterBitsSize(b, true);
  int32_t palette = PaletteBlock(b);
  int32_t total = 14 + BmxRasterStreamSize(b, true);
  uint8_t head[14 + 64] = {'R', 'I'};
  BmxPutU32(head + 2, (uint32_t)total, false);
  // This offset counts from the file header, 14 + 64 = 78 bytes before the palette; the ones in
  // the raster header below count from that header and start at 64.
  BmxPutU32(head + 10, (uint32_t)(78 + palette), false);
  uint8_t* h = head + 14;
  const int32_t fields[11] = {b->type, b->encoding, b->width, b->height, b->planes, b->bitsPerPixel,
                              (int32_t)b->stride, (int32_t)b->imageSize, (int32_t)b->packedSize,
                              (int32_t)b->xResolution, (int32_t)b->yResolution};
  for (int i = 0; i < 11; ++i) BmxPutU32(h + 4 * i, (uint32_t)fields[i], false);
  // Runs along the parts after the bits. Each offset must match the order of the writes below; a
  // part that is absent keeps offset 0.
  int32_t at = 64 + palette + bitsSize;
  BmxPutU32(h + 44, b->palette ? 64 : 0, false);
  BmxPutU32(h + 48, (uint32_t)(64 + palette), false);
  BmxPutU32(h + 52, 0, false);
  if (b->transparency) {
    BmxPutU32(h + 56, (uint32_t)at, false);
    at += 20 + (int32_t)b->transparency->size;
  }
  if (b->clipMask && b->clipMask->data) BmxPutU32(h + 60, (uint32_t)at, false);
  if (out_->WriteBytes(head, sizeof head) != UDX_OK) return UDX_E_WRITE;
  if (b->palette) {
    uint8_t ph[4];
    int32_t n = b->palette->count > 0 ? b->palette->count : 1;
    BmxPutU16(ph, b->palette->kind, false);
    BmxPutU16(ph + 2, (uint16_t)b->palette->count, false);
    if (out_->WriteBytes(ph, 4) != UDX_OK ||
        out_->WriteBytes(RasterPaletteEntries(b->palette), 3 * n) != UDX_OK)
      return UDX_E_WRITE;
  }
  if (bitsSource) {
    if (out_->CopyFromMmio(bitsSource, bitsSize) != UDX_OK) return UDX_E_WRITE;
  } else {
    const void* p = bits ? bits : b->bits;
    if (bitsSize > 0 && (!p || WriteRows(b, static_cast<const uint8_t*>(p), bitsSize) != UDX_OK)) return UDX_E_WRITE;
  }
  if (b->transparency) {
    const RasterPlane* t = b->transparency;
    uint8_t ph[20] = {};
    BmxPutU32(ph, (uint32_t)t->width, false);
    BmxPutU32(ph + 4, (uint32_t)t->height, false);
    BmxPutU32(ph + 8, t->stride, false);
    BmxPutU32(ph + 12, t->size, false);
    if (out_->WriteBytes(ph, 20) != UDX_OK || out_->WriteBytes(t->data, (int32_t)t->size) != UDX_OK)
      return UDX_E_WRITE;
  }
  if (b->clipMask && b->clipMask->data) {
    const RunMask* m = b->clipMask;
    uint8_t mh[20] = {};
    BmxPutU32(mh, (uint32_t)m->width, false);
    BmxPutU32(mh + 4, (uint32_t)m->height, false);
    BmxPutU32(mh + 8, (uint32_t)m->reserved, false);
    BmxPutU32(mh + 12, m->dataSize, false);
    if (out_->WriteBytes(mh, 20) != UDX_OK || out_->WriteBytes(m->data, (int32_t)m->dataSize) != UDX_OK)
      return UDX_E_WRITE;
  }
  if (written) *written = total;
  return UDX_OK;
}

// The picture is built in memory first, since WritePixMap goes back to fill in its size. The
// source must include its file header.
int32_t BmxImageWriter::ConvertInto(BmxImageSource* source, int32_t format, int32_t* written) {
  HMMIO mem = BmxMemoryMmioOpen(nullptr, nullptr, 0);
  if (!mem) return UDX_E_NO_MEMORY;
  BmxImageTarget t{format, mem, 0};
  int32_t r = BmxConvertImage(source, &t, BMX_CONV_SRC_HEADER);
  if (r == UDX_OK) {
    mmioSeek(mem, 0, SEEK_SET);
    r = out_->CopyFromMmio(mem, t.size);
    if (r == UDX_OK && written) *written = t.size;
  }
  BmxMemoryMmioClose(mem);
  return r;
}

// Takes a packed DIB, whose size excludes the file header made here. With a full 8-bit colour
// table the bits offset is 54 + 1024 = 1078. A target that is not native gets the same bytes
// converted to PM.
int32_t BmxImageWriter::WriteDib(const void* dib, int32_t size, int32_t* written) {
  if (!dib || size < 40) return UDX_E_WRITE;
  const uint8_t* info = static_cast<const uint8_t*>(dib);
  int32_t table = BmxDibColourTableSize(info);
  uint8_t fh[14] = {'B', 'M'};
  BmxPutU32(fh + 2, BmxGetU32(info + 20, false) + 54 + (uint32_t)table, false);
  BmxPutU32(fh + 10, (uint32_t)(54 + table), false);
  if (native_ || !hasTarget_) {
    if (out_->WriteBytes(fh, 14) != UDX_OK || out_->WriteBytes(dib, size) != UDX_OK) return UDX_E_WRITE;
    if (written) *written = size + 14;
    return UDX_OK;
  }
  HMMIO mem = BmxMemoryMmioOpen(fh, dib, size + 14);
  if (!mem) return UDX_E_NO_MEMORY;
  BmxImageSource s{BMX_IMG_BM, mem, size + 14};
  int32_t r = ConvertInto(&s, BMX_IMG_PM, written);
  BmxMemoryMmioClose(mem);
  return r;
}

// The size includes the file header. Detection leaves the position alone, so the copy or
// conversion starts at the file's first byte.
int32_t BmxImageWriter::WriteFromMmio(HMMIO handle, int32_t size, int32_t* written) {
  int32_t format = BmxDetectImageFormat(handle, nullptr, nullptr);
  if (format != BMX_IMG_BM && format != BMX_IMG_RI && format != BMX_IMG_PM) return UDX_E_IMAGE_KIND;
  BmxImageSource s{format, handle, size};
  if (!native_ && hasTarget_) return ConvertInto(&s, format == BMX_IMG_PM ? BMX_IMG_RI : BMX_IMG_PM, written);
  if (format == BMX_IMG_PM) {
    if (out_->CopyFromMmio(handle, size) != UDX_OK) return UDX_E_WRITE;
  } else {
    // The file header's two reserved words are written as 0.
    uint8_t fh[14];
    if (size < 14 || !ReadExact(handle, fh, 14)) return UDX_E_READ;
    std::memset(fh + 6, 0, 4);
    if (out_->WriteBytes(fh, 14) != UDX_OK || out_->CopyFromMmio(handle, size - 14) != UDX_OK)
      return UDX_E_WRITE;
  }
  if (written) *written = size;
  return UDX_OK;
}

// The size matters only for a DIB; a raster bitmap's length comes from its own fields.
int32_t BmxImageWriter::WriteByKind(const void* block, int32_t size, int32_t* written) {
  switch (KindOf(block, nullptr)) {
    case BMX_IMG_BM: return WriteDib(block, size, written);
    case BMX_IMG_RI: return WriteRasterStream(static_cast<const RasterBitmap*>(block), nullptr, nullptr, written);
    case BMX_IMG_PM: return UDX_E_NO_DEVICE;
    default: return UDX_E_IMAGE_KIND;
  }
}
