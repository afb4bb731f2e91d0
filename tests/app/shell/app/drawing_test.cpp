// The drawing services as the program's start-up leaves them: the path
// renderer running, the drawing surfaces' platform calls, cursors from the
// resource library, icons drawn into ports, PostScript texture fills played
// by the interpreter (or the warning without one), fill contents on the
// PostScript device, the print-problem box and HCreate's block writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/shell/psplayer.h"
#include "appfixture.h"
#include "raster/rbbitmap.h"
#include "raster/rbimage.h"
#include "raster/rbimgobj.h"
#include "raster/rbimgout.h"
#include "color/palctx.h"
#include "gdiutils/gdudc.h"
#include "mac/files.h"
#include "mac/offdraw.h"
#include "mac/ports.h"
#include "mac/progress.h"
#include "mac/shapes.h"
#include "platform/gdi/wingdifont.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/headless.h"
#include "platform/user/resload.h"
#include "printman/printjob.h"
#include "psengine/pscheck.h"
#include "psengine/pspaint.h"
#include "psengine/psproclib.h"
#include "suite/runtime/config.h"
#include "suite/runtime/surface.h"
#include "suite/runtime/surfdraw.h"
#include "tests/platform/user/dlgscript.h"
#include "tests/support/testsupport.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxdevice.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxpsimport.h"

