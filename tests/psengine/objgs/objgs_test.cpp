// Ghostscript renders the objects: a filled and stroked star with a hole,
// an arrowed line, a linear fountain, a 24-bit and a 1-bit image at one
// pixel per image pixel, and text in a font the printer holds.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "psengine/psarrow.h"
#include "psengine/psbitmap.h"
#include "psengine/pstext.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "tests/psengine/objects/objfix.h"
#include "tests/psengine/ppmread.h"

namespace {

// Only the shell's exit status counts: "command -v" gives 0 when gs is on the path, and its output
// is discarded.
bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

// Page points (origin at the lower-left corner) to drawing units.
int Du(double points, double origin) { return static_cast<int>(std::lround((points - origin) * 254000.0 / 72.0)); }
// The drawing origin is the centre of a letter page, 306 by 396 points, so X(306) and Y(396) are 0
// and X(378) is 254000. Du with origin 0 converts a plain length instead.
int X(double p) { return Du(p, 306); }
int Y(double p) { return Du(p, 396); }

// Holds three bytes per pixel, red, green and blue, with the top row first. At returns a pointer
// into pixels, so the Page must outlive it.
struct Page {
  int width = 0, height = 0;
  std::string pixels;
  // (x, y) in page points from the lower-left corner, at 72 dpi.
  const unsigned char* At(int x, int y) const {
    // Flips y, because the rows are stored from the top: on a page 792 high, y 0 reads row 791.
    // There is no range check; callers keep x and y inside the page.
    return reinterpret_cast<const unsigned char*>(pixels.data()) + 3 * ((height - 1 - y) * width + x);
  }
};

// A test draws in two stages. Objects runs the drawing callback on a scratch job and returns the
// PostScript it wrote; Render puts that text in a whole job, runs gs on the file and returns the
// pixels. The colour tests below then judge single points of the page.
class ObjectGsTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function only, so the failure has to
    // be checked here before going on.
    if (HasFatalFailure()) return;
    if (!HaveGs()) GTEST_SKIP() << "gs is not installed";
  }

  // The objects' text, written by a job of their own into a file, then
  // placed as the body of a whole job.
  std::string Objects(const std::function<void(PrintJob*)>& draw, uint32_t outputOptions = 0) {
    PrintJob* scratch = static_cast<PrintJob*>(std::calloc(1, sizeof(PrintJob)));
    PrintJobInit(scratch);
    // The old route bits are cleared before the new ones go in, so the two values cannot mix; the
    // other job options stay as PrintJobInit left them.
    scratch->jobOptions = (scratch->jobOptions & ~PJ_ROUTE_MASK) | PJ_ROUTE_PSFILE;
    PrintFile file(ConfigFile("objects.ps"));
    // The job writes through this handle, so file has to live past PrintJobDestroy; as a local it
    // lasts until the return.
    scratch->output = file.handle();
    Letter(scratch);
    // Set before the engine is created. A test that passes options here passes the same ones to
    // Render, so that objects and surrounding job agree.
    scratch->outputOptions = outputOptions;
    PrintJobCreateEngine(scratch);
    PsLockDocumentLists(scratch);
    draw(scratch);
    PsUnlockDocumentLists(scratch);
    PrintJobDestroy(scratch);
    return file.Text();
  }

  // Renders the job at 72 dpi; standard error must stay empty.
  Page Render(const std::string& body, uint32_t outputOptions = 0) {
    // A test may render more than once, as the image test does, so the job of an earlier call is
    // unlocked and destroyed first. Clearing job_ keeps the old pointer from being used again.
    if (job_) {
      PsUnlockDocumentLists(job_);
      PrintJobDestroy(job_);
      job_ = nullptr;
    }
    PrintJob* job = FileJob();
    job->outputOptions = outputOptions;
    WriteJob(job, body);
    Output();
    std::string ppm = ConfigFile("page.ppm"), err = ConfigFile("gs.err");
    // At 72 dpi one pixel is one point, which lets the tests pass page points straight to
    // Page::At. Both output streams go to the err file, so a message on standard output fails the
    // check as well.
    std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sPAPERSIZE=letter -sOutputFile=" + ppm +
                      " " + file_->path() + " > " + err + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << testsupport::ReadFileBytes(err);
    // Catches messages from a run that still ended with status 0.
    EXPECT_EQ(testsupport::ReadFileBytes(err), "");
    return ReadPpm(ppm);
  }

  // A failed read is reported but does not stop the test. An empty file gives a 0 by 0 page with
  // no pixels, which ReadPpmData accepts since 0 equals 3 * 0 * 0, so each test asserts that
  // pixels is not empty before it calls At.
  static Page ReadPpm(const std::string& path) {
    Page p;
    EXPECT_TRUE(ReadPpmData(testsupport::ReadFileBytes(path), &p.width, &p.height, &p.pixels)) << path;
    return p;
  }

  // The ranges leave room for the interpreter's colour conversion and do not overlap: a pixel
  // passes at most one of the four, and a middle grey such as 128 passes none.
  static bool White(const unsigned char* p) { return p[0] > 245 && p[1] > 245 && p[2] > 245; }
  static bool Red(const unsigned char* p) { return p[0] > 200 && p[1] < 80 && p[2] < 80; }
  static bool Blue(const unsigned char* p) { return p[2] > 120 && p[0] < 80 && p[1] < 80; }
  static bool Dark(const unsigned char* p) { return p[0] < 80 && p[1] < 80 && p[2] < 80; }
};

