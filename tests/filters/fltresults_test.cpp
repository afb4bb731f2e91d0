// Bitmap results, the import sequence's sizes and rasterising, and the
// export sequence, through the probe plug-in.
#include <gtest/gtest.h>

#include "udxutils/udxbase.h"

#include <cstring>
#include <string>
#include <vector>

#include "filters/fltmanager.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "tests/filters/fltfixture.h"

using namespace flttest;

namespace {

// Builds a list with a single entry whose key is A, so the section text passed in has to be named
// A as well.
std::string One(const std::string& section) { return "[Filters]\nFilter1=A,probe.flt\n" + section; }

class FltResultsTest : public FltTest {};

// Each expected size is 68 bytes plus the rows, each row rounded up to 4 bytes. For 9x2 at 1 bit,
// 9 bits take 2 bytes, padded to 4, so 2 rows give 8 + 68 = 76. The 16-bit case expects the same
// 80 as the 24-bit one: 3 pixels of 3 bytes make 9, padded to 12. A data file with 2 palette
// entries adds 24 to the first case. A depth of 7 or a width of 0 gives 0.
TEST_F(FltResultsTest, ResultSizes) {
  struct {
    int32_t w, h, bits;
    uint32_t flags;
    int32_t palette;
    uint64_t size;
  } cases[] = {
      {9, 2, 1, 0, 0, 76},      {9, 2, 1, FLT_REQ_DATA_FILE, 2, 100}, {3, 1, 16, 0, 0, 80}, {3, 1, 24, 0, 0, 80},
      {3, 1, 7, 0, 0, 0},       {0, 5, 8, 0, 0, 0},                  {5, 1, 4, 0, 0, 72},
  };
  for (auto& c : cases) {
    FltRequest r = NewRequest();
    r.width = c.w;
    r.height = c.h;
    r.bitsPerPixel = c.bits;
    r.flags = c.flags;
    r.paletteCount = c.palette;
    EXPECT_EQ(FltResultSize(&r), c.size) << c.w << "x" << c.h << "x" << c.bits;
  }
  // Sizes are counted in 64 bits: a huge picture is not wrapped to a small one.
  FltRequest r = NewRequest();
  r.width = 70000;
  r.height = 70000;
  r.bitsPerPixel = 32;
  // The 4ull comes first so that the whole product is worked out in 64 bits; 70000 * 70000 alone
  // would overflow an int.
  EXPECT_EQ(FltResultSize(&r), 4ull * 70000 * 70000 + 68);
}

// The probe as a bitmap filter: describes the picture and writes the rows
// the test gives.
struct Rows {
  // The tests fill this struct by position, so the order of the fields matters. A new field
  // belongs at the end, with a default.
  int32_t width, height, bits;
  std::vector<uint8_t> data;
  int32_t distance, count, first, progress;
  int32_t rowWidth;
  int32_t page = 1, pages = 1;
  int32_t x = 0;
  int32_t rowBits = 0;  // 0: the picture's depth
};
Rows gRows;
std::vector<int32_t> gProgress;

// Makes two calls to the row writer. The first passes a request in place of pixels, with a row
// count of 0, to describe the picture; the second passes the rows themselves. A refusal of either
// call is returned as 0, which is how the refusal tests see the import fail. Operations other than
// import just report success.
int32_t WriteRows(int32_t op, FltRequest* r) {
  if (op != FLT_OP_IMPORT) return 1;
  FltRequest d = *r;
  d.width = gRows.width;
  d.height = gRows.height;
  d.bitsPerPixel = gRows.bits;
  d.page = gRows.page;
  d.pageCount = gRows.pages;
  FltRequestState* s = (FltRequestState*)r->state;
  if (!r->write.rows(&d, 0, d.width, 0, d.bitsPerPixel, 0, 0, 0, s)) return 0;
  return r->write.rows(gRows.data.data(), gRows.distance, gRows.rowWidth, gRows.count,
                       gRows.rowBits ? gRows.rowBits : gRows.bits, gRows.first,
                       gRows.progress, gRows.x, s);
}

// Returning 1 lets the import go on; Cancel below returns 0 to stop it.
int32_t Record(int32_t value, uint32_t) {
  gProgress.push_back(value);
  return 1;
}

// Copies its sizes from gRows, so gRows must be filled before this is called.
FltRequest MemoryImport() {
  FltRequest r = NewRequest();
  r.formatId = 0x301;
  r.width = gRows.width;
  r.height = gRows.height;
  r.bitsPerPixel = gRows.bits;
  r.progress = Record;
  return r;
}

// The pixel rows start 68 bytes into the result block, the same 68 that ResultSizes counts.
const uint8_t* Rows0(const FltRequest& r) { return (const uint8_t*)r.bits + 68; }

// A 3-pixel row at 24 bits has 9 bytes of pixels in a 12-byte target row. With a source distance
// of 12 the padding bytes are copied along (10, 11, 12), while with 9 the target's last 3 bytes
// stay zero. A negative row width fills upwards: starting at row 1, the first source row lands in
// row 1 and the second in row 0.
TEST_F(FltResultsTest, MemoryRowsPaddedUnpaddedAndBottomUp) {
  WriteList(One(ProbeSection("A", 0x301, FLT_IMPORT | FLT_KIND_BITMAP)));
  ASSERT_EQ(Start(0x402), 1);
  Probe().hook = WriteRows;
  struct {
    const char* what;
    int32_t distance, rowWidth, first;
    std::vector<uint8_t> expected;  // two 12-byte target rows
  } cases[] = {
      {"padded top-down", 12, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"unpadded", 9, 3, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0}},
      {"bottom-up", 12, -3, 1, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (auto& c : cases) {
    gRows = Rows{3, 2, 24, {}, c.distance, 2, c.first, 50, c.rowWidth};
    for (int i = 0; i < 24; ++i) gRows.data.push_back((uint8_t)(i + 1));
    FltRequest r = MemoryImport();
    ASSERT_EQ(FltImport(&r), 1) << c.what;
    EXPECT_EQ(0, std::memcmp(Rows0(r), c.expected.data(), 24)) << c.what;
    FltEndImport(&r);
    // The result block and the error text outlive FltEndImport, and the test releases both with
    // std::free.
    std::free(r.bits);
    std::free(r.errorText);
  }
}

// Each case breaks one limit of a 3x2 target at 24 bits. For example, first row 1 with 2 rows
// would end at row 3 of 2, and going bottom-up from row 0 with 2 rows would need row -1.
TEST_F(FltResultsTest, RowsOutsideTheTargetAreRefused) {
  WriteList(One(ProbeSection("A", 0x301, FLT_IMPORT | FLT_KIND_BITMAP)));
  ASSERT_EQ(Start(0x402), 1);
  Probe().hook = WriteRows;
  struct {
    const char* what;
    Rows rows;
    int32_t requestWidth, requestHeight;
  } cases[] = {
      {"rows past the height", {3, 2, 24, {}, 12, 2, 1, 0, 3}, 3, 2},
      {"count too large", {3, 2, 24, {}, 12, 1000000, 0, 0, 3}, 3, 2},
      {"negative first row", {3, 2, 24, {}, 12, 1, -1, 0, 3}, 3, 2},
      {"bottom-up past the top", {3, 2, 24, {}, 12, 2, 0, 0, -3}, 3, 2},
      {"width beyond the target", {3, 2, 24, {}, 40, 1, 0, 0, 9}, 3, 2},
      {"picture larger than the result", {300, 200, 24, {}, 900, 1, 0, 0, 3}, 3, 2},
      {"another depth", {3, 2, 24, {}, 12, 1, 0, 0, 3}, 3, 2},
  };
  int n = 0;
  for (auto& c : cases) {
    gRows = c.rows;
    // The buffer holds 4096 bytes, yet the large count claims 1000000 rows of 12 bytes, so the
    // refusal has to come before the rows are read.
    gRows.data.assign(4096, 0xAB);
    FltRequest r = MemoryImport();
    // Replaces the size taken from gRows. This matters for the 300x200 picture, which must meet a
    // 3x2 request.
    r.width = c.requestWidth;
    r.height = c.requestHeight;
    // Tied to the seventh entry of the table, so adding or moving cases means changing this
    // number. The next pass copies gRows afresh, so the change does not carry over.
    if (++n == 7) gRows.rowBits = 8, gRows.distance = 4;  // rows of 8 bits into a 24-bit target
    EXPECT_EQ(FltImport(&r), 0) << c.what;
    EXPECT_EQ(r.error, FLT_ERR_ACCESS) << c.what;
    FltEndImport(&r);
    std::free(r.bits);
    std::free(r.errorText);
  }
}

TEST_F(FltResultsTest, ImageRowsAndPageProgress) {
  WriteList(One(ProbeSection("A", 0x301, FLT_IMPORT | FLT_KIND_BITMAP)));
  ASSERT_EQ(Start(0x402), 1);
  Probe().hook = WriteRows;
  gRows = Rows{3, 2, 24, {}, 12, 2, 0, 50, 3};
  gRows.page = 2;
  gRows.pages = 4;
  for (int i = 0; i < 24; ++i) gRows.data.push_back((uint8_t)(i * 10));
  gProgress.clear();
  FltRequest r = MemoryImport();
  r.flags = FLT_REQ_ROWS_TO_IMAGE;
  ASSERT_EQ(FltImport(&r), 1);
  ASSERT_EQ(gProgress.size(), 1u);
  // Progress is spread over the pages: page 2 of 4 at 50 percent is (1 * 100 + 50) / 4 = 37.5, cut
  // to 37.
  EXPECT_EQ(gProgress[0], 37);
  ASSERT_NE(r.image, nullptr);
  RasterImage* image = ImgGetImage((ImageObject*)r.image);
  ASSERT_NE(image, nullptr);
  // Row 0 of the filter is the image's top row.
  RasterBitmap* row = RasterImageCreateRowBuffer(image, 3, 1);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(RasterImageReadRect(row, 0, 0, 3, 1, image, 0, 1), 1);
  // Compares only the 9 pixel bytes and leaves out the row's padding.
  EXPECT_EQ(0, std::memcmp(row->bits, gRows.data.data(), 9));
  RasterFreeBitmap(row);
  ImgRelease((ImageObject*)r.image);
  // The image has just been released here, so the pointer is cleared before FltEndImport sees the
  // request.
  r.image = nullptr;
  FltEndImport(&r);
}

TEST_F(FltResultsTest, RasterisingTakesTheLetterPageWhenTheRectangleIsFlat) {
  WriteList(One(ProbeSection("A", 0x50E, FLT_IMPORT | FLT_KIND_VECTOR)));
  ASSERT_EQ(Start(0x404), 1);
  FltRequest r = NewRequest();
  r.formatId = 0x50E;
  r.flags = FLT_REQ_RASTERISE;
  r.width = 10;
  r.height = 10;
  r.bitsPerPixel = 24;
  // The return value is left unchecked, since this part only looks at the parameters handed to the
  // rasteriser.
  FltImport(&r);
  const UdxRasterParams* p = FltRasterParams();
  // The expected page is centred on the origin, 2032000 wide and 2794000 high, with top greater
  // than bottom.
  EXPECT_EQ(p->left, -1016000);
  EXPECT_EQ(p->top, 1397000);
  EXPECT_EQ(p->right, 1016000);
  EXPECT_EQ(p->bottom, -1397000);
  EXPECT_EQ(p->kind, 4);  // 24 bits
  FltEndImport(&r);
  std::free(r.errorText);
  // With 0x40 nothing is rasterised: the filter runs.
  FltRequest q = NewRequest();
  q.formatId = 0x50E;
  q.flags = FLT_REQ_RASTERISE | FLT_REQ_NO_RASTERISE;
  q.width = 2;
  q.height = 2;
  q.bitsPerPixel = 24;
  q.rect[2] = 1;
  q.rect[3] = 1;
  Probe().calls[FLT_OP_IMPORT] = 0;
  EXPECT_EQ(FltImport(&q), 1);
  EXPECT_EQ(Probe().calls[FLT_OP_IMPORT], 1);
  FltEndImport(&q);
  std::free(q.bits);
}

// --- Exports ---------------------------------------------------------------------------

int32_t WriteBytes(int32_t op, FltRequest* r) {
  if (op != FLT_OP_EXPORT) return 1;
  return r->write.bytes("abc", r, 3, 10, (FltRequestState*)r->state);
}
int32_t Cancel(int32_t, uint32_t) { return 0; }

TEST_F(FltResultsTest, ExportWritesCancelsAndRefuses) {
  std::string list = "[Filters]\nFilter1=A,probe.flt\nFilter2=E,probe.flt\n" +
                     ProbeSection("A", 0x301, FLT_EXPORT | FLT_KIND_BITMAP, 0, "*.PRB") +
                     ProbeSection("E", 0x509, FLT_EXPORT | FLT_KIND_VECTOR, 5, "*.EPS");
  WriteList(list);
  // 0x406 combines the bits of 0x402 and 0x404, which the bitmap and vector tests use, because
  // this list holds one filter of each kind.
  ASSERT_EQ(Start(0x406), 1);
  Probe().hook = WriteBytes;
  std::string out = InConfig("out.prb");
  {
    FltRequest r = NewRequest();
    r.fileName = out.c_str();
    ASSERT_EQ(FltExport(&r), 1);
    // The id was found from the file name: out.prb matches *.PRB although the case differs.
    EXPECT_EQ(r.formatId, 0x301);
    EXPECT_EQ(FltEndExport(&r), 1);
    EXPECT_EQ(testsupport::ReadFileBytes(out), "abc");
  }
  {
    FltRequest r = NewRequest();
    r.fileName = out.c_str();
    r.progress = Cancel;
    EXPECT_EQ(FltExport(&r), 0);
    EXPECT_EQ(r.error, FLT_ERR_CANCELLED);
    FltEndExport(&r);
    std::free(r.errorText);
  }
  {
    // 0x509 with the device flag takes the plain form.
    FltRequest r = NewRequest();
    r.fileName = out.c_str();
    // The id is given outright because the name ends in .prb, which belongs to entry A.
    r.formatId = 0x509;
    r.flags = FLT_REQ_DEVICE_EXPORT;
    Probe().calls[FLT_OP_EXPORT] = 0;
    EXPECT_EQ(FltExport(&r), 1);
    EXPECT_EQ(Probe().calls[FLT_OP_EXPORT], 1);
    FltEndExport(&r);
  }
  struct {
    const char* what;
    int32_t id;
    const char* name;
    int32_t error;
  } refusals[] = {{"id not in the table", 0x399, "x.prb", FLT_ERR_UNAVAILABLE},
                  {"unlisted extension", 0, "x.qqq", FLT_ERR_NO_FORMAT},
                  {"no name", 0, nullptr, FLT_ERR_NO_FORMAT},
                  {"target cannot be created", 0x301, "/nonexistent-folder/x.prb", FLT_ERR_OPEN}};
  for (auto& c : refusals) {
    FltRequest r = NewRequest();
    r.formatId = c.id;
    r.fileName = c.name;
    Probe().calls[FLT_OP_EXPORT] = 0;
    EXPECT_EQ(FltExport(&r), 0) << c.what;
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(Probe().calls[FLT_OP_EXPORT], 0) << c.what;  // the filter is never called
    FltEndExport(&r);
    std::free(r.errorText);
  }
}

// The data file exists and only the mask is missing, so the test also checks that a half-prepared
// export leaves no source, data or bits in the request.
TEST_F(FltResultsTest, MissingMaskFileStopsTheExport) {
  WriteList(One(ProbeSection("A", 0x301, FLT_EXPORT | FLT_KIND_BITMAP)));
  ASSERT_EQ(Start(0x402), 1);
  std::string out = InConfig("m.prb"), data = InConfig("data.bin");
  testsupport::WriteFileBytes(data, std::string(100, 'd'));
  FltRequest r = NewRequest();
  r.fileName = out.c_str();
  r.flags = FLT_REQ_DATA_FILE | FLT_REQ_MASK_FILE;
  r.dataFileName = (char*)data.c_str();
  r.maskFileName = "/nonexistent-folder/mask";
  EXPECT_EQ(FltExport(&r), 0);
  EXPECT_EQ(r.error, FLT_ERR_FILE);
  EXPECT_EQ(r.source, nullptr);
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(r.bits, nullptr);
  EXPECT_EQ(Probe().calls[FLT_OP_EXPORT], 0);
  // The name points into the std::string data, which frees its own buffer, so the request must not
  // hold it when FltEndExport runs.
  r.dataFileName = nullptr;
  FltEndExport(&r);
  std::free(r.errorText);
}

struct Sink {
  // Has to stay the first member: the write callback gets a pointer to base and casts it back to
  // Sink.
  FltFileObject base = {};
  std::string bytes;
  bool fail = false;
};

TEST_F(FltResultsTest, CallerFileObjectWritesAreChecked) {
  WriteList(One(ProbeSection("A", 0x301, FLT_EXPORT | FLT_KIND_BITMAP)));
  ASSERT_EQ(Start(0x402), 1);
  Probe().hook = WriteBytes;
  for (bool fail : {false, true}) {
    Sink sink;
    sink.fail = fail;
    // The lambda must capture nothing to convert to a plain function pointer, so it reaches the
    // sink through self.
    sink.base.write = [](FltFileObject* self, const void* data, uint32_t n) -> int32_t {
      Sink* s = (Sink*)self;
      if (s->fail) return 0;
      s->bytes.append((const char*)data, n);
      return 1;
    };
    FltRequest r = NewRequest();
    r.formatId = 0x301;
    r.flags = FLT_REQ_OPEN_FILE;
    // With FLT_REQ_OPEN_FILE the view field carries the caller's file object, and no file name is
    // needed.
    r.view = &sink;
    EXPECT_EQ(FltExport(&r), fail ? 0 : 1);
    // A failing write appends nothing, so the sink stays empty and the 0 travels back through
    // WriteBytes to FltExport.
    EXPECT_EQ(sink.bytes, fail ? "" : "abc");
    EXPECT_EQ(r.seek(0, 0, &r), 0);  // the object has no seek
    FltEndExport(&r);
    std::free(r.errorText);
  }
}

}  // namespace
