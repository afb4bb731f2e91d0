// Pattern and procedure fills: the vector pattern's tiles, the bitmap
// pattern's rows, the PostScript fill's operands.
#include <cstring>

#include "psengine/pspattern.h"
#include "tests/psengine/objects/objfix.h"

namespace {

using PatternTest = ObjectTest;

// The bounds are 144 by 72 points, so a height of 25 % gives 18 points. The offset of 10 % is
// taken from the object's width and not from the tile's: 14.4 points.
TEST_F(PatternTest, VectorPatternTilesFollowTheirPercentages) {
  PrintJob* job = FileJob();
  // 50 % of an object 2 inches wide: trunc(50 x 508000 x 0.01) = 254000
  // units, 72 points.
  PsVectorPattern p{254000, 127000, 50, 25, 10, 0};
  PsRect bounds{0, 254000, 508000, 0};
  PsBeginVectorPattern(job, &p, &bounds);
  EXPECT_EQ(job->engine->patternDepth, 1);
  // The depth must return to 0, because a depth above 0 makes the path and text writers split
  // their output into procedures.
  PsEndPattern(job);
  EXPECT_EQ(job->engine->patternDepth, 0);
  PsEndPattern(job);  // never below 0
  EXPECT_EQ(job->engine->patternDepth, 0);
  std::string out = Output();
  EXPECT_NE(out.find("/pinfo { (VectPat) 72.00000 18.00000 14.40000 0.00000 [0.50000 0 0 0.50000 0 0] 1 } bd\r\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.rfind("@sax[{(VectPat) 306.00000 396.00000 450.00000 468.00000 [(no description)] _E\r\n", 0), 0u);
}

// With the last field set to 1 the offset moves from the first place to the second: 50 % of the 72
// point height is 36, and the first offset stays 0.
TEST_F(PatternTest, ColumnOffsetShiftsDown) {
  PrintJob* job = FileJob();
  PsVectorPattern p{100, 100, 100, 100, 50, 1};
  PsRect bounds{0, 254000, 254000, 0};
  PsWriteVectorPatternInfo(job, &p, &bounds);
  EXPECT_NE(Output().find("72.00000 72.00000 0.00000 36.00000 "), std::string::npos);
}

TEST_F(PatternTest, BitmapPatternRowsInArraysOfThirty) {
  PrintJob* job = FileJob();
  const int w = 10, h = 65, stride = 2;  // (10 + 7) / 8 = 2 bytes, already even
  // The block holds a 40 byte header, 8 bytes for two colour entries and 65 rows of 2 bytes, so
  // the rows start at byte 48.
  HmHandle dib = HmAlloc(0x42, 0, 40 + 8 + stride * h);
  auto* b = static_cast<uint8_t*>(HmLock(dib, 0));
  std::memset(b, 0, 48 + stride * h);
  uint32_t header = 40;
  std::memcpy(b, &header, 4);
  std::memcpy(b + 4, &w, 4);
  std::memcpy(b + 8, &h, 4);
  // The first byte of each row is its own number, so the expected <0000> and <0100> also prove
  // that rows are written in stored order.
  for (int r = 0; r < h; ++r) b[48 + stride * r] = static_cast<uint8_t>(r);
  HmUnlock(dib);
  FillRecord f = TypedFill(FILL_MONOBITMAP1);
  FillSetI32(&f, PS_BMP_HANDLE, static_cast<int32_t>(dib));
  FillSetI32(&f, PS_BMP_WIDTH, 254000);
  FillSetI32(&f, PS_BMP_HEIGHT, 254000);
  FillSetI16(&f, PS_BMP_TILEW, 100);
  FillSetI16(&f, PS_BMP_TILEH, 50);
  ColourRecord fore = Cmyk(0, 0, 0, 100), back = Cmyk(0, 0, 0, 0);
  ClrRecordStore(&fore, f.bytes + PS_BMP_FORE);
  ClrRecordStore(&back, f.bytes + PS_BMP_BACK);
  EXPECT_EQ(PsWriteBitmapPattern(job, &f), 0);
  HmFree(dib);
  std::string out = Output();
  size_t start = out.find("/varr [\r\n[");
  ASSERT_NE(start, std::string::npos) << out;
  // Skipping 9 characters leaves the text at the bracket that opens the first array, and the 3
  // added at the end keep the last closing bracket with its line break.
  std::string rows = out.substr(start + 9, out.find("]\r\n{") - start - 9 + 3);
  // Three arrays: 30, 30 and 5 rows.
  std::vector<int> arrays;
  int n = 0;
  for (const auto& line : Lines(rows)) {
    // The row is counted before the bracket is looked for, so a row that shares its line with the
    // closing bracket still belongs to that array.
    if (line.find('<') != std::string::npos) ++n;
    if (line.find(']') != std::string::npos) {
      arrays.push_back(n);
      n = 0;
    }
  }
  EXPECT_EQ(arrays, (std::vector<int>{30, 30, 5})) << rows;
  EXPECT_NE(out.find("[<0000>\r\n<0100>\r\n"), std::string::npos);
  EXPECT_NE(out.find("{10 -65 1 1 0 0 72 72 0 1 0 0 72 72 "), std::string::npos);
  EXPECT_NE(out.find("/pinfo { (BmpPat) 72.00000 36.00000 0.00000 0.00000 [1.00000 0 0 1.00000 0 0] 0 } bd\r\n"),
            std::string::npos)
      << out;
}

// The header claims 1000 rows of at least 125 bytes, but the buffer ends at byte 48, right after
// the colour entries. The size passed in is what has to stop the writer.
TEST_F(PatternTest, DamagedBitmapWritesNoRows) {
  PrintJob* job = FileJob();
  uint8_t dib[48] = {40};
  int32_t w = 1000, h = 1000;
  std::memcpy(dib + 4, &w, 4);
  std::memcpy(dib + 8, &h, 4);
  EXPECT_EQ(PsWritePatternBits(job, dib, sizeof dib), 0);
  EXPECT_EQ(Output(), "");
}

TEST_F(PatternTest, PostScriptFillEndsWithItsOperands) {
  testsupport::WriteFileBytes(custom_ + "halvops.lib",
                              "%@F\n/Rainbow { % Rainbow,2,A=1,B=2\n  pop pop 1 0 0 setrgbcolor clippath fill\n} bind def\n");
  // The order matters: the library file is written first, then the library is reset, and only then
  // is the procedure looked up, under its section letter and name.
  PsProcLibResetForTests();
  PrintJob* job = FileJob();
  WORD atom = PsProcLibFindAtom("F/Rainbow");
  ASSERT_NE(atom, 0);
  FillRecord f = TypedFill(FILL_POSTSCRIPT);
  FillSetI16(&f, PS_PSFILL_ATOM, atom);
  FillSetI16(&f, PS_PSFILL_COUNT, 2);
  FillSetI16(&f, PS_PSFILL_VALUES, 10);
  // The operands are 16-bit values stored side by side, so the second lies two bytes on. They are
  // written before the count, as "10 20 2".
  FillSetI16(&f, PS_PSFILL_VALUES + 2, 20);
  EXPECT_EQ(PsWritePostScriptFill(job, &f), 1);
  FillSetI16(&f, PS_PSFILL_ATOM, 0);
  EXPECT_EQ(PsWritePostScriptFill(job, &f), 0);  // no procedure: nothing
  std::string out = Output();
  EXPECT_EQ(out.rfind("/Rainbow", 0), 0u) << out;
  EXPECT_NE(out.find("} bind def\r\n 0 O 0 @g 0.00 0.00 0.00 1.00 k\r\n10 20 2 1 /Rainbow @P\r\n"), std::string::npos)
      << out;
}

}  // namespace
