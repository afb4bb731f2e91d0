// The exact text an image is written as, in every row mode, on the
// composite and on each process plate, in ASCII85 and in hexadecimal, into
// a file and to a printer: a hash of the whole output per case, so that a
// faster writer cannot change one byte unnoticed.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "psengine/psbitmap.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "tests/psengine/objects/objfix.h"

namespace {

uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

std::string Hex64(uint64_t v) {
  char s[17];
  std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(v));
  return s;
}

enum Setup : unsigned {
  kAscii85 = 1,     // Level 2: rows in ASCII85
  kPlates = 2,      // separations: the image drawn once on each process plate
  kNoCms = 4,       // colour management off: RGB rows
  kGreyMode = 8,    // the print file's grey bitmap mode
  kSepColour = 16,  // separations printed in colour
  kPattern = 32,    // inside a vector pattern
  kPrinter = 64,    // through the printer's pass-through
  kMono = 128,      // a 1-bit image through the 1-bit writer
};

struct Case {
  const char* name;
  int type;  // row type of the image
  int w, h;
  unsigned setup;
  size_t size;       // bytes written
  const char* hash;  // FNV-1a of them
};

class BitmapBytesTest : public ObjectTest {
 protected:
  void TearDown() override {
    for (ImageObject* o : images_) ImgRelease(o);
    ObjectTest::TearDown();
  }
  // An image of the type filled with bytes of a fixed pseudo-random run.
  ImageObject* Noise(int type, int w, int h) {
    ImageObject* o = ImgCreate(type, nullptr, w, h, 0, 0);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    images_.push_back(o);
    RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(o));
    uint32_t state = 12345u + static_cast<uint32_t>(type * 7919 + w * 31 + h);
    auto next = [&] {
      state = state * 1103515245u + 12345u;
      return static_cast<uint8_t>(state >> 16);
    };
    const int bytes = type == RASTER_CMYK ? 4 : type == RASTER_RGB ? 3 : 1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (type == RASTER_MONO) {
          if (x % 8 == 0) RasterPixelAddress(b, x, y)[0] = next();
          continue;
        }
        uint8_t* p = RasterPixelAddress(b, x, y);
        for (int i = 0; i < bytes; ++i) p[i] = next();
      }
    RasterFreeBitmap(b);
    return o;
  }
  std::string Write(const Case& c) {
    ImageObject* image = Noise(c.type, c.w, c.h);
    if (!image) return {};
    PrintJob* job = (c.setup & kPrinter) ? PrinterJob() : FileJob();
    if (c.setup & kAscii85)
      job->outputOptions |= PJ_OUT_LEVEL2;
    else
      job->outputOptions &= ~PJ_OUT_LEVEL2;
    if (c.setup & kNoCms)
      job->outputOptions |= PJ_OUT_NOCMS;
    else
      job->outputOptions &= ~PJ_OUT_NOCMS;
    if (c.setup & kGreyMode) job->layoutOptions |= PJ_LAY_BITMAPMODE;
    if (c.setup & kPattern) job->engine->patternDepth = 1;
    const ColourRecord plates[4] = {Cmyk(100, 0, 0, 0), Cmyk(0, 100, 0, 0), Cmyk(0, 0, 100, 0), Cmyk(0, 0, 0, 100)};
    int count = 1;
    if (c.setup & (kPlates | kSepColour)) {
      Separate(job);
      if (c.setup & kSepColour) job->jobOptions |= PJ_JOB_SEPCOLOUR;
      count = 4;
    }
    const PsRect bounds{0, 254000, 254000, 0};
    XfMatrix place;
    XfSetIdentity(&place);
    place.m[2] = 12700;
    for (int i = 0; i < count; ++i) {
      if (count > 1) job->engine->plateColour = plates[i];
      FillRecord fill = UniformFill(Cmyk(0, 0, 100, 0));
      int result = (c.setup & kMono)
                       ? PsDrawMonoBitmap(job, image, 254000, -254000, &bounds, &place, &fill, nullptr)
                       : PsDrawBitmap(job, image, 254000, -254000, &bounds, &place, nullptr, nullptr);
      EXPECT_EQ(result, 1) << c.name << " plate " << i;
    }
    return Output();
  }
  std::vector<ImageObject*> images_;
};

