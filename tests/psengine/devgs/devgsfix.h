// The drawing table that Ghostscript renders from what the PostScript device
// writes and the raster device draws itself, at the same resolution: fills
// with holes, strokes, clips, a mapping mode, a halftone screen, a colour
// and a one-bit image, and text in DejaVu Sans.  Ink may differ only within
// two pixels of an edge, the covered areas agree within 1.5 %, and text
// rows are compared by their ink boxes (the two glyph rasterisers differ).
#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "fontman/fmfaces.h"
#include "fontman/fontman.h"
#include "gdiutils/gduclipregion.h"
#include "psengine/psframe.h"
#include "psengine/pspage.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbdraw.h"
#include "tests/psengine/device/devfix.h"
#include "udxutils/udxclip.h"

namespace devgs {

inline bool HaveGs() { return std::system("command -v gs > /dev/null 2>&1") == 0; }

constexpr int kW = 612, kH = 792;

// Page points from the lower-left corner to drawing units of the letter
// page (centred on the origin).
inline int X(double p) { return static_cast<int>(std::lround((p - 306) * 254000.0 / 72.0)); }
inline int Y(double p) { return static_cast<int>(std::lround((p - 396) * 254000.0 / 72.0)); }
inline int Du(double points) { return static_cast<int>(std::lround(points * 254000.0 / 72.0)); }

struct Shape {
  std::vector<POINT> points;
  std::vector<BYTE> types;
  int count() const { return static_cast<int>(points.size()); }
};

// Closed polygons given in page points.
inline Shape Polygons(const std::vector<std::vector<std::pair<double, double>>>& polys) {
  Shape s;
  for (const auto& poly : polys) {
    for (size_t i = 0; i < poly.size(); ++i) {
      s.points.push_back(POINT{X(poly[i].first), Y(poly[i].second)});
      s.types.push_back(i == 0 ? (s.types.empty() ? 0x0A : 0x08) : 0x40);
    }
    s.points.push_back(POINT{X(poly[0].first), Y(poly[0].second)});
    s.types.push_back(0x48);
  }
  return s;
}

using Poly = std::vector<std::pair<double, double>>;
inline const Poly kOuter = {{106, 196}, {506, 196}, {506, 596}, {106, 596}};
inline const Poly kInner = {{206, 296}, {406, 296}, {406, 496}, {206, 496}};
inline const Poly kTriangle = {{80, 150}, {540, 240}, {300, 700}};

inline const RECT kPage{X(0), Y(792), X(612), Y(0)};

inline FillRecord Rgb(int r, int g, int b) {
  FillRecord f{};
  FillSetI16(&f, FILL_OFF_TYPE, FILL_UNIFORM);
  const ColourRecord c = ClrMakeRgb(r, g, b);
  ClrRecordStore(&c, f.bytes + 4);
  return f;
}

inline void Fill(UdxDeviceHandle* h, const Shape& s, const FillRecord& fill) {
  FillRecord f = fill;
  UdxStyle style{&f, nullptr, nullptr, 0, 0};
  EXPECT_EQ(UdxDrawPath(h, &style, s.count(), s.points.data(), s.types.data(), &kPage, nullptr), 0);
}

// An RGB image of 4 x 4 blocks of colours, and a one-bit checker.
inline ImageObject* ColourImage(int n) {
  ImageObject* image = ImgCreate(RASTER_RGB, nullptr, n, n, 0, 0);
  RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(image));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      uint8_t* p = RasterPixelAddress(b, x, y);
      const bool left = x < n / 2, low = y < n / 2;
      p[0] = left ? 0 : 200;    // blue
      p[1] = low ? 0 : 160;     // green
      p[2] = left ? 220 : 0;    // red
    }
  RasterFreeBitmap(b);
  return image;
}
inline ImageObject* MonoImage(int n) {
  ImageObject* image = ImgCreate(RASTER_MONO, nullptr, n, n, 0, 0);
  RasterBitmap* b = RasterImageGetBitmap(ImgGetImage(image));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      uint8_t* q = RasterPixelAddress(b, x, y);
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      const bool set = ((x / 4) + (y / 4)) % 2 != 0;
      *q = static_cast<uint8_t>(set ? (*q | bit) : (*q & ~bit));
    }
  RasterFreeBitmap(b);
  return image;
}

