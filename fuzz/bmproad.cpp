// The BMP road on any bytes: the reader opened at every type and two sizes
// then rectangles and rows read, the import into a stream and the rewrite
// with levels.  Hostile input gives null or 0, never a write past a buffer.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz/fuzzconfig.h"
#include "platform/kernel/globalmem.h"
#include "platform/registry/registry.h"
#include "raster/rbbitmap.h"
#include "raster/rbbmp.h"
#include "raster/rbstream.h"
#include "suite/runtime/config.h"
#include "suite/runtime/memfile.h"
#include "suite/runtime/tmpfile.h"

namespace {

// Setup is built on the first input and stays for the rest of the process, so later inputs share
// its temporary-file and bitmap state. Each input becomes one temporary file, which Reads opens
// repeatedly under different types and size limits. The same bytes then go through memory streams,
// once for the import and once for the rewrite.
struct Setup {
  FuzzConfigFolder folder{"bmproad", true};
  const std::string& dir = folder.dir;
  Setup() {
    if (!TmpInit()) std::abort();
    BmpOpen();
    BmpInitList();
  }
  ~Setup() {
    TmpExit();
  }
};

void Reads(TmpId id, int type, int maxWidth, int maxHeight) {
  int width = 0, height = 0, depth = 0, source = 0;
  uint8_t table[1024];
  BmpHandle* h = BmpOpenReaderByType(id, maxWidth, maxHeight, &width, &height, &depth, table, type, &source);
  if (!h) return;
  // The edges are inclusive pixel indexes: 90 by 60 gives 0, 59, 89, 0 for the whole and 30, 59,
  // 89, 30 for the part.
  RasterRect whole{0, height - 1, width - 1, 0}, part{width / 3, height - 1, width - 1, height / 2}, got{};
  if (static_cast<uint64_t>(width) * height <= (1u << 22)) {
    RasterFreeBitmap(BmpReadRectBitmap(h, &whole, &got));
    if (HGLOBAL dib = BmpReadRectDib24(h, &part, &got)) GlobalFree(dib);
  }
  BITMAPINFOHEADER info;
  BmpGetReaderInfo(h, &info);
  if (BmpSeekRow(h, height > 1 ? 1 : 0) && static_cast<uint64_t>(width) * 4 <= (1u << 20)) {
    // Room for two rows at four bytes a pixel plus 8 spare, so width 100 gives 808 bytes. Reading
    // starts at row 1 when there is one, hence two rows are asked for only from height 3 up.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * 4 * 2 + 8);
    BmpReadRows(h, rows.data(), height > 2 ? 2 : 1);
  }
  BmpCloseReader(&h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size < 14 || size > (1u << 20)) return 0;
  TmpId id = TmpCreateFromBuffer(data, static_cast<LONG>(size));
  if (!id) return 0;
  for (int type = 0; type <= 4; ++type) Reads(id, type, 65535, 65535);
  Reads(id, 1, 0, 0);
  Reads(id, 1, 33, 20);
  TmpId copy = BmpCopyFileToStream(id);
  BmpFreeId(copy);
  BmpFreeId(id);

  std::string bytes(reinterpret_cast<const char*>(data), size);
  HMMIO in = MmioOpenMemory(MMIO_READWRITE, bytes.data(), static_cast<LONG>(size), 0);
  HMMIO out = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 4096);
  RasterImportBmpStream(out, in);
  mmioClose(in, 0);
  mmioClose(out, 0);
  HMMIO rewrite = MmioOpenMemory(MMIO_READWRITE, nullptr, 0, 65536);
  mmioWrite(rewrite, bytes.data(), static_cast<LONG>(size));
  // The write leaves the position at the end, so rewind before the rewrite reads.
  mmioSeek(rewrite, 0, SEEK_SET);
  BmpAddLevelsToFile(rewrite);
  mmioClose(rewrite, 0);
  return 0;
}
