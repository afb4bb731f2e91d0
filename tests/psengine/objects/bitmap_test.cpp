// Bitmap images: modes by plate, the white box, the row writers and the
// rows of an image inside a pattern.
#include "psengine/psbitmap.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "tests/psengine/objects/objfix.h"

namespace {

// Checks image output by giving small images known pixels, drawing them through a job and
// searching the emitted text for exact operands and rows. Image fills an object through its bitmap
// and keeps it in images_, so the same image can be drawn by several jobs within a test. A test
// that needs another job first unlocks the document lists, destroys the current job and clears
// job_, then calls FileJob again. Where rows are matched as hexadecimal, Level 2 output has to be
// off.
class BitmapTest : public ObjectTest {
 protected:
  // The images go before the base fixture is torn down; no test releases one itself, so each is
  // released once.
  void TearDown() override {
    for (ImageObject* o : images_) ImgRelease(o);
    ObjectTest::TearDown();
  }
  // An image of the type whose pixel bytes at (x, y from the top) are
  // given by the function.
  template <class F>
  ImageObject* Image(int type, int w, int h, F pixel) {
    ImageObject* o = ImgCreate(type, nullptr, w, h, 0, 0);
    EXPECT_NE(o, nullptr);
    RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(o));
    // The callback's y counts from the top while the bitmap's row 0 is the bottom one, hence h - 1
    // - y. In an image two rows high, y = 0 fills row 1.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixel(RasterPixelAddress(b, x, h - 1 - y), x, y);
    RasterFreeBitmap(b);
    images_.push_back(o);
    return o;
  }
  std::vector<ImageObject*> images_;
  // Left, top, right, bottom with y upwards: a square of 254000 units from the origin. Images are
  // drawn with a height of -254000 because their rows run downwards.
  PsRect bounds_{0, 254000, 254000, 0};
};

TEST_F(BitmapTest, HexRowsAreLowerCaseInLinesOf120Digits) {
  PrintJob* job = FileJob();
  std::vector<uint8_t> bytes(100);
  // Starting at 0xA0 puts a letter into each of the first line's 60 bytes (0xA0 to 0xDB), so wrong
  // case would show. 100 bytes make 200 digits: 120 on the first line, 80 on the second. From i =
  // 96 the cast wraps to 0x00.
  for (int i = 0; i < 100; ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  PsEmitHex(job, bytes.data(), 100);
  auto lines = Lines(Output());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 120u);
  EXPECT_EQ(lines[1].size(), 80u);
  EXPECT_EQ(lines[0].substr(0, 6), "a0a1a2");
  EXPECT_EQ(lines[0].find_first_of("ABCDEF"), std::string::npos);
}

TEST_F(BitmapTest, Ascii85CarriesBytesAcrossRowsAndEndsTheStream) {
  PrintJob* job = FileJob();
  const uint8_t a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  // Three bytes do not fill a group of four, so nothing may appear before the bar. The second call
  // completes 01 02 03 04 as five digits, then writes the left-over 05 06 as three digits and the
  // end mark.
  PsEmitAscii85(job, a, 3, TRUE, FALSE);
  PsEmit(job, "|");
  PsEmitAscii85(job, b, 3, FALSE, TRUE);
  EXPECT_EQ(Output(), "|!<N?+\"U4~>");
}

TEST_F(BitmapTest, Ascii85HasNoZeroAbbreviationAndBreaksLongLines) {
  PrintJob* job = FileJob();
  std::vector<uint8_t> zeros(200, 0);
  PsEmitAscii85(job, zeros.data(), 200, TRUE, TRUE);
  std::string out = Output();
  EXPECT_EQ(out.find('z'), std::string::npos);
  auto lines = Lines(out);
  // 200 zero bytes are 50 groups of five digits, 250 in all: two full lines of 120 and a rest of
  // 10, which the end mark follows directly.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(120, '!'));
  EXPECT_EQ(lines[1], std::string(120, '!'));
  EXPECT_EQ(lines[2], std::string(10, '!') + "~>");
}