// How the two pictures are compared: pixel by pixel, or text rows by their
// ink boxes.
enum Compare { kPixels, kText };

struct Case {
  const char* name;
  std::function<void(UdxDeviceHandle*)> draw;
  Compare compare;
  const char* written = nullptr;  // a block the device must have written itself
};

inline int g_face = -1;
constexpr int kTextSize = 48;  // points
const char kRow1[] = "Halvo Print";
const char kRow2[] = "gjpqy 0123";

inline void DrawRow(UdxDeviceHandle* h, const char* text, double x, double y) {
  FillRecord black = Rgb(0, 0, 0);
  UdxStyle style{&black, nullptr, nullptr, 0, 0};
  XfMatrix identity;
  XfSetIdentity(&identity);
  const RECT bounds{X(x), Y(y + kTextSize), X(x + 400), Y(y - 20)};
  EXPECT_EQ(UdxBeginTextGroup(h, &style, &identity, &bounds), 0);
  EXPECT_EQ(UdxSetCharStyle(h, &style, g_face, FM_STYLE_REGULAR, Du(kTextSize), 0), 0);
  std::vector<uint16_t> codes;
  std::vector<POINT> positions;
  double at = x;
  for (const char* c = text; *c; ++c) {
    codes.push_back(static_cast<unsigned char>(*c));
    positions.push_back(POINT{X(at), Y(y)});
    at += kTextSize * 0.62;
  }
  EXPECT_EQ(UdxDrawChars(h, static_cast<int>(codes.size()), codes.data(), positions.data()), 0);
  EXPECT_EQ(UdxEndTextGroup(h), 0);
}

// Cases before this one are shapes and state changes; from it on, images
// and text (each half runs in a binary of its own).
constexpr int kFirstPictureCase = 7;

// A row of text whose second half a clip set inside the text object cuts
// away: the device closes its text object around the clip block.
inline void DrawClippedRow(UdxDeviceHandle* h, const char* text, double x, double y) {
  FillRecord black = Rgb(0, 0, 0);
  UdxStyle style{&black, nullptr, nullptr, 0, 0};
  XfMatrix identity;
  XfSetIdentity(&identity);
  const RECT bounds{X(x), Y(y + kTextSize), X(x + 400), Y(y - 20)};
  EXPECT_EQ(UdxBeginTextGroup(h, &style, &identity, &bounds), 0);
  EXPECT_EQ(UdxSetCharStyle(h, &style, g_face, FM_STYLE_REGULAR, Du(kTextSize), 0), 0);
  UdxClipRegion clip{};
  clip.kind = UDX_CLIP_RECT;
  clip.left = X(0);
  clip.right = X(x + 150);
  clip.bottom = Y(0);
  clip.top = Y(792);
  EXPECT_EQ(UdxAddClipRegion(h, &clip, 0), 0);
  std::vector<uint16_t> codes;
  std::vector<POINT> positions;
  double at = x;
  for (const char* c = text; *c; ++c) {
    codes.push_back(static_cast<unsigned char>(*c));
    positions.push_back(POINT{X(at), Y(y)});
    at += kTextSize * 0.62;
  }
  EXPECT_EQ(UdxDrawChars(h, static_cast<int>(codes.size()), codes.data(), positions.data()), 0);
  UdxRemoveLastClipRegion(h);
  EXPECT_EQ(UdxEndTextGroup(h), 0);
}

