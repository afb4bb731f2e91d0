// Memory byte streams under random sequences of reads, writes and seeks, on
// a growing block (opened for writing) and on a fixed caller's block (opened
// for reading).  Every answer is checked against a model of the bytes: reads
// give what was written, a fixed block never changes size, a growing one
// grows in whole 8,192-byte steps and hands every byte over at the close.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel/globalmem.h"
#include "udxutils/udxstream.h"

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  uint32_t Word() { return Byte() | (uint32_t)Byte() << 8; }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  bool fixed = in.Byte() & 1;
  long blockSize = fixed ? (long)(in.Word() % 20000) + 1 : kByteStreamBlock;
  HGLOBAL given = nullptr;
  std::vector<uint8_t> model((size_t)blockSize, 0);
  std::vector<uint8_t> known((size_t)blockSize, fixed ? 1 : 0);
  if (fixed) {
    given = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)blockSize);
    if (!given) return 0;
  }
  ByteStream s;
  if (!ByteStreamOpen(given, BYTESTREAM_MEMORY, fixed ? 1 : 0, &s)) {
    if (given) GlobalFree(given);
    return 0;
  }
  long pos = 0;
  std::vector<uint8_t> buf;
  for (int op = 0; op < 200 && in.n; ++op) {
    uint8_t code = in.Byte();
    long count = (long)in.Word() % 12000;
    switch (code % 3) {
      case 0: {  // read
        buf.assign((size_t)count + 1, 0xEE);
        LONG got = s.read(s.file, buf.data(), (LONG)count);
        long expect = count < (long)model.size() - pos ? count : (long)model.size() - pos;
        Check(got == expect);
        for (long i = 0; i < got; ++i)
          if (known[(size_t)(pos + i)]) Check(buf[(size_t)i] == model[(size_t)(pos + i)]);
        Check(buf[(size_t)count] == 0xEE);
        pos += got;
        break;
      }
      case 1: {  // write
        buf.resize((size_t)count);
        for (long i = 0; i < count; ++i) buf[(size_t)i] = in.Byte() ^ (uint8_t)i;
        LONG put = s.write(s.file, buf.data(), (LONG)count);
        long room = (long)model.size() - pos;
        if (!fixed && count > room) {
          long steps = (count - room + kByteStreamBlock - 1) / kByteStreamBlock;
          model.resize(model.size() + (size_t)(steps * kByteStreamBlock), 0);
          known.resize(model.size(), 1);  // grown parts read as zero
          room = (long)model.size() - pos;
        }
        long expect = count < room ? count : room;
        Check(put == expect || (fixed && put <= 0 && expect == 0));
        if (put > 0) {
          std::memcpy(model.data() + pos, buf.data(), (size_t)put);
          std::memset(known.data() + pos, 1, (size_t)put);
          pos += put;
        }
        break;
      }
      default: {  // seek
        int origin = in.Byte() % 4;
        long offset = (long)(int16_t)in.Word();
        LONG got = s.seek(s.file, origin, (LONG)offset);
        long base = origin == 0 ? 0 : origin == 1 ? pos : (long)model.size();
        long target = base + offset;
        if (origin > 2 || target < 0 || target > (long)model.size()) {
          Check(got == -1);
        } else {
          Check(got == target);
          pos = target;
        }
        break;
      }
    }
  }
  Check(ByteStreamClose(&s) == nullptr);
  Check(s.memory != nullptr && GlobalSize(s.memory) == model.size());
  const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(s.memory));
  Check(p != nullptr);
  for (size_t i = 0; i < model.size(); ++i)
    if (known[i]) Check(p[i] == model[i]);
  GlobalUnlock(s.memory);
  GlobalFree(s.memory);
  return 0;
}