namespace apptest {
namespace {

const COLORREF kWhite = RGB(255, 255, 255);

// A 24-bit memory context over a DIB section, y down.
struct Memory {
  Memory(int w, int h) : width(w), height(h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    dc = CreateCompatibleDC(nullptr);
    void* p = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<uint8_t*>(p);
    stride = (w * 3 + 3) / 4 * 4;
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
    surface = SurfWrapDC(dc);
  }
  ~Memory() {
    SurfUnwrapDC(surface);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const {
    const uint8_t* v = bits + y * stride + 3 * x;
    return RGB(v[2], v[1], v[0]);
  }
  int Inked(int left, int top, int right, int bottom) const {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += At(x, y) != kWhite;
    return n;
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  uint8_t* bits = nullptr;
  int stride = 0;
  DrawSurface* surface;
};

class DrawingServicesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Start(app_));
  }
  void TearDown() override {
    Stop(app_);
    AppTest::TearDown();
  }
  CVexaApp app_;
};

TEST_F(DrawingServicesTest, ThePathRendererRunsForTheProgramsLife) {
  ASSERT_TRUE(GduIsStarted());
  Memory m(40, 40);
  UdxGdiParams params{};
  UdxGdiParamsInit(&params, m.surface, nullptr);
  const PathPoint square[5] = {{5, 5}, {30, 5}, {30, 30}, {5, 30}, {5, 5}};
  const BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
  FillRecord red{};
  FillSetI16(&red, FILL_OFF_TYPE, FILL_UNIFORM);
  const ColourRecord colour = ClrMakeRgb(255, 0, 0);
  ClrRecordStore(&colour, red.bytes + 4);
  EXPECT_EQ(GduDrawPath(&params, 5, square, types, &red, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(m.At(15, 15), RGB(255, 0, 0));
  EXPECT_EQ(m.At(35, 35), kWhite);
}

// A picture the raster engine places on a drawing device (the metafile
// player's and the print preview's road) shows its own pixels on the
// device's memory context, at its place: with the program's colour context
// (over the screen's display record) and with one opened on its own, which
// has no display record.
TEST_F(DrawingServicesTest, PicturesPlacedThroughTheImageOutputShowTheirPixels) {
  // 8 x 8 pixels: the left half red, the right half blue.
  RasterBitmap* picture = RasterCreateBitmap(RASTER_RGB, 8, 8, 0, 0);
  ASSERT_NE(picture, nullptr);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = RasterPixelAddress(picture, x, y);
      p[0] = x < 4 ? 0 : 255;  // blue, green, red
      p[1] = 0;
      p[2] = x < 4 ? 255 : 0;
    }
  PaletteContext* own = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
  ASSERT_NE(own, nullptr);
  PaletteContext* program = static_cast<PaletteContext*>(AppPaletteContext);
  ASSERT_NE(program, nullptr);
  for (PaletteContext* colours : {program, own}) {
    SCOPED_TRACE(colours == own ? "a context of its own" : "the program's context");
    Memory m(60, 60);
    // y up, one logical unit a pixel, as the players set their contexts.
    SurfSetMapMode(m.surface, MM_ANISOTROPIC);
    SurfSetWindowExt(m.surface, 60, 60, nullptr);
    SurfSetViewportExt(m.surface, 60, -60, nullptr);
    SurfSetWindowOrg(m.surface, 0, 60, nullptr);
    UdxGdiParams params{};
    UdxGdiParamsInit(&params, m.surface, colours);
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params);
    ASSERT_NE(h, nullptr);
    // Logical (10, 50) to (50, 10): pixels 10 to 49 both ways.
    const RasterRect placement{10, 50, 50, 10};
    EXPECT_EQ(ImgDrawBitmapOnDevice(h, picture, &placement), 0);
    EXPECT_EQ(m.At(15, 30), RGB(255, 0, 0));
    EXPECT_EQ(m.At(45, 30), RGB(0, 0, 255));
    for (const POINT outside : {POINT{5, 30}, POINT{55, 30}, POINT{30, 5}, POINT{30, 55}})
      EXPECT_EQ(m.At(outside.x, outside.y), kWhite) << outside.x << "," << outside.y;
    EXPECT_GT(m.Inked(10, 10, 50, 50), 40 * 40 * 9 / 10);
    // A device made for a nested drawing takes this one's state.
    UdxDeviceHandle* second = UdxCreateDevice(UDX_DEVICE_GDI, &params);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(UdxInheritState(h, second), 0);
    UdxDestroyDevice(second);
    UdxDestroyDevice(h);
  }
  PalCloseContext(own);
  RasterFreeBitmap(picture);
}

TEST_F(DrawingServicesTest, TheSurfacesReachThePlatformsTabFillAndBlitCalls) {
  Memory m(200, 40);
  const INT stop = 100;
  const LONG size = SurfTabbedTextOut(m.surface, 0, 5, "a\tb", 3, 1, &stop, 0);
  EXPECT_GT(LOWORD(size), 100);
  EXPECT_GT(m.Inked(100, 0, 130, 40), 0);  // "b" at its stop
  EXPECT_EQ(m.Inked(20, 0, 100, 40), 0);   // nothing in the tab's gap
  EXPECT_TRUE(SurfSetTextJustification(m.surface, 10, 1));
  SetTextJustification(m.dc, 0, 0);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(m.dc, blue);
  EXPECT_TRUE(SurfExtFloodFill(m.surface, 150, 35, RGB(0, 0, 0), FLOODFILLBORDER));
  EXPECT_EQ(m.At(199, 39), RGB(0, 0, 255));
  SelectObject(m.dc, old);
  DeleteObject(blue);
  Memory source(2, 2);
  SetPixelV(source.dc, 0, 0, RGB(255, 0, 0));
  const POINT corners[3] = {{180, 0}, {190, 0}, {180, 10}};
  EXPECT_TRUE(SurfPlgBlt(m.surface, corners, source.surface, 0, 0, 2, 2, nullptr, 0, 0));
  EXPECT_EQ(m.At(182, 2), RGB(255, 0, 0));
}

TEST_F(DrawingServicesTest, CursorsOfTheProgramComeFromTheResourceLibrary) {
  // The about box's drag hand lives in the resource library, not in the
  // program's own table.
  HCURSOR hand = LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(0x5000));
  EXPECT_NE(hand, nullptr);
  EXPECT_EQ(LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(0x7FF0)), nullptr);
}

TEST_F(DrawingServicesTest, IconsAreDrawnIntoTheCurrentPort) {
  GWorldPtr port = nullptr;
  ASSERT_EQ(TbNewOffscreen(0, 0, 48, 48, 32, 0, &port), noErr);
  TbSavedGWorld saved{};
  TbSaveGWorld(&saved);
  SetPort(port);
  // A 16 x 16 red icon: mask 0 everywhere (the image shows).
  HDC screen = GetDC(nullptr);
  HBITMAP colour = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, colour);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 16, 16};
  FillRect(dc, &all, red);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(red);
  const BYTE zeros[32] = {};
  HBITMAP mask = CreateBitmap(16, 16, 1, 1, zeros);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(icon, nullptr);
  const RECT at{10, 20, 42, 52};
  const int16_t failuresBefore = QDError();
  PlotIcon(&at, icon);
  EXPECT_EQ(QDError(), failuresBefore);
  EXPECT_EQ(GetPixel(TbCurrentDC(), 12, 22), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(TbCurrentDC(), 30, 22), RGB(255, 0, 0));
  EXPECT_NE(GetPixel(TbCurrentDC(), 5, 5), RGB(255, 0, 0));
  TbDisposeIcon(icon);
  DeleteObject(mask);
  DeleteObject(colour);
  TbRestoreGWorld(&saved);
  TbDisposeOffscreen(port);
}

