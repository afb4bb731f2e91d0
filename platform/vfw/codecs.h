// The codec table of the AVI file library (private to platform/vfw).
//
// A codec turns frames given as uncompressed DIB rows into the samples a
// stream stores, and stored samples back into bottom-up 24-bit rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/vfw/vfw.h"

namespace vfw {

// The largest frame either way: sides up to 32768 and 256 MiB of 24-bit
// rows (an 8K frame takes 100 MiB).
constexpr int32_t kMaxSide = 32768;
constexpr uint64_t kMaxFrameBytes = 1ull << 28;

// A checked uncompressed frame layout.
struct DibLayout {
  int32_t width = 0;
  int32_t height = 0;       // always positive
  bool topDown = false;     // the header's height was negative
  int32_t bits = 0;         // 1, 4, 8, 16, 24 or 32
  uint64_t stride = 0;      // bytes per row, a multiple of 4
  uint64_t imageBytes = 0;  // stride x height
};

// Checks an uncompressed header (BI_RGB): the sizes above and a bit count
// we read.  False for anything else.
bool DibLayoutOf(const BITMAPINFOHEADER& h, DibLayout* out);
// The bytes of 24-bit rows of a width, padded to 4.
uint64_t Stride24(int32_t width);

struct Codec {
  DWORD handler;      // the four-character code of AVICOMPRESSOPTIONS
  // The stored frame format for frames given in `in` (false: refused).
  bool (*makeFormat)(const BITMAPINFOHEADER& in, BITMAPINFOHEADER* stored);
  // One frame of `in`'s layout (its colour table beside it) to a sample:
  // *sample and *bytes, which point into the rows themselves when the codec
  // keeps them as they are, else into `store`.
  bool (*compress)(const BITMAPINFOHEADER& in, const uint8_t* rows, size_t size, int quality,
                   std::vector<uint8_t>* store, const uint8_t** sample, size_t* bytes);
};

// The codec of a handler code (0 and "DIB " the uncompressed one), or null.
const Codec* FindCodec(DWORD handler);

// Decodes a stored sample of the format (header, then `paletteEntries`
// colours of 4 bytes) to bottom-up 24-bit rows of the frame's size.  A
// masked format (BI_BITFIELDS, 16 or 32 bits) takes its red, green and blue
// masks from the first three of those words.
bool DecodeFrame(const BITMAPINFOHEADER& stored, const uint8_t* palette, size_t paletteEntries, const uint8_t* data,
                 size_t size, std::vector<uint8_t>* rows24);
// Whether DecodeFrame takes the format.
bool CanDecode(const BITMAPINFOHEADER& stored);

}  // namespace vfw