TEST_F(ObjectGsTest, StarWithAHoleIsFilledAndStroked) {
  TestPath star;
  for (int i = 0; i <= 5; ++i) {
    // Starts at the top and turns 144 degrees a step, so each edge skips a corner and the sixth
    // point, after 720 degrees, falls on the first. The outline winds twice round the centre,
    // which is why the even-odd rule leaves a hole there and a nonzero rule would not.
    double a = M_PI / 2 + i * 4 * M_PI / 5;
    int x = X(306 + 200 * std::cos(a)), y = Y(396 + 200 * std::sin(a));
    if (i == 0)
      star.Move(x, y, PATH_CLOSED);
    else
      star.Line(x, y, i == 5 ? PATH_CLOSED : 0);
  }
  FillRecord red = UniformFill(Cmyk(0, 100, 100, 0));
  OutlineRecord blue = SolidOutline(Du(6, 0), Cmyk(100, 100, 0, 0));
  // Left, top, right, bottom, with y growing upwards: the square round the circle of radius 200.
  PsRect bounds{X(106), Y(596), X(506), Y(196)};
  std::string body = Objects([&](PrintJob* job) {
    PsDrawPath(job, star.count(), star.points.data(), star.types.data(), &red, &blue, &bounds);
  });
  Page page = Render(body);
  ASSERT_FALSE(page.pixels.empty());
  EXPECT_TRUE(White(page.At(306, 396)));          // the hole of the even-odd fill
  // The top arm runs from about 76 to 200 points above the centre. At 150 it is some 16 points
  // wide to either side, well clear of the 3 points the stroke takes inwards.
  EXPECT_TRUE(Red(page.At(306, 396 + 150)));      // inside the top arm
  EXPECT_TRUE(Blue(page.At(306, 396 + 198)));     // on the outline at the top point
  EXPECT_TRUE(White(page.At(50, 50)));
}

TEST_F(ObjectGsTest, ArrowedLineEndsInItsHead) {
  // A head ten pens long and eight pens wide, tip at the origin.
  int32_t L = 10 * 127000, W = 4 * 127000;
  // The offset to the points is counted from byte 4, not from the start of the block. With n = 4
  // it is 10, so the node types fill bytes 10 to 13, the points start at 14, and the block is 46
  // bytes long.
  uint16_t n = 4, offset = static_cast<uint16_t>(6 + n);
  HmHandle shape = HmAlloc(0x42, 0, 4 + offset + 8 * n);
  auto* b = static_cast<uint8_t*>(HmLock(shape, 0));
  std::memcpy(b, &L, 4);
  std::memcpy(b + 4, &n, 2);
  std::memcpy(b + 6, &offset, 2);
  const BYTE nodes[4] = {PATH_MOVE, PATH_LINE, PATH_LINE, PATH_LINE | PATH_CLOSED};
  const int32_t pts[8] = {0, 0, -L, W, -L, -W, 0, 0};
  std::memcpy(b + 10, nodes, 4);
  std::memcpy(b + 4 + offset, pts, sizeof pts);
  HmUnlock(shape);
  OutlineRecord pen = SolidOutline(Du(2, 0), Cmyk(0, 0, 0, 100));
  // The record holds only the handle, so the shape must stay allocated until Objects has drawn the
  // line. Render works from the finished text, which is why the shape can be freed before it.
  pen.endArrow = shape;
  TestPath line;
  line.Move(X(100), Y(100)).Line(X(300), Y(100));
  PsRect bounds{X(100), Y(110), X(300), Y(90)};
  std::string body = Objects([&](PrintJob* job) {
    PsDrawPath(job, line.count(), line.points.data(), line.types.data(), nullptr, &pen, &bounds);
  });
  HmFree(shape);
  Page page = Render(body);
  ASSERT_FALSE(page.pixels.empty());
  EXPECT_TRUE(Dark(page.At(200, 100)));
  EXPECT_TRUE(White(page.At(200, 104)));
  // The head: 20 points long, 8 points to either side at its base.
  EXPECT_TRUE(Dark(page.At(297, 100)));
  // At x 283 the head is 17 points from its tip, so it reaches 8 * 17 / 20 = 6.8 points to either
  // side. Rows 105 and 94 lie 5 to 6 points from the axis and are inside; row 110 is outside.
  EXPECT_TRUE(Dark(page.At(283, 105)));
  EXPECT_TRUE(Dark(page.At(283, 94)));
  EXPECT_TRUE(White(page.At(283, 110)));
  // The tip sits on the end of the line at x 300, so nothing may be drawn beyond it.
  EXPECT_TRUE(White(page.At(304, 100)));
}