TEST_F(BitmapTest, GreyImageIsAWhiteBoxOnTheCyanPlateAndGreyOnTheBlackPlate) {
  ImageObject* grey = Image(RASTER_GREY, 2, 2, [](uint8_t* p, int x, int y) { p[0] = uint8_t(16 * x + y); });
  {
    PrintJob* job = FileJob();
    Separate(job);
    job->engine->plateColour = Cmyk(100, 0, 0, 0);
    // The result 0 goes with an image whose pixel rows were not written: here a box without ink
    // takes their place. The black plate below gets the rows and returns 1.
    EXPECT_EQ(PsDrawBitmap(job, grey, 254000, -254000, &bounds_, nullptr, nullptr, nullptr), 0);
    std::string out = Output();
    EXPECT_NE(out.find("0.00 0.00 0.00 0.00 k\r\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("@BMP"), std::string::npos) << out;
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
  {
    PrintJob* job = FileJob();
    Separate(job);
    job->engine->plateColour = Cmyk(0, 0, 0, 100);
    EXPECT_EQ(PsDrawBitmap(job, grey, 254000, -254000, &bounds_, nullptr, nullptr, nullptr), 1);
    std::string out = Output();
    EXPECT_NE(out.find("2 2 8 1 0 0 254000 -254000 0 0 0 0 254000 254000 "), std::string::npos) << out;
    // Rows from the top: the top row's pixels are 0x00 and 0x10.
    EXPECT_NE(out.find("@BMP\r\n0010\r\n0111\r\n"), std::string::npos) << out;
  }
}

TEST_F(BitmapTest, RgbWithoutColourManagementHasThreeComponentsRedFirst) {
  // The bitmap stores blue first, the printed row starts with red. Pure red makes the swap
  // visible: bytes 00 00 ff must come out as ff0000.
  ImageObject* rgb = Image(RASTER_RGB, 1, 1, [](uint8_t* p, int, int) {
    p[0] = 0;    // blue
    p[1] = 0;    // green
    p[2] = 255;  // red
  });
  PrintJob* job = FileJob();
  job->outputOptions |= PJ_OUT_NOCMS;
  job->outputOptions &= ~PJ_OUT_LEVEL2;
  EXPECT_EQ(PsImageMode(job, RASTER_RGB), PS_IMAGE_RGB);
  EXPECT_EQ(PsDrawBitmap(job, rgb, 254000, -254000, &bounds_, nullptr, nullptr, nullptr), 1);
  std::string out = Output();
  EXPECT_NE(out.find("1 1 8 3 "), std::string::npos) << out;
  EXPECT_NE(out.find("@BMP\r\nff0000\r\n"), std::string::npos) << out;
}

TEST_F(BitmapTest, ModesByRouteAndPlate) {
  PrintJob* job = FileJob();
  job->outputOptions &= ~PJ_OUT_NOCMS;
  EXPECT_EQ(PsImageMode(job, RASTER_CMYK), PS_IMAGE_CMYK);
  EXPECT_EQ(PsImageMode(job, RASTER_GREY), PS_IMAGE_GREY);
  EXPECT_EQ(PsImageMode(job, RASTER_RGB), PS_IMAGE_CMYK);
  job->layoutOptions |= PJ_LAY_BITMAPMODE;
  EXPECT_EQ(PsImageMode(job, RASTER_RGB), PS_IMAGE_GREY_FROM);
  EXPECT_EQ(PsImageMode(job, RASTER_GREY), PS_IMAGE_GREY);
  // The grey switch is cleared again because all the cases share one job; left on, it would still
  // be set for the plate cases below.
  job->layoutOptions &= ~PJ_LAY_BITMAPMODE;
  Separate(job);
  job->engine->plateColour = Cmyk(0, 100, 0, 0);
  EXPECT_EQ(PsImageMode(job, RASTER_RGB), PS_IMAGE_PLATE);
  job->jobOptions |= PJ_JOB_SEPCOLOUR;
  EXPECT_EQ(PsImageMode(job, RASTER_CMYK), PS_IMAGE_CMYK);
  // In colour separations only the plate's own channel stays.
  uint8_t row[4] = {10, 20, 30, 40}, work[32], out[16];
  ASSERT_EQ(PsConvertImageRow(job, PS_IMAGE_CMYK, RASTER_CMYK, row, 1, work, out), 1);
  EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{0, 20, 0, 0}));
  ASSERT_EQ(PsConvertImageRow(job, PS_IMAGE_PLATE, RASTER_CMYK, row, 1, work, out), 1);
  // A plate row has one byte a pixel and is inverted: magenta 20 becomes 235, so full ink is 0 and
  // no ink 255.
  EXPECT_EQ(out[0], 255 - 20);
}

TEST_F(BitmapTest, InsidePatternsRowsAreArraysOfThirty) {
  // The counts fit a break after rows 0, 30, 60 and 90, but none after the last row. So 100 rows
  // give 4 breaks, 61 give 2 because row 60 is the last, and 31 give 1. The first array therefore
  // holds row 00 alone, as the search for <01 after the break checks.
  struct Case {
    int rows;
    int breaks;
  } cases[] = {{100, 4}, {61, 2}, {31, 1}};
  for (const auto& c : cases) {
    ImageObject* grey = Image(RASTER_GREY, 1, c.rows, [](uint8_t* p, int, int y) { p[0] = uint8_t(y); });
    PrintJob* job = FileJob();
    job->engine->patternDepth = 1;
    job->outputOptions &= ~PJ_OUT_LEVEL2;
    EXPECT_EQ(PsDrawBitmap(job, grey, 254000, -254000, &bounds_, nullptr, nullptr, nullptr), 1);
    std::string out = Output();
    EXPECT_EQ(Count(out, ">]\r\n["), c.breaks) << c.rows;
    EXPECT_NE(out.find("<00\r\n>]\r\n[<01\r\n>"), std::string::npos);
    EXPECT_NE(out.find("/@daq load @BMP\r\n @rs\r\n} ] @eax\r\n"), std::string::npos);
    PsUnlockDocumentLists(job_);
    PrintJobDestroy(job_);
    job_ = nullptr;
  }
}

TEST_F(BitmapTest, MonoBitmapPaintsItsBackgroundThenTheBits) {
  ImageObject* mono = Image(RASTER_MONO, 9, 2, [](uint8_t* p, int x, int y) {
    uint8_t bit = uint8_t(0x80 >> (x & 7));
    // A chequerboard: the bit is set where x + y is odd, and cleared explicitly elsewhere. The top
    // row is 01010101 0, written as 55 00; the next is 10101010 1, written as aa 80.
    if ((x + y) % 2)
      p[0] = uint8_t(p[0] | bit);
    else
      p[0] = uint8_t(p[0] & ~bit);
  });
  PrintJob* job = FileJob();
  FillRecord background = UniformFill(Cmyk(0, 0, 100, 0));
  OutlineRecord ink = SolidOutline(0, Cmyk(100, 0, 0, 0));
  EXPECT_EQ(PsDrawMonoBitmap(job, mono, 254000, -254000, &bounds_, nullptr, &background, &ink), 1);
  std::string out = Output();
  size_t box = out.find("0.00 0.00 1.00 0.00 k\r\n");
  size_t fg = out.find(" 0 J 0 j [] 0 d 0 R 0 @G\r\n1.00 0.00 0.00 0.00 sf \r\n");
  size_t op = out.find("9 2 1 1 0 0 254000 -254000 0 1 0 0 254000 254000 ");
  ASSERT_NE(box, std::string::npos) << out;
  ASSERT_NE(fg, std::string::npos) << out;
  ASSERT_NE(op, std::string::npos) << out;
  // Later marks cover earlier ones in PostScript, so the yellow box has to come first, and the
  // cyan ink must be set before the image operator paints the 1 bits.
  EXPECT_LT(box, fg);
  EXPECT_LT(fg, op);
  // Two bytes a row; the top row starts with a clear bit.
  EXPECT_NE(out.find("@BMP\r\n5500\r\naa80\r\n"), std::string::npos) << out;
}

TEST_F(BitmapTest, ScreenOfKindZeroForAFill) {
  PrintJob* job = FileJob();
  // With kind 0 the record's 45 and 60 do not reach the output. The letter passed in becomes the
  // operator's own letter.
  PsScreen s{0, 45, 60, 0};
  PsEmitScreen(job, &s, 'g');
  PsEmitScreen(job, &s, 'G');
  EXPECT_EQ(Output(), "0 @g\r\n0 @G\r\n");
}

}  // namespace