// A PostScript texture fill of the procedure library's "Stripes" over a
// square on a GDI device.
class PostScriptFillTest : public DrawingServicesTest {
 protected:
  void SetUp() override {
    char folder[260] = "";
    CfgGetCustomDir(folder, sizeof folder);
    testsupport::WriteFileBytes(std::string(folder) + "halvops.lib", testsupport::ReadFileBytes("halvops.lib"));
    PsProcLibResetForTests();
    DrawingServicesTest::SetUp();
    HeadlessClearMessageBoxes();
  }
  void TearDown() override {
    unsetenv("KINRA3D_GHOSTSCRIPT");
    DrawingServicesTest::TearDown();
  }
  // Plays the fill over logical (-x, x) square on a 100 x 100 context that
  // shows (-500000, 500000) both ways; the bridge's answer.
  int32_t Play(Memory& m) {
    SurfSetMapMode(m.surface, MM_ANISOTROPIC);
    SurfSetWindowExt(m.surface, 1000000, 1000000, nullptr);
    SurfSetViewportExt(m.surface, 100, -100, nullptr);
    SurfSetWindowOrg(m.surface, -500000, 500000, nullptr);
    PaletteContext* colours = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
    UdxGdiParams params{};
    UdxGdiParamsInit(&params, m.surface, colours);
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params);
    if (!h) return -1;
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_POSTSCRIPT);
    FillSetI16(&fill, FILL_OFF_PS_PROCEDURE, static_cast<int16_t>(PsProcLibFindAtom("F/Stripes")));
    FillSetI16(&fill, FILL_OFF_PS_PARAMS, 200);  // spacing and width, thousandths of an inch
    FillSetI16(&fill, FILL_OFF_PS_PARAMS + 2, 50);
    const RECT bounds{-250000, 250000, 250000, -250000};
    const int32_t r = UdxPsFillBridge(h, &fill, &bounds);
    UdxDestroyDevice(h);
    PalCloseContext(colours);
    return r;
  }
  int Warnings() const {
    int n = 0;
    for (const auto& box : HeadlessMessageBoxes()) n += box.text.find("PostScript interpreter gs") != std::string::npos;
    return n;
  }
};

// A device of 10000 logical units to the pixel that keeps the picture it is
// given: its placement and how many of its pixels are dark.
class PictureDevice : public UdxDriver {
 public:
  PictureDevice() : UdxDriver(nullptr) {}
  void ToDevice(int32_t count, const POINT* in, POINT* out) override {
    for (int i = 0; i < count; ++i) out[i] = POINT{in[i].x / 10000, -in[i].y / 10000};
  }
  int32_t DrawBitmap(const UdxStyle*, ImageObject* image, int32_t, const RECT* imageRect, const XfMatrix*,
                     const RECT*, int32_t, int32_t) override {
    ++pictures;
    placed = *imageRect;
    RasterImage* mask = nullptr;
    RasterImage* rendition = ImgFindRendition(image, 0, 0, &mask);
    const RasterBitmap* b = rendition ? rendition->header : nullptr;
    if (!b) return 100;
    width = b->width;
    height = b->height;
    for (int y = 0; y < b->height; ++y)
      for (int x = 0; x < b->width; ++x) dark += b->bits[y * b->stride + 3 * x] < 128;
    return 0;
  }
  int pictures = 0, width = 0, height = 0, dark = 0;
  RECT placed{};
};

