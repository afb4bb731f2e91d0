// Walks a RIFF tree held in memory with mmioDescend, mmioRead and
// mmioAscend, the way the movie and bitmap readers do.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/mmio/mmio.h"

namespace {

// Visits the children of a group chunk (or of the whole file when parent is
// null).  Every descend reads at least a header, so the walk ends; the depth
// is bounded here because the walk recurses.
void Walk(HMMIO h, const MMCKINFO* parent, int depth) {
  for (int i = 0; i < 10000; ++i) {
    MMCKINFO ck{};
    if (mmioDescend(h, &ck, parent, 0) != 0) return;
    if ((ck.ckid == FOURCC_RIFF || ck.ckid == FOURCC_LIST) && depth < 32) {
      Walk(h, &ck, depth + 1);
    } else {
      char buf[64];
      LONG want = ck.cksize < sizeof buf ? (LONG)ck.cksize : (LONG)sizeof buf;
      mmioRead(h, buf, want);
    }
    if (mmioAscend(h, &ck, 0) != 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<char> copy(data, data + size);
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = copy.data();
  info.cchBuffer = (LONG)size;
  HMMIO h = mmioOpenA(nullptr, &info, MMIO_READ);
  if (h == nullptr) return 0;
  Walk(h, nullptr, 0);
  // The searching forms over the same bytes.
  mmioSeek(h, 0, SEEK_SET);
  MMCKINFO riff{}, ck{};
  if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) == 0) {
    ck.ckid = mmioFOURCC('d', 'a', 't', 'a');
    mmioDescend(h, &ck, &riff, MMIO_FINDCHUNK);
    mmioSeek(h, (LONG)riff.dwDataOffset + 4, SEEK_SET);
    ck.fccType = 0;
    mmioDescend(h, &ck, &riff, MMIO_FINDLIST);
  }
  mmioClose(h, 0);
  return 0;
}