inline const Case kCases[] = {
    {"even-odd hole", [](UdxDeviceHandle* h) { Fill(h, Polygons({kOuter, kInner}), Rgb(255, 0, 0)); }, kPixels},
    {"triangle", [](UdxDeviceHandle* h) { Fill(h, Polygons({kTriangle}), Rgb(0, 0, 255)); }, kPixels},
    {"thick stroke",
     [](UdxDeviceHandle* h) {
       OutlineRecord o{};
       o.flags = OUTLINE_SOLID;
       o.width = Du(40);
       o.nibStretch = 100;
       o.joinStyle = 0;
       XfSetIdentity(&o.penMatrix);
       o.colour = ClrMakeRgb(0, 0, 255);
       const Shape s = Polygons({kInner});
       UdxStyle style{nullptr, &o, nullptr, 0, 0};
       EXPECT_EQ(UdxDrawPath(h, &style, s.count(), s.points.data(), s.types.data(), &kPage, nullptr), 0);
     },
     kPixels},
    {"rectangle clip",
     [](UdxDeviceHandle* h) {
       UdxClipRegion clip{};
       clip.kind = UDX_CLIP_RECT;
       clip.left = X(150);
       clip.right = X(450);
       clip.bottom = Y(200);
       clip.top = Y(550);
       EXPECT_EQ(UdxAddClipRegion(h, &clip, 0), 0);
       Fill(h, Polygons({kTriangle}), Rgb(0, 160, 0));
       UdxRemoveLastClipRegion(h);
       Fill(h, Polygons({{{20, 20}, {100, 20}, {100, 100}, {20, 100}}}), Rgb(0, 160, 0));
     },
     kPixels, "%%SetClippingRegion: 5 points"},
    {"path clip",
     [](UdxDeviceHandle* h) {
       const Shape clipShape = Polygons({kTriangle});
       UdxClipRegion clip = UdxPathRegion(clipShape.count(), clipShape.points.data(), clipShape.types.data());
       EXPECT_EQ(UdxAddClipRegion(h, &clip, 0), 0);
       Fill(h, Polygons({kOuter}), Rgb(255, 0, 0));
       UdxRemoveLastClipRegion(h);
     },
     kPixels, "%%SetClippingRegion: 4 points"},
    {"mapping mode",
     [](UdxDeviceHandle* h) {
       // The outer square drawn at five eighths of its size near the
       // page's lower-left corner.
       const RECT window{X(106), Y(596), X(506), Y(196)};
       const POINT corners[2] = {{X(40), Y(290)}, {X(290), Y(40)}};
       EXPECT_EQ(UdxPushMappingMode(h, &window, corners), 0);
       Fill(h, Polygons({kOuter, kInner}), Rgb(255, 0, 0));
       EXPECT_EQ(UdxPopMappingMode(h), 0);
       Fill(h, Polygons({{{330, 440}, {590, 440}, {590, 770}, {330, 770}}}), Rgb(0, 0, 255));
     },
     kPixels, "%%PopMappingMode"},
    {"halftone screen",
     [](UdxDeviceHandle* h) {
       HalftoneScreen screen{};
       screen.kind = 2;
       screen.angle = 30000000;
       screen.frequency = 45;
       EXPECT_EQ(UdxSetHalftoneScreen(h, reinterpret_cast<const UdxHalftoneScreen*>(&screen)), 0);
       Fill(h, Polygons({kOuter}), Rgb(128, 128, 128));
       h->FindLast()->ClearHalftoneScreen();
       Fill(h, Polygons({{{20, 20}, {100, 20}, {100, 100}, {20, 100}}}), Rgb(128, 128, 128));
     },
     kPixels, "%%ClearHalftoneScreen"},
    {"colour image",
     [](UdxDeviceHandle* h) {
       ImageObject* colour = ColourImage(16);
       const RECT a{X(100), Y(500), X(300), Y(300)};
       EXPECT_EQ(UdxDrawBitmap(h, nullptr, colour, 3, &a, nullptr, &a, 0, 0), 0);
       ImgRelease(colour);
     },
     kPixels},
    // Both paint the clear bits of a one-bit image in the foreground colour
    // and leave the set ones: the checker is compared pixel by pixel, so the
    // other order of the bits would differ inside every square.
    {"one-bit image",
     [](UdxDeviceHandle* h) {
       ImageObject* mono = MonoImage(32);
       const RECT b{X(350), Y(500), X(550), Y(300)};
       OutlineRecord ink{};
       ink.flags = OUTLINE_SOLID;
       ink.colour = ClrMakeRgb(0, 0, 0);
       UdxStyle style{nullptr, &ink, nullptr, 0, 0};
       EXPECT_EQ(UdxDrawBitmap(h, &style, mono, 0, &b, nullptr, &b, 0, 0), 0);
       ImgRelease(mono);
     },
     kPixels},
    {"text",
     [](UdxDeviceHandle* h) {
       DrawRow(h, kRow1, 60, 500);
       DrawRow(h, kRow2, 60, 300);
     },
     kText},
    {"text clipped inside its text object",
     [](UdxDeviceHandle* h) {
       DrawClippedRow(h, kRow1, 60, 500);
       DrawRow(h, kRow2, 60, 300);
     },
     kText, "T\r\n%%SetClippingRegion: 5 points"},
};

