// A temporary-file manager and BMP services of the test's own, and helpers
// to put bytes into ids and read them back.
#pragma once

#include <string>

#include "raster/rbbmp.h"
#include "suite/runtime/memfile.h"
#include "suite/runtime/tmpfile.h"
#include "tests/suite/runtime/tempenv.h"

namespace imagetest {

class BmpEnv : public tempenv::TempEnv {
 protected:
  void SetUp() override {
    tempenv::TempEnv::SetUp();
    ASSERT_TRUE(TmpInit());
    BmpOpen();
    ASSERT_EQ(BmpInitList(), 1);
  }
  void TearDown() override {
    BmpFreeList();
    BmpClose();
    tempenv::TempEnv::TearDown();
  }
  static TmpId IdOf(const std::string& bytes) {
    return TmpCreateFromBuffer(bytes.data(), static_cast<LONG>(bytes.size()));
  }
  static std::string BytesOf(TmpId id) {
    HMMIO h = TmpOpen(id, 0);
    if (!h) return std::string();
    LONG size = MmioGetSize(h);
    std::string s(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) TmpRead(h, s.data(), size);
    TmpClose(h);
    return s;
  }
};

// Owns a reader.
struct Reader {
  // Declared before the handle: the open writes them.
  int width = 0, height = 0, depth = 0;
  uint8_t table[1024] = {};
  BmpHandle* h = nullptr;
  Reader(TmpId id, int maxWidth, int maxHeight, int keep, int targetDepth)
      : h(BmpOpenReader(id, maxWidth, maxHeight, &width, &height, &depth, table, keep, targetDepth)) {}
  ~Reader() { BmpCloseReader(&h); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  int Level() const { return BmpReaderLevel(h, nullptr); }
};

}  // namespace imagetest
