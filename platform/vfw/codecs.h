// The codec table of the AVI file library (private to platform/vfw).
//
// A codec turns frames given as uncompressed DIB rows into the samples a
// stream stores, and stored samples back into bottom-up 24-bit rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// ---- the system's codecs (FFmpeg's libavcodec) ----------------------------
//
// Encoders and decoders that keep state from frame to frame: a stream gets
// one of its own.  Without libavcodec in the build there are none.

// What a compressor of the list takes from the compressor page.
enum : unsigned { kTakesQuality = 1, kTakesKeyFrames = 2, kTakesDataRate = 4, kLossless = 8 };

// One entry of the compressor list.
struct CompressorEntry {
  DWORD handler;     // its FourCC
  const char* name;  // as the list shows it
  unsigned takes;    // kTakes... bits
};

// The compressor list: uncompressed, Motion JPEG, then the system's
// encoders this machine's libavcodec has.
const std::vector<CompressorEntry>& CompressorList();
const CompressorEntry* FindCompressor(DWORD handler);

// The options a system encoder is opened with.
struct EncodeOptions {
  int quality = 75;       // 0..100, the compressor page's value
  int keyEvery = 15;      // a key frame every this many frames; 0: only the first
  uint32_t kbPerSecond = 0;  // the data rate, kilobytes per second; 0: none
  uint32_t rate = 15, scale = 1;  // frames per second: rate / scale
};

class FrameEncoder {
 public:
  virtual ~FrameEncoder() = default;
  // One frame in the layout it was opened with to one sample; *key when
  // the sample is a key frame.
  virtual bool Encode(const uint8_t* rows, size_t size, std::vector<uint8_t>* sample, bool* key) = 0;
};

// Opens the system encoder of `handler` for frames of `in` (16, 24 or 32
// bits):
// the stored format (header, then the codec's own setup bytes) in *format.
// Null when the handler is no system encoder or the encoder refuses.
FrameEncoder* OpenSystemEncoder(DWORD handler, const BITMAPINFOHEADER& in, const EncodeOptions& options,
                                std::vector<uint8_t>* format);

class FrameDecoder {
 public:
  virtual ~FrameDecoder() = default;
  // Forgets every frame given (the next one given is a key frame).
  virtual void Restart() = 0;
  // Gives one sample (null and 0: the end, so held frames come out).
  virtual bool Send(const uint8_t* data, size_t size) = 0;
  // The next decoded frame as bottom-up 24-bit rows: 1, or 0 when the
  // decoder wants more samples, -1 on a fault.
  virtual int Receive(std::vector<uint8_t>* rows24) = 0;
  // Whether the stream was seen to store frames out of display order.
  virtual bool Reorders() const = 0;
};

// A system decoder for a stored format (header, then `extra` bytes), or
// null when libavcodec has none for its codec.
FrameDecoder* OpenSystemDecoder(const BITMAPINFOHEADER& stored, const uint8_t* extra, size_t extraBytes);
// Whether a system decoder takes the format.
bool SystemCanDecode(const BITMAPINFOHEADER& stored);
// The codec's name for a user: libavcodec's long name where it knows the
// FourCC, with the FourCC ("H.264 (H264)"), else the FourCC alone.
std::string CodecName(DWORD fourcc);

}  // namespace vfw