TEST_F(ObjectGsTest, LinearFountainDarkensAlongItsAxis) {
  FillRecord f{};
  FillSetI16(&f, 0, FILL_FOUNTAIN);
  FillSetI16(&f, FOUNT_OFF_SUBTYPE, FOUNTAIN_LINEAR);
  FillSetI16(&f, FOUNT_OFF_STEPS, 50);
  FillSetI16(&f, FOUNT_OFF_COLOURCOUNT, 2);
  ColourRecord white = Cmyk(0, 0, 0, 0), black = Cmyk(0, 0, 0, 100);
  ClrRecordStore(&white, f.bytes + FOUNT_OFF_COLOURS);
  ClrRecordStore(&black, f.bytes + FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY);
  // The value at byte 12 of a colour entry is 100 for black and stays 0 for white, from the zeroed
  // record. The page must then run from white on the left to black on the right.
  FillSetI16(&f, FOUNT_OFF_COLOURS + FOUNT_COLOUR_ENTRY + 12, 100);
  TestPath box = Rectangle(X(100), Y(300), X(500), Y(400));
  PsRect bounds{X(100), Y(400), X(500), Y(300)};
  std::string body = Objects([&](PrintJob* job) {
    PsDrawPath(job, box.count(), box.points.data(), box.types.data(), &f, nullptr, &bounds);
  });
  Page page = Render(body);
  ASSERT_FALSE(page.pixels.empty());
  // Above the largest byte value, so the first sample passes.
  int last = 256;
  // The box is 400 points wide and has 50 steps, 8 points to a step, so this stride takes 50
  // samples, about one per step. Equal neighbours are allowed; a lighter one is not.
  for (int x = 102; x < 500; x += 8) {
    int v = page.At(x, 350)[0];
    EXPECT_LE(v, last) << x;
    last = v;
  }
  EXPECT_GT(page.At(102, 350)[0], 200);
  EXPECT_LT(page.At(498, 350)[0], 60);
  EXPECT_TRUE(White(page.At(306, 450)));  // outside the path
}

TEST_F(ObjectGsTest, ImagesAtOnePixelPerImagePixel) {
  const int n = 9;  // 9 points = 31750 units exactly
  ImageObject* rgb = ImgCreate(RASTER_RGB, nullptr, n, n, 0, 0);
  ImageObject* mono = ImgCreate(RASTER_MONO, nullptr, n, n, 0, 0);
  ASSERT_TRUE(rgb && mono);
  RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(rgb));
  RasterBitmap* m = RasterImageGetBitmap(ImgGetImage(mono));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Rows are stored from the bottom, so the top row, y 0, goes to row 8.
      uint8_t* p = RasterPixelAddress(b, x, n - 1 - y);  // y counts from the top
      p[0] = 100;                                        // blue
      // Green follows y and red follows x, so each pixel has a colour of its own and a flipped or
      // transposed image would show. The largest value, 25 * 8 = 200, fits a byte.
      p[1] = static_cast<uint8_t>(25 * y);               // green
      p[2] = static_cast<uint8_t>(25 * x);               // red
      uint8_t* q = RasterPixelAddress(m, x, n - 1 - y);
      // The leftmost pixel is the high bit of its byte; x 8 starts the next byte at 0x80 again.
      // Just this bit is set or cleared, which keeps the neighbours already written.
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      *q = static_cast<uint8_t>(((x + y) % 2) ? (*q | bit) : (*q & ~bit));  // 1 white, 0 black
    }
  RasterFreeBitmap(b);
  RasterFreeBitmap(m);
  // Both boxes are 9 points square and start on whole points, so image pixels and page pixels
  // coincide.
  PsRect first{X(306), Y(405), X(315), Y(396)}, second{X(320), Y(405), X(329), Y(396)};
  FillRecord white = UniformFill(Cmyk(0, 0, 0, 0));
  OutlineRecord ink = SolidOutline(0, Cmyk(0, 0, 0, 100));
  // Both passes expect the same pixels; the second only adds the Level 2 option.
  for (uint32_t options : {uint32_t(PJ_OUT_NOCMS), uint32_t(PJ_OUT_NOCMS | PJ_OUT_LEVEL2)}) {
    std::string body = Objects(
        [&](PrintJob* job) {
          EXPECT_EQ(PsDrawBitmap(job, rgb, 31750, -31750, &first, nullptr, nullptr, nullptr), 1);
          EXPECT_EQ(PsDrawMonoBitmap(job, mono, 31750, -31750, &second, nullptr, &white, &ink), 1);
        },
        options);
    Page page = Render(body, options);
    ASSERT_FALSE(page.pixels.empty());
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // The top image row covers 404 to 405 points, so y 0 reads row 404 and y 8 reads row 396.
        const unsigned char* p = page.At(306 + x, 404 - y);
        EXPECT_EQ(p[0], 25 * x) << options << " " << x << "," << y;
        EXPECT_EQ(p[1], 25 * y) << x << "," << y;
        EXPECT_EQ(p[2], 100) << x << "," << y;
        const unsigned char* q = page.At(320 + x, 404 - y);
        // Set bits are white; clear ones take the foreground's black (which
        // the interpreter's CMYK conversion shows as a dark grey).
        if ((x + y) % 2)
          EXPECT_TRUE(White(q)) << x << "," << y;
        else
          EXPECT_TRUE(Dark(q)) << x << "," << y;
      }
  }
  ImgRelease(rgb);
  ImgRelease(mono);
}

