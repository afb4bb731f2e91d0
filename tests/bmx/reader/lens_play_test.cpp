// Lenses in a played interchange file: a file recorded with a lens over a
// filled shape, played onto the raster device, shows the lens's effect on
// what lies beneath it, in the device's pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bmx/bmxdevice.h"
#include "bmx/bmxreader.h"
#include "bmx/bmxwrite.h"
#include "color/clreffect.h"
#include "gdiutils/gdufill.h"
#include "raster/rbbitmap.h"
#include "raster/rbdraw.h"
#include "suite/runtime/tmpfile.h"
#include "tests/bmx/bmxtestutil.h"
#include "tests/suite/runtime/tempenv.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxgeom.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxlens.h"
#include "udxutils/udxrasterdev.h"
#include "udxutils/udxrecords.h"

namespace {

// One device pixel: a tenth of an inch in 16-bit files' thousandths.
constexpr int32_t kPixel = 254;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

Rgb Pixel(const RasterBitmap* b, int x, int y) {
  ColourRecord c{};
  RasterReadPixel(&c, b, x, y);
  return Rgb{c.c[2], c.c[1], c.c[0]};
}

// An RGB raster device of width x height pixels of kPixel design units.
UdxRasterParams Raster(int width, int height) {
  UdxRasterParams p{};
  p.create = 1;
  p.kind = 4;
  p.width = width;
  p.height = height;
  p.xResolution = p.yResolution = 96;
  p.right = width * kPixel - 1;
  p.top = height * kPixel - 1;
  p.fountainSteps = 64;
  return p;
}

FillRecord Uniform(uint8_t r, uint8_t g, uint8_t b) {
  FillRecord f;
  memset(f.bytes, 0, sizeof f.bytes);
  FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord c{CLR_MODEL_RGB, 5, 0, {b, g, r, 0}};
  ClrRecordStore(&c, f.bytes + FILL_OFF_UNIFORM_COLOUR);
  return f;
}

// A closed rectangle path in device pixels.
void Rect(UdxDevice* d, const UdxStyle* style, int left, int bottom, int right, int top) {
  POINT p[5];
  BYTE t[5];
  UdxRectToPath(left * kPixel, top * kPixel, right * kPixel, bottom * kPixel, p, t);
  const RECT bounds{left * kPixel, top * kPixel, right * kPixel, bottom * kPixel};
  EXPECT_EQ(d->DrawPath(style, 5, p, t, &bounds, nullptr), 0);
}

// The colour a lens of this effect gives a colour.
Rgb Through(const UdxLens& lens, Rgb c) {
  ColourEffect* e = ClrFxCreateEx(&lens.firstColour, lens.strength, lens.effectKind, &lens.secondColour);
  int32_t r = c.r, g = c.g, b = c.b;
  ClrFxApplyToRgb(e, &r, &g, &b);
  ClrFxFree(e);
  return Rgb{r, g, b};
}

class LensPlay : public tempenv::TempEnv {
 protected:
  void SetUp() override {
    tempenv::TempEnv::SetUp();
    ASSERT_TRUE(TmpInit());
    BmxRegisterDevice();
  }
  void TearDown() override {
    TmpExit();
    tempenv::TempEnv::TearDown();
  }
};

TEST_F(LensPlay, ALensOverAFilledShapeShowsItsEffectInThePixels) {
  UdxLens lens{};
  lens.kind = UDX_LENS_COLOUR;
  lens.effectKind = CLR_FX_INVERT;
  lens.strength = 1000;
  lens.firstColour = ColourRecord{CLR_MODEL_RGB, 5, 0, {0, 0, 0, 0}};
  lens.secondColour = lens.firstColour;
  const Rgb white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255};
  const Rgb redSeen = Through(lens, red), paper = Through(lens, white);
  ASSERT_FALSE(redSeen == red);
  ASSERT_FALSE(paper == white);
  for (int variant = 0; variant < 8; ++variant) {
    // 16- and 32-bit files; the lens drawn as a path or as a rectangle; on
    // the page or in a layer of it.
    const bool wide = variant & 1, asRectangle = variant & 2, inLayer = variant & 4;
    SCOPED_TRACE(std::string(wide ? "32-bit" : "16-bit") + (asRectangle ? ", rectangle" : ", path") +
                 (inLayer ? ", in a layer" : ""));
    // The drawing: a red shape, a lens over its right part and beyond, and
    // a blue shape drawn after the lens (above it: not seen through it).
    BmxVectorFile file;
    {
      ByteStream stream = BmxVectorStream(&file);
      BmxWriterOptions options{};
      options.osTag = 2;
      options.is32 = wide ? 1 : 0;
      UdxBmxParams params{&stream, nullptr, &options};
      UdxDeviceHandle* w = UdxCreateDevice(9, &params);
      ASSERT_NE(w, nullptr);
      FillRecord redFill = Uniform(255, 0, 0), blueFill = Uniform(0, 0, 255);
      UdxLens written = lens;
      written.identifier = wide ? 41 : 0;  // 16-bit files keep no identifier
      UdxStyle under{&redFill, nullptr, nullptr, 0, 0};
      UdxStyle glass{nullptr, nullptr, &written, 0, 0};
      UdxStyle over{&blueFill, nullptr, nullptr, 0, 0};
      ASSERT_EQ(w->BeginPage(), 0);
      UdxLayerRecord layer{0, 3, "Glass"};
      if (inLayer) ASSERT_EQ(w->BeginLayer(&layer), 0);
      Rect(w, &under, 4, 4, 24, 36);
      if (asRectangle) {
        const RECT bounds{14 * kPixel, 30 * kPixel, 34 * kPixel, 10 * kPixel};
        ASSERT_EQ(w->DrawRectangle(&glass, 24 * kPixel, 20 * kPixel, 20 * kPixel, 20 * kPixel, 0, 0, &bounds, nullptr),
                  0);
      } else {
        Rect(w, &glass, 14, 10, 34, 30);
      }
      Rect(w, &over, 30, 2, 38, 6);
      if (inLayer) ASSERT_EQ(w->EndLayer(), 0);
      ASSERT_EQ(w->EndPage(), 0);
      ASSERT_EQ(UdxCloseDevice(w), 0);
    }
    ASSERT_FALSE(file.bytes.empty());
    // Seeds for the reader's fuzz target, when asked for.
    if (const char* dir = getenv("BMX_SEED_DIR")) {
      const std::string name = std::string(dir) + "/lens_" + std::to_string(variant) + ".bmx";
      if (FILE* f = fopen(name.c_str(), "wb")) {
        fwrite(file.bytes.data(), 1, file.bytes.size(), f);
        fclose(f);
      }
    }
    // The whole file, and for a layer also the layer played by name.
    for (int byName = 0; byName <= (inLayer ? 1 : 0); ++byName) {
      SCOPED_TRACE(byName ? "layer played by name" : "whole file");
      UdxRasterParams p = Raster(40, 40);
      UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
      ASSERT_NE(h, nullptr);
      file.pos = 0;
      ByteStream stream = BmxVectorStream(&file);
      BmxReader* reader = BmxReaderOpen(&stream);
      ASSERT_NE(reader, nullptr);
      EXPECT_EQ(byName ? BmxReaderPlayLayer(reader, 1, "Glass", h) : BmxReaderPlay(reader, h), 0);
      BmxReaderClose(reader);
      UdxDestroyDevice(h);
      ASSERT_NE(p.bitmap, nullptr);
      struct Probe {
        int x, y;
        Rgb want;
        const char* what;
      } probes[] = {
          {8, 20, red, "the shape outside the lens"},
          {18, 20, redSeen, "the shape seen through the lens"},
          {23, 11, redSeen, "the shape seen through the lens, near the lens's corner"},
          {28, 20, paper, "the lens's paper beyond the shape"},
          {33, 29, paper, "the lens's paper at its far corner"},
          {36, 20, white, "beyond the lens"},
          {20, 33, red, "the shape above the lens"},
          {35, 4, blue, "the shape drawn after the lens"},
      };
      for (const Probe& probe : probes) {
        const Rgb got = Pixel(p.bitmap, probe.x, probe.y);
        EXPECT_TRUE(got == probe.want) << probe.what << " at " << probe.x << "," << probe.y << ": " << int(got.r)
                                       << "," << int(got.g) << "," << int(got.b);
      }
      RasterFreeBitmap(p.bitmap);
    }
  }
}

}  // namespace
