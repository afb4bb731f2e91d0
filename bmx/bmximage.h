// Embedded files and bitmaps of BMX files: the three image file formats a
// "data" or "mask" chunk holds ("BM" Windows bitmap files, "RI" raster
// bitmap streams, "PM" big-endian pixel maps), the converters between them,
// and BmxImageWriter, which writes bitmaps and image files into the writer
// stream and converts them to "PM" for big-endian files.
//
// Converters stream from one mmio handle into another.  Every size read
// from a source is checked against what the source can hold before
// anything is allocated.
#pragma once

#include <cstdint>

#include "bmx/bmxformat.h"
#include "platform/base/windef.h"
#include "platform/mmio/mmio.h"

class BmxWriteStream;
struct ByteStream;
struct RasterBitmap;

// Flags of BmxConvertImage.
enum BMX_CONVERT_FLAG : int32_t {
  BMX_CONV_NO_HEADER = 1,    // do not write the destination's 14-byte file header
  BMX_CONV_SRC_HEADER = 2,   // the source starts with its 14-byte file header
  BMX_CONV_PAD2 = 8,         // "BM"/"RI" destination rows padded to 2 bytes, not 4
  // "PM" to "BM"/"RI": pels per metre that the "PM" side turns back into
  // the stored dots per inch (files read to be written again keep their
  // resolution); without it, dots per inch x 10000 / 254 + 1.
  BMX_CONV_KEEP_RESOLUTION = 16,
};

constexpr int32_t kBmxFileHeader = 14;
constexpr int32_t kBmxPixMapHeader = 52;

struct BmxImageSource {
  int32_t format;  // BMX_IMAGE_FORMAT
  HMMIO handle;    // read from its current position
  int32_t size;    // bytes available (0: unknown)
};
struct BmxImageTarget {
  int32_t format;
  HMMIO handle;    // written at its current position
  int32_t size;    // out: bytes written
};

// Format code of the image file at the handle's position: 8 "BM", 16 "RI",
// 32 "PM", 0 anything else, -1 (nothing reported) for an empty file.  The
// position is left where it was.  kind gets the table-8 kind (code + 1, or
// 0), sizeField the header's size field minus 14.
int32_t BmxDetectImageFormat(HMMIO handle, int32_t* kind, int32_t* sizeField);

// 0, or 259 when nothing applies or the conversion fails (350 for a bad
// source, 301 for a failed write, 353/202 for an unsupported depth).
int32_t BmxConvertImage(BmxImageSource* source, BmxImageTarget* target, int32_t flags);
int32_t BmxBmToPm(BmxImageSource* source, BmxImageTarget* target, int32_t flags);
int32_t BmxRiToPm(BmxImageSource* source, BmxImageTarget* target, int32_t flags);
int32_t BmxPmToBm(BmxImageSource* source, BmxImageTarget* target, int32_t flags);
int32_t BmxPmToRi(BmxImageSource* source, BmxImageTarget* target, int32_t flags);
int32_t BmxCopyImageFile(BmxImageSource* source, BmxImageTarget* target, int32_t flags);

// A growable memory mmio file holding the header (when given, 14 bytes) and
// the data, positioned at 0; null when memory is short.  Close flushes and
// frees it.
HMMIO BmxMemoryMmioOpen(const void* header, const void* data, int32_t size);
void BmxMemoryMmioClose(HMMIO handle);

// Bytes the "RI" stream of a bitmap stores (without its 14-byte header):
// bits + 64 + palette block + plane and mask blocks.  choose: take the bits
// size as the stream does (packed size for encoding 255).
int32_t BmxRasterStreamSize(const RasterBitmap* bitmap, bool choose);
// Colour-table bytes of a packed DIB's header.
int32_t BmxDibColourTableSize(const uint8_t* infoHeader);

class BmxImageWriter {
 public:
  // Empty (no target: no conversion is ever made), or on the byte stream
  // with the OS tag code of the file (4: big-endian, converts to "PM").
  BmxImageWriter(BmxWriteStream* out, ByteStream* stream, int32_t osTag);

  bool Native() const { return native_; }
  // The format code the "info" chunk names for the target.
  int32_t FormatForTarget(int32_t code) const;
  // Format code of a block and the byte size recorded for it: a raster
  // bitmap (type 1 to 10), a packed DIB (first word 40), or 0.
  static int32_t KindOf(const void* block, int32_t* size);

  // Each returns 0 or a UDX_RESULT; written (when given) the bytes written.
  int32_t WriteRasterStream(const RasterBitmap* bitmap, const void* bits, HMMIO bitsSource, int32_t* written);
  int32_t WriteDib(const void* dib, int32_t size, int32_t* written);
  int32_t WriteFromMmio(HMMIO handle, int32_t size, int32_t* written);
  int32_t WriteByKind(const void* block, int32_t size, int32_t* written);

 private:
  int32_t WriteRows(const RasterBitmap* bitmap, const uint8_t* bits, int32_t size);
  // Converts into a memory file and copies the result into the output.
  int32_t ConvertInto(BmxImageSource* source, int32_t format, int32_t* written);

  bool native_;
  BmxWriteStream* out_;
  bool hasTarget_;
};