// Of these callbacks for PsSetTextFonts only Height supplies a value, the 48 points that the key
// and the list entry also use. The others return FALSE, so no advance, outline or face data comes
// from them.
BOOL Advance(FontHandle, const WORD*, int, LONG* out) {
  *out = 0;
  return FALSE;
}
BOOL NoVector(FontHandle, LONG*) { return FALSE; }
BOOL NotSubstitute(FontHandle) { return FALSE; }
BOOL Height(FontHandle, int* h) {
  *h = Du(48, 0);
  return TRUE;
}
BOOL NoOutline(int, UINT, HmHandle*, void**) { return FALSE; }
BOOL NoFace(int, FaceInfo*) { return FALSE; }

TEST_F(ObjectGsTest, TextInAFontThePrinterHolds) {
  PsTextFonts fonts{Advance, NoVector, NotSubstitute, Height, NoOutline, NoFace};
  PsSetTextFonts(&fonts);
  FontList* list = static_cast<FontList*>(std::calloc(1, sizeof(FontList)));
  list->capacity = list->count = 1;
  // The entry below repeats the face, height and style of this key, so that the key given to
  // PsShowGlyphs matches it.
  FontKey key{0, Du(48, 0), FM_STYLE_REGULAR};
  list->entries[0].faceIndex = key.faceIndex;
  list->entries[0].height = key.height;
  list->entries[0].style = key.style;
  list->entries[0].state = 0x100 | PS_FONT_NAMED;
  list->entries[0].printerHolds = 1;
  std::strcpy(list->entries[0].names[0], "Helvetica");
  FillRecord black = UniformFill(Cmyk(0, 0, 0, 100));
  PsRect bounds{X(100), Y(400), X(300), Y(350)};
  std::string body = Objects([&](PrintJob* job) {
    // The test's list stands in for the engine's own only while drawing. The old pointer is put
    // back before Objects destroys the job, so the engine ends with its own list and the test
    // frees the other.
    void* saved = job->engine->fonts;
    job->engine->fonts = list;
    PsBeginText(job, nullptr, &black, nullptr, &bounds);
    PsShowGlyphs(job, 1, &key, &black, nullptr, 'A', POINT{X(100), Y(360)}, 0);
    PsShowGlyphs(job, 1, &key, &black, nullptr, 'B', POINT{X(140), Y(360)}, 0);
    PsEndText(job);
    job->engine->fonts = saved;
  });
  std::free(list);
  // fonts is a local, so its registration is removed before the function returns.
  PsSetTextFonts(nullptr);
  Page page = Render(body);
  ASSERT_FALSE(page.pixels.empty());
  // Ink within the glyphs' box, none below the base line or far right.
  int inA = 0, inB = 0, outside = 0;
  for (int y = 340; y < 420; ++y)
    for (int x = 80; x < 260; ++x) {
      bool dark = Dark(page.At(x, y));
      // In Helvetica at 48 points, A and B are about 32 points wide and 34 high, so each fits its
      // box of 36 by 40 above the base line at 360.
      if (dark && y >= 360 && y < 400 && x >= 100 && x < 136) ++inA;
      else if (dark && y >= 360 && y < 400 && x >= 140 && x < 176) ++inB;
      else if (dark) ++outside;
    }
  EXPECT_GT(inA, 100);
  EXPECT_GT(inB, 100);
  // Also covers the gap between the letters, x 136 to 139. Ink beyond the scanned area, x 80 to
  // 259 and y 340 to 419, would not be noticed.
  EXPECT_EQ(outside, 0);
}

}  // namespace