TEST_F(PostScriptFillTest, TheInterpreterPaintsTheFillsPage) {
  if (AppPostScriptInterpreter().empty()) GTEST_SKIP() << "gs is not installed";
  const WORD stripes = PsProcLibFindAtom("F/Stripes");
  ASSERT_NE(stripes, 0);
  PictureDevice device;
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_POSTSCRIPT);
  FillSetI16(&fill, FILL_OFF_PS_PROCEDURE, static_cast<int16_t>(stripes));
  FillSetI16(&fill, FILL_OFF_PS_PARAMS, 200);  // spacing and width, thousandths of an inch
  FillSetI16(&fill, FILL_OFF_PS_PARAMS + 2, 50);
  const RECT bounds{-250000, 250000, 250000, -250000};
  ASSERT_EQ(UdxPsFillBridge(&device, &fill, &bounds), 1);
  EXPECT_EQ(Warnings(), 0);
  ASSERT_EQ(device.pictures, 1);
  // The page's box (the bounds and a point around them) at the device's
  // 100 pixels to 1000000 units: 50 pixels and a little.
  EXPECT_NEAR(device.placed.left, -250000, 4000);
  EXPECT_NEAR(device.placed.top, 250000, 4000);
  EXPECT_NEAR(device.placed.right, 250000, 4000);
  EXPECT_NEAR(device.placed.bottom, -250000, 4000);
  EXPECT_NEAR(device.width, 50, 2);
  EXPECT_NEAR(device.height, 50, 2);
  // Stripes: a quarter of the picture dark, give or take.
  const int area = device.width * device.height;
  EXPECT_GT(device.dark, area / 8);
  EXPECT_LT(device.dark, area / 2);
}

TEST_F(PostScriptFillTest, WithoutAnInterpreterTheUserIsWarned) {
  setenv("KINRA3D_GHOSTSCRIPT", "/nonexistent/gs", 1);
  Memory m(100, 100);
  EXPECT_EQ(Play(m), 0);
  EXPECT_EQ(Warnings(), 1);
  EXPECT_EQ(m.Inked(0, 0, 100, 100), 0);
}

// The contents of a texture on the PostScript device reach the player the
// job's block leads to.
uintptr_t g_played = 0;
int32_t RecordPlayed(void*, uintptr_t contents, void*) {
  g_played = contents;
  return 1;
}

TEST_F(DrawingServicesTest, FillContentsOnThePostScriptDeviceArePlayed) {
  PsEngineState engine{};
  UdxGdiParams params{};
  params.player = UdxProcedurePlayer{RecordPlayed, nullptr, nullptr, nullptr, nullptr};
  PrintJob job{};
  job.engine = &engine;
  job.deviceParameters = &params;
  g_played = 0;
  PsDrawFillContents(&job, 17);
  EXPECT_EQ(g_played, 17u);
  EXPECT_EQ(engine.textFlags & 0x4u, 0u);  // the playing flag is cleared again
}

TEST_F(DrawingServicesTest, ThePrintProblemBoxIsAskedAndAnswers) {
  DialogScript script;
  bool shown = false;
  script.Start({[&](HWND d) {
    shown = d != nullptr;
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(PS_PROBLEM_SKIP, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(d, PS_PROBLEM_SKIP)));
  }});
  PrintJob job{};
  BOOL noMore = TRUE;
  EXPECT_EQ(PsPrintProblemDialog(PS_WARN_BANDING, TRUE, &job, &noMore), PS_PROBLEM_SKIP);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(noMore);
  HeadlessSetIdleHook(nullptr, nullptr);
}

TEST_F(DrawingServicesTest, HCreatesHeaderCountsTowardsTheSaveProgress) {
  testsupport::ScratchDir dir;
  auto create = [&](const char* name) {
    const std::string path = dir.file(name);
    unsigned char pascal[256];
    pascal[0] = static_cast<unsigned char>(path.size());
    std::memcpy(pascal + 1, path.data(), path.size());
    return HCreate(pascal, 0, 0x5A564C4B, 0x4C495343);
  };
  const unsigned char caption[] = "\x04Save";
  TbProgressBegin(caption, 1000.0f);
  ASSERT_TRUE(TbProgressActive());
  // The bar takes a step at most every few milliseconds.
  KernelClockAdvance(50);
  ASSERT_EQ(create("a.k3d"), noErr);
  const float first = TbProgressValue();
  KernelClockAdvance(50);
  ASSERT_EQ(create("b.k3d"), noErr);
  EXPECT_FLOAT_EQ(TbProgressValue() - first, 8.0f);
  EXPECT_EQ(testsupport::ReadFileBytes(dir.file("b.k3d")).size(), 8u);
  TbProgressEnd();
}

}  // namespace
}  // namespace apptest