struct Picture {
  std::vector<uint32_t> rgb;  // rows top first, 0xRRGGBB
  bool ok = false;
  uint32_t At(int x, int row) const { return rgb[size_t(row) * kW + x]; }
};

inline bool Ink(uint32_t v) {
  const int r = v >> 16 & 255, g = v >> 8 & 255, b = v & 255;
  return r < 220 || g < 220 || b < 220;
}

struct InkBox {
  int left = kW, top = kH, right = -1, bottom = -1;
};
inline InkBox BoxOf(const Picture& p, int rowFrom, int rowTo) {
  InkBox box;
  for (int row = rowFrom; row < rowTo; ++row)
    for (int x = 0; x < kW; ++x)
      if (Ink(p.At(x, row))) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, row);
        box.bottom = std::max(box.bottom, row);
      }
  return box;
}

// Writes a picture as a PNG file beside the test, for a session to look at.
inline void WritePicture(const Picture& p, const std::string& name) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kW, kH);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int row = 0; row < kH; ++row)
    for (int x = 0; x < kW; ++x) reinterpret_cast<uint32_t*>(data + row * stride)[x] = p.At(x, row);
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, name.c_str());
  cairo_surface_destroy(s);
}

class DeviceGsTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    if (HasFatalFailure()) return;
    if (!HaveGs()) GTEST_SKIP() << "gs is not installed";
  }
  // Only the text needs the font manager (its start costs time).
  void StartFonts() {
    ASSERT_TRUE(FmStartup());
    g_face = FmFindFaceExact("DejaVu Sans");
    ASSERT_GE(g_face, 0);
  }
  void TearDown() override {
    while (FmIsRunning()) FmShutdown();
    DeviceTest::TearDown();
  }

  Picture Raster(const Case& c) {
    UdxRasterParams p{};
    p.create = 1;
    p.kind = 4;
    p.width = kW;
    p.height = kH;
    p.xResolution = p.yResolution = 72;
    p.left = X(0);
    p.bottom = Y(0);
    p.right = X(612) - 1;
    p.top = Y(792) - 1;
    p.fountainSteps = 64;
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_RASTER, &p);
    Picture pic;
    if (!h) return pic;
    c.draw(h);
    UdxDestroyDevice(h);
    if (!p.bitmap) return pic;
    pic.rgb.resize(size_t(kW) * kH);
    for (int row = 0; row < kH; ++row)
      for (int x = 0; x < kW; ++x) {
        ColourRecord colour{};
        RasterReadPixel(&colour, p.bitmap, x, kH - 1 - row);
        pic.rgb[size_t(row) * kW + x] = uint32_t(colour.c[2]) << 16 | uint32_t(colour.c[1]) << 8 | colour.c[0];
      }
    RasterFreeBitmap(p.bitmap);
    pic.ok = true;
    return pic;
  }

  // A whole job: the frame, one composite plate whose body is what the
  // device writes, the trailer.
  void WriteDeviceJob(PrintJob* job, const Case& c) {
    if (c.compare == kText) {
      PsUnlockDocumentLists(job);
      const FontKey key{g_face, Du(kTextSize), FM_STYLE_REGULAR};
      for (const char* row : {kRow1, kRow2})
        for (const char* ch = row; *ch; ++ch)
          ASSERT_TRUE(ResListAddFontChar(job->engine->fontList, &key, static_cast<unsigned char>(*ch), 1, 0, nullptr));
      PsLockDocumentLists(job);
    }
    ASSERT_TRUE(PsBeginJob(job));
    job->sheetsStarted++;
    ASSERT_TRUE(PsBeginPage(job));
    job->platesStarted++;
    PsResetPlateState(job);
    PsBeginPlate(job);
    PsBeginTile(job, 0, nullptr);
    UdxPostScriptDevice* device = MakeDevice(job);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(UdxBeginPage(handle_), 0);
    c.draw(handle_);
    EXPECT_EQ(UdxEndPage(handle_), 0);
    DestroyDevice();
    PsEndTile(job, 0);
    PsEndPlate(job);
    ASSERT_TRUE(PsEndJob(job));
  }

  // Ghostscript's png16m picture of the file; exit 0 and nothing on
  // standard error.
  Picture Render(const std::string& ps) {
    Picture pic;
    const std::string png = ConfigFile("page.png"), err = ConfigFile("gs.err");
    const std::string cmd = "gs -dSAFER -dBATCH -dNOPAUSE -q -sDEVICE=png16m -r72 -sPAPERSIZE=letter -sOutputFile=" +
                            png + " " + ps + " > " + err + " 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << testsupport::ReadFileBytes(err);
    EXPECT_EQ(testsupport::ReadFileBytes(err), "");
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(s) == kW &&
        cairo_image_surface_get_height(s) == kH) {
      const unsigned char* data = cairo_image_surface_get_data(s);
      const int stride = cairo_image_surface_get_stride(s);
      pic.rgb.resize(size_t(kW) * kH);
      for (int row = 0; row < kH; ++row)
        for (int x = 0; x < kW; ++x)
          pic.rgb[size_t(row) * kW + x] = reinterpret_cast<const uint32_t*>(data + row * stride)[x] & 0xFFFFFF;
      pic.ok = true;
    }
    cairo_surface_destroy(s);
    return pic;
  }

  // Draws the case on both devices and compares the pictures.
  void Check(const Case& c, int index);
};