namespace {

class ImageLinkTest : public BitmapTest {};

TEST_F(ImageLinkTest, ANamedImageIsWrittenAsItsLinkComments) {
  ImageObject* rgb = Image(RASTER_RGB, 4, 2, [](uint8_t* p, int, int) { p[0] = p[1] = p[2] = 9; });
  // The name holds a carriage return and a line feed. Written raw they would end the %% comment
  // early and leave "1.tif" behind as program text, so each becomes a blank, which makes two in
  // the result. The length passed excludes the terminating null.
  const char name[] = "C:\\art\\photo\r\n1.tif";
  ASSERT_TRUE(ImgSetName(rgb, name, static_cast<int>(sizeof name - 1)));
  PrintJob* job = FileJob();
  // Without the switch the pixels are written.
  EXPECT_EQ(PsDrawBitmap(job, rgb, 254000, -127000, &bounds_, nullptr, nullptr, nullptr), 1);
  EXPECT_NE(Output().find("@BMP"), std::string::npos);
  PsUnlockDocumentLists(job_);
  PrintJobDestroy(job_);
  job_ = nullptr;
  job = FileJob();
  job->outputOptions |= PJ_OUT_IMAGELINKS;
  // This box is exactly as large as the drawn image, 254000 by 127000, so the crop values below
  // cover all 4 by 2 pixels. The fixture's bounds_ is twice as high.
  PsRect bounds{0, 127000, 254000, 0};
  EXPECT_EQ(PsDrawBitmap(job, rgb, 254000, -127000, &bounds, nullptr, nullptr, nullptr), 0);
  std::vector<std::string> lines = Lines(Output());
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "@sv");
  // The name's line ends become blanks; the size and the box in pixels
  // (63500 units a pixel across and down).
  EXPECT_EQ(lines[1], "%%ImageFileName: C:\\art\\photo  1.tif");
  EXPECT_EQ(lines[2], "%%ImageDimensions: 4 2");
  EXPECT_EQ(lines[3], "%%ImageCropRect: 0 2 4 0");
  EXPECT_EQ(lines[4], "%%ImageCropFixed: 0.00 2.00 4.00 0.00");
  // Just the keyword is compared; the numbers of the position are not checked here.
  EXPECT_EQ(lines[5].substr(0, 17), "%%ImagePosition: ");
  EXPECT_EQ(lines[6], "%%ImageSamples: 3 8");
  EXPECT_EQ(lines[7], "%%ImageLink: (placed image)");
  EXPECT_EQ(lines[8], "%%ImageLinkEnd");
  EXPECT_EQ(lines[9], "@rs");
  // 1-bit images go the same way; on a spot plate a colour image is a white
  // box and no link.
  PsUnlockDocumentLists(job_);
  PrintJobDestroy(job_);
  job_ = nullptr;
  job = FileJob();
  job->outputOptions |= PJ_OUT_IMAGELINKS;
  Separate(job);
  job->engine->plateColour = Spot(7, 100);
  EXPECT_EQ(PsEmitImageLink(job, rgb, 254000, -127000, &bounds, nullptr), 0);
  std::string out = Output();
  EXPECT_EQ(out.find("%%Image"), std::string::npos) << out;
  EXPECT_NE(out.find("0.00 0.00 0.00 0.00 k"), std::string::npos) << out;
}

}  // namespace