// Widths chosen so that ASCII85 groups straddle rows (37 x 4 bytes is not
// a multiple of 4 groups' line), and so that hexadecimal rows end exactly
// on a full line (15 pixels of CMYK, 60 grey pixels: 120 digits).
const Case kCases[] = {
    {"composite CMYK from RGB, ASCII85", RASTER_RGB, 37, 23, kAscii85, 4537, "a8ddcf2183195ca9"},
    {"composite CMYK from RGB, hex", RASTER_RGB, 37, 23, 0, 7134, "bb1e0f9992c95335"},
    {"composite CMYK, hex rows of a whole line", RASTER_RGB, 15, 9, 0, 1303, "4093928b5df88de4"},
    {"process plates from RGB, ASCII85", RASTER_RGB, 37, 23, kPlates | kAscii85, 5200, "22b5ed0079b6c017"},
    {"process plates from RGB, hex", RASTER_RGB, 37, 23, kPlates, 7744, "b70e0c15e75b2e22"},
    {"process plates of CMYK rows, ASCII85", RASTER_CMYK, 29, 11, kPlates | kAscii85, 2444, "439663e1d24994f7"},
    {"colour separations of CMYK rows, hex", RASTER_CMYK, 29, 11, kSepColour, 11136, "2f3f71a852c517ac"},
    {"colour separations from RGB, ASCII85", RASTER_RGB, 29, 11, kSepColour | kAscii85, 7316, "fdefe3eb45d2ac53"},
    {"RGB without colour management, ASCII85", RASTER_RGB, 37, 23, kNoCms | kAscii85, 3474, "7fb84d2d900a9e84"},
    {"RGB without colour management, hex", RASTER_RGB, 37, 23, kNoCms, 5386, "36a6684226b06db2"},
    {"grey rows, ASCII85", RASTER_GREY, 61, 7, kAscii85, 737, "e1b0cbf26040d317"},
    {"grey rows, hex of a whole line", RASTER_GREY, 60, 7, 0, 1055, "8dbec067bb62f070"},
    {"grey from RGB, ASCII85", RASTER_RGB, 33, 9, kGreyMode | kAscii85, 579, "fa0f71a822c2c5c8"},
    {"grey from CMYK, hex", RASTER_CMYK, 33, 9, kGreyMode, 799, "78d9323eb1d47ba8"},
    {"inside a pattern, ASCII85", RASTER_RGB, 9, 61, kPattern | kAscii85, 3224, "bf2a2382f897f1e8"},
    {"inside a pattern, hex", RASTER_GREY, 9, 61, kPattern, 1575, "8a04faf8b9be669e"},
    {"to the printer, ASCII85", RASTER_RGB, 37, 23, kPrinter | kAscii85, 4537, "a8ddcf2183195ca9"},
    {"to the printer, process plates, hex", RASTER_RGB, 37, 23, kPrinter | kPlates, 7744, "b70e0c15e75b2e22"},
    {"1-bit rows", RASTER_MONO, 77, 13, kMono, 694, "48f56461fa6e9573"},
    {"1-bit rows inside a pattern", RASTER_MONO, 77, 31, kMono | kPattern, 1214, "ec9d75dc5d9db9eb"},
};

TEST_F(BitmapBytesTest, ImagesAreWrittenByteForByteAsBefore) {
  for (const Case& c : kCases) {
    std::string out = Write(c);
    EXPECT_EQ(out.size(), c.size) << c.name;
    EXPECT_EQ(Hex64(Fnv1a(out)), c.hash) << c.name;
    if (job_) {
      PsUnlockDocumentLists(job_);
      PrintJobDestroy(job_);
      job_ = nullptr;
    }
    if (ic_) DeleteDC(ic_);
    ic_ = nullptr;
    file_.reset();
  }
}

}  // namespace