inline void DeviceGsTest::Check(const Case& c, int index) {
  SCOPED_TRACE(c.name);
  if (c.compare == kText) StartFonts();
  if (HasFatalFailure()) return;
  const Picture ours = Raster(c);
  ASSERT_TRUE(ours.ok);
  PrintJob* job = FileJob();
  WriteDeviceJob(job, c);
  if (HasFatalFailure()) return;
  const std::string text = Output();
  if (c.written) EXPECT_NE(text.find(c.written), std::string::npos) << c.written;
  const Picture theirs = Render(file_->path());
  ASSERT_TRUE(theirs.ok);
  WritePicture(ours, "devgs_raster_" + std::to_string(index) + ".png");
  WritePicture(theirs, "devgs_gs_" + std::to_string(index) + ".png");

  if (c.compare == kText) {
    // Each row of text by its ink box.
    for (int row = 0; row < 2; ++row) {
      const int base = row == 0 ? kH - 500 : kH - 300;
      const InkBox a = BoxOf(ours, base - 60, base + 25), b = BoxOf(theirs, base - 60, base + 25);
      ASSERT_GE(a.right, 0) << row;
      ASSERT_GE(b.right, 0) << row;
      EXPECT_NEAR(a.left, b.left, 3) << row;
      EXPECT_NEAR(a.right, b.right, 3) << row;
      EXPECT_NEAR(a.top, b.top, 3) << row;
      EXPECT_NEAR(a.bottom, b.bottom, 3) << row;
    }
    return;
  }
  auto mask = [](const Picture& p, int x, int row) { return Ink(p.At(x, row)); };
  auto nearEdge = [&](int x, int row) {
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int u = x + dx, v = row + dy;
        if (u < 0 || v < 0 || u >= kW || v >= kH) continue;
        if (mask(ours, u, v) != mask(ours, x, row) || mask(theirs, u, v) != mask(theirs, x, row)) return true;
      }
    return false;
  };
  int inkOurs = 0, inkTheirs = 0, farOff = 0;
  for (int row = 0; row < kH; ++row)
    for (int x = 0; x < kW; ++x) {
      const bool a = mask(ours, x, row), b = mask(theirs, x, row);
      inkOurs += a;
      inkTheirs += b;
      if (a != b && !nearEdge(x, row)) ++farOff;
    }
  EXPECT_EQ(farOff, 0);
  EXPECT_GT(inkOurs, 1000);
  EXPECT_NEAR(inkOurs, inkTheirs, 0.015 * inkTheirs) << inkOurs << " raster, " << inkTheirs << " Ghostscript";
}

}  // namespace devgs
