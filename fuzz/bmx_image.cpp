// Feeds arbitrary bytes to the image converters of the interchange format:
// every source format ("BM", "RI", "PM") to every destination, with and
// without the source's file header, and through the writer's own paths.
#include <cstdint>
#include <vector>

#include "bmx/bmximage.h"
#include "bmx/bmxstream.h"
#include "udxutils/udxstream.h"

namespace {

struct Sink {
  std::vector<uint8_t> bytes;
  long pos = 0;
  static LONG Write(void* f, const void* b, LONG n) {
    Sink* s = static_cast<Sink*>(f);
    // Nothing valid grows far beyond its source: stop runaway output.
    if (s->pos + n > (1 << 24)) return -1;
    if ((size_t)(s->pos + n) > s->bytes.size()) s->bytes.resize((size_t)(s->pos + n));
    for (LONG i = 0; i < n; ++i) s->bytes[(size_t)s->pos + i] = static_cast<const uint8_t*>(b)[i];
    s->pos += n;
    return n;
  }
  static LONG Seek(void* f, int origin, LONG offset) {
    Sink* s = static_cast<Sink*>(f);
    long to = (origin == 0 ? 0 : origin == 1 ? s->pos : (long)s->bytes.size()) + offset;
    if (to < 0 || to > (long)s->bytes.size()) return -1;
    s->pos = to;
    return to;
  }
  static LONG Read(void*, void*, LONG) { return -1; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const int32_t formats[] = {BMX_IMG_BM, BMX_IMG_RI, BMX_IMG_PM};
  for (int32_t from : formats) {
    for (int32_t to : formats) {
      for (int32_t flags : {(int32_t)BMX_CONV_SRC_HEADER, 0, BMX_CONV_SRC_HEADER | BMX_CONV_PAD2 | BMX_CONV_NO_HEADER}) {
        HMMIO in = BmxMemoryMmioOpen(nullptr, data, (int32_t)size);
        HMMIO out = BmxMemoryMmioOpen(nullptr, nullptr, 0);
        if (in && out) {
          BmxImageSource s{from, in, (int32_t)size};
          BmxImageTarget t{to, out, 0};
          BmxConvertImage(&s, &t, flags);
        }
        BmxMemoryMmioClose(in);
        BmxMemoryMmioClose(out);
      }
    }
  }
  for (int32_t tag : {2, 4}) {
    HMMIO in = BmxMemoryMmioOpen(nullptr, data, (int32_t)size);
    if (!in) continue;
    Sink sink;
    ByteStream stream{};
    stream.mode = BYTESTREAM_STDIO;
    stream.file = &sink;
    stream.read = &Sink::Read;
    stream.seek = &Sink::Seek;
    stream.write = &Sink::Write;
    {
      BmxWriteStream w(&stream, tag);
      BmxImageWriter writer(&w, &stream, tag);
      writer.WriteFromMmio(in, (int32_t)size, nullptr);
    }
    BmxMemoryMmioClose(in);
  }
  return 0;
}
