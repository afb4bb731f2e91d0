// The GDI devices on 24-bit memory contexts: the procedure-player swap,
// fill modes, the clip stack, rounding to device units, path results, the
// simple and unculled devices' images and the DC device's sketch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "color/palctx.h"
#include "gdiutils/gdudc.h"
#include "gdiutils/gdufill.h"
#include "raster/rbbitmap.h"
#include "raster/rbimgobj.h"
#include "tests/gdiutils/dc/dcfixture.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxentry.h"
#include "udxutils/udxfill.h"
#include "udxutils/udxgdidev.h"

using gdutest::MemoryDC;

namespace {

int32_t Nested(void*, uintptr_t, void*) { return 1; }
int32_t Contents(void*, uintptr_t, void*) { return 2; }

class GdiDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The renderer with stand-in services (no fonts or pictures needed).
    const GduServiceHooks hooks = gdutest::RecordingServices();
    GduSetServiceHooks(&hooks);
    ASSERT_EQ(GduStartup(), 1);
    dc_ = new MemoryDC(100, 100);
    dc_->YUp();
    colours_ = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
    ASSERT_NE(colours_, nullptr);
    UdxGdiParamsInit(&params_, dc_->surface, colours_);
  }
  void TearDown() override {
    PalCloseContext(colours_);
    delete dc_;
    GduShutdown();
    GduSetServiceHooks(nullptr);
  }
  UdxGdiDevice* Device(UdxDeviceHandle* h) { return dynamic_cast<UdxGdiDevice*>(h->FindLast()); }
  static FillRecord Uniform(int r, int g, int b) {
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
    const ColourRecord c = ClrMakeRgb(r, g, b);
    ClrRecordStore(&c, fill.bytes + 4);
    return fill;
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < dc_->height; ++y)
      for (int x = 0; x < dc_->width; ++x) n += dc_->At(x, y) == c;
    return n;
  }

  MemoryDC* dc_ = nullptr;
  PaletteContext* colours_ = nullptr;
  UdxGdiParams params_{};
};

TEST_F(GdiDeviceTest, TheDevicePutsItsOwnPlayerInAndTheCallersBack) {
  params_.player = UdxProcedurePlayer{Nested, Contents, nullptr, nullptr, &params_};
  const UdxProcedurePlayer before = params_.player;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  ASSERT_NE(h, nullptr);
  EXPECT_NE(params_.player.renderNested, before.renderNested);
  EXPECT_NE(params_.player.context, before.context);
  // Contents go to the caller's callbacks.
  EXPECT_EQ(Device(h)->DrawContents(5), 2);
  UdxDestroyDevice(h);
  EXPECT_EQ(params_.player.renderNested, before.renderNested);
  EXPECT_EQ(params_.player.contents, before.contents);
  EXPECT_EQ(params_.player.context, before.context);
}

TEST_F(GdiDeviceTest, PolyFillModesAndTheRecordsMode) {
  params_.polyFillMode = WINDING;
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetPolyFillMode(dc_->dc), WINDING);
  EXPECT_EQ(Device(h)->SetPolyFillMode(0), 1);
  EXPECT_EQ(GetPolyFillMode(dc_->dc), ALTERNATE);
  EXPECT_EQ(Device(h)->SetPolyFillMode(2), 0);
  EXPECT_EQ(GetPolyFillMode(dc_->dc), ALTERNATE);
  EXPECT_EQ(Device(h)->SetPolyFillMode(1), 1);
  EXPECT_EQ(GetPolyFillMode(dc_->dc), WINDING);
  EXPECT_EQ(Device(h)->RestorePolyFillMode(), 1);
  EXPECT_EQ(GetPolyFillMode(dc_->dc), WINDING);
  UdxDestroyDevice(h);
}

// The chain's fill rule reaches every fill of the path renderer: a square
// with an inner square turned the same way is filled whole under winding
// and keeps its hole under alternate, through DrawPath and FillPathColour
// alike; the caller's record keeps its own mode once the device is gone.
TEST_F(GdiDeviceTest, TheWindingRuleReachesPathFills) {
  const POINT pts[10] = {{10, 10}, {90, 10}, {90, 90}, {10, 90}, {10, 10},
                         {30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}};
  const BYTE types[10] = {0x0A, 0x40, 0x40, 0x40, 0x48, 0x08, 0x40, 0x40, 0x40, 0x48};
  const RECT bounds{10, 90, 90, 10};
  // Each road fills the path in the colour with the device's fill rule.
  const struct {
    const char* road;
    int32_t (*fill)(UdxDeviceHandle*, const POINT*, const BYTE*, const RECT*, COLORREF);
  } roads[] = {
      {"DrawPath",
       [](UdxDeviceHandle* h, const POINT* p, const BYTE* t, const RECT* b, COLORREF c) {
         FillRecord fill = Uniform(GetRValue(c), GetGValue(c), GetBValue(c));
         UdxStyle style{&fill, nullptr, nullptr, 0, 0};
         return UdxDrawPath(h, &style, 10, p, t, b, nullptr);
       }},
      {"FillPathColour",
       [](UdxDeviceHandle* h, const POINT* p, const BYTE* t, const RECT*, COLORREF c) {
         const ColourRecord colour = ClrMakeRgb(GetRValue(c), GetGValue(c), GetBValue(c));
         return h->FindLast()->FillPathColour(p, t, 10, &colour);
       }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.road);
    dc_->Clear(RGB(255, 255, 255));
    ASSERT_EQ(params_.polyFillMode, ALTERNATE);
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
    ASSERT_NE(h, nullptr);
    // Winding: the inner square is filled with the outer one.
    EXPECT_EQ(h->SetPolyFillMode(1), 1);
    EXPECT_EQ(params_.polyFillMode, WINDING);
    EXPECT_EQ(road.fill(h, pts, types, &bounds, RGB(255, 0, 0)), 0);
    EXPECT_EQ(dc_->At(50, 50), RGB(255, 0, 0));
    EXPECT_EQ(dc_->At(20, 20), RGB(255, 0, 0));
    // Back to the record's alternate: the same path in blue paints the
    // ring only, the red centre stays.
    EXPECT_EQ(h->RestorePolyFillMode(), 1);
    EXPECT_EQ(params_.polyFillMode, ALTERNATE);
    EXPECT_EQ(road.fill(h, pts, types, &bounds, RGB(0, 0, 255)), 0);
    EXPECT_EQ(dc_->At(50, 50), RGB(255, 0, 0));
    EXPECT_EQ(dc_->At(20, 20), RGB(0, 0, 255));
    EXPECT_GT(Count(RGB(255, 0, 0)), 1400);
    EXPECT_GT(Count(RGB(0, 0, 255)), 4600);
    // A device destroyed under winding leaves the caller's mode in place.
    EXPECT_EQ(h->SetPolyFillMode(1), 1);
    UdxDestroyDevice(h);
    EXPECT_EQ(params_.polyFillMode, ALTERNATE);
  }
}

TEST_F(GdiDeviceTest, ClipStackKindsAndLargePaths) {
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  ASSERT_NE(h, nullptr);
  UdxGdiDevice* d = Device(h);
  EXPECT_EQ(d->ClearClipping(), 0);
  UdxClipRegion range{};
  range.kind = UDX_CLIP_YRANGE;
  EXPECT_EQ(d->SetClipPath(&range), 600);
  UdxClipRegion rect{};
  rect.kind = UDX_CLIP_RECT;
  rect.left = 10;
  rect.right = 30;
  rect.bottom = 10;
  rect.top = 30;
  // The surface keeps ten saved states: the eleventh region is refused
  // by the renderer, and nothing was written past the stack.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(d->SetClipPath(&rect), 0) << i;
  EXPECT_EQ(d->SetClipPath(&rect), 600);
  EXPECT_EQ(d->ClipDepth(), 10);
  const ColourRecord red = ClrMakeRgb(255, 0, 0);
  const POINT all[4] = {{0, 0}, {99, 0}, {99, 99}, {0, 99}};
  EXPECT_EQ(d->FillPolygons(all, 4, &red), 0);
  EXPECT_EQ(dc_->At(20, 80), RGB(255, 0, 0));  // y up: logical 20 is row 79
  EXPECT_EQ(dc_->At(50, 50), RGB(255, 255, 255));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(d->ClearClipping(), 0);
  EXPECT_EQ(d->ClipDepth(), 0);
  // A clip path of 120 small squares: past the old 100-count buffer and
  // past the renderer's 50 polygons on displays, refused with 600.
  std::vector<POINT> pts;
  std::vector<BYTE> types;
  for (int i = 0; i < 120; ++i) {
    const int x = (i % 12) * 8, y = (i / 12) * 8;
    const POINT sq[5] = {{x, y}, {x + 4, y}, {x + 4, y + 4}, {x, y + 4}, {x, y}};
    for (int k = 0; k < 5; ++k) {
      pts.push_back(sq[k]);
      types.push_back(k == 0 ? 0x02 : k == 4 ? 0x48 : 0x40);
    }
  }
  UdxClipRegion many = UdxPathRegion(int(pts.size()), pts.data(), types.data());
  EXPECT_EQ(d->SetClipPath(&many), 600);
  EXPECT_EQ(d->ClipDepth(), 0);
  UdxDestroyDevice(h);
}

TEST_F(GdiDeviceTest, ShortVectorsRoundToOneDeviceUnit) {
  dc_->YUp(10);  // ten logical units a pixel
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  ASSERT_NE(h, nullptr);
  struct Case {
    POINT vector, want;
  } cases[] = {{{3, 0}, {10, 0}}, {{0, -4}, {0, -10}}, {{-2, 7}, {-10, 10}}, {{25, 0}, {20, 0}}, {{0, 0}, {0, 0}}};
  for (const Case& c : cases) {
    const POINT origin{50, 50};
    POINT p{origin.x + c.vector.x, origin.y + c.vector.y};
    EXPECT_EQ(Device(h)->RoundToDeviceUnits(&origin, &p), 1);
    EXPECT_EQ(p.x - origin.x, c.want.x) << c.vector.x << "," << c.vector.y;
    EXPECT_EQ(p.y - origin.y, c.want.y) << c.vector.x << "," << c.vector.y;
  }
  UdxDestroyDevice(h);
}

TEST_F(GdiDeviceTest, DrawPathReportsTheRenderersFailure) {
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  ASSERT_NE(h, nullptr);
  FillRecord red = Uniform(255, 0, 0);
  UdxStyle style{&red, nullptr, nullptr, 0, 0};
  const POINT pts[5] = {{10, 10}, {40, 10}, {40, 40}, {10, 40}, {10, 10}};
  const BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
  const RECT bounds{10, 40, 40, 10};
  EXPECT_EQ(Device(h)->DrawPath(&style, 5, pts, types, &bounds, nullptr), 0);
  EXPECT_GT(Count(RGB(255, 0, 0)), 800);
  // Without the renderer's state every path fails: 100, not 0.
  GduShutdown();
  EXPECT_EQ(Device(h)->DrawPath(&style, 5, pts, types, &bounds, nullptr), 100);
  ASSERT_EQ(GduStartup(), 1);
  UdxDestroyDevice(h);
}

TEST_F(GdiDeviceTest, CapabilitiesOfTheThreeDevices) {
  UdxDeviceHandle* g = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  ASSERT_NE(g, nullptr);
  for (int cap : {1, 2, 4, 6, 13, 14, 22}) EXPECT_EQ(Device(g)->QueryCapability(cap, nullptr), 0) << cap;
  for (int cap : {3, 7, 8, 9, 10, 11, 12, 15, 19, 20, 21}) EXPECT_EQ(Device(g)->QueryCapability(cap, nullptr), 1);
  EXPECT_EQ(Device(g)->QueryCapability(5, nullptr), 0);
  FillRecord ps{};
  FillSetI16(&ps, FILL_OFF_TYPE, FILL_POSTSCRIPT);
  EXPECT_EQ(Device(g)->QueryCapability(5, &ps), 1);
  params_.postScriptFill = 1;
  EXPECT_EQ(Device(g)->QueryCapability(5, &ps), 0);
  UdxDestroyDevice(g);
  UdxDeviceHandle* s = UdxCreateDevice(UDX_DEVICE_GDI_SIMPLE, &params_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Device(s)->QueryCapability(15, nullptr), 1);
  EXPECT_EQ(Device(s)->QueryCapability(3, nullptr), 0);
  EXPECT_EQ(Device(s)->GetThinLineLimit(), 8);
  UdxClipRegion rect{};
  rect.kind = UDX_CLIP_RECT;
  EXPECT_EQ(Device(s)->SetClipPath(&rect), 202);
  const RECT far{100000, 200000, 200000, 100000};
  EXPECT_EQ(Device(s)->IsVisible(&far), 1);
  UdxDestroyDevice(s);
  UdxDeviceHandle* u = UdxCreateDevice(UDX_DEVICE_GDI_UNCULLED, &params_);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(Device(u)->IsVisible(&far), 1);
  UdxDestroyDevice(u);
  UdxDeviceHandle* g2 = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  EXPECT_EQ(Device(g2)->IsVisible(&far), 0);
  UdxDestroyDevice(g2);
}

// An RGB picture, left half red, right half blue.
ImageObject* HalfImage() {
  RasterBitmap* b = RasterCreateBitmap(RASTER_RGB, 8, 8, 0, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = RasterPixelAddress(b, x, y);
      p[0] = x < 4 ? 0 : 255;
      p[1] = 0;
      p[2] = x < 4 ? 255 : 0;
    }
  ImageObject* o = ImgCreateFromBitmap(b);
  RasterFreeBitmap(b);
  return o;
}

TEST_F(GdiDeviceTest, SimpleDeviceDrawsOnlyAxisAlignedImages) {
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI_SIMPLE, &params_);
  ASSERT_NE(h, nullptr);
  ImageObject* image = HalfImage();
  ASSERT_NE(image, nullptr);
  const RECT rect{10, 50, 50, 10};
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotateAbout(&turn, 30000000, 30, 30);
  EXPECT_EQ(Device(h)->DrawBitmap(nullptr, image, 3, &rect, &turn, &rect, 0, 0), 0);
  EXPECT_EQ(Count(RGB(255, 255, 255)), 100 * 100);
  const RECT flat{10, 10, 50, 10};
  EXPECT_EQ(Device(h)->DrawBitmap(nullptr, image, 3, &flat, nullptr, &flat, 0, 0), 0);
  EXPECT_EQ(Count(RGB(255, 255, 255)), 100 * 100);
  EXPECT_EQ(Device(h)->DrawBitmap(nullptr, image, 3, &rect, nullptr, &rect, 0, 0), 0);
  // y up: logical (20, 30) is row 69.
  EXPECT_EQ(dc_->At(20, 69), RGB(255, 0, 0));
  EXPECT_EQ(dc_->At(40, 69), RGB(0, 0, 255));
  EXPECT_NEAR(Count(RGB(255, 0, 0)), 800, 100);
  ImgRelease(image);
  UdxDestroyDevice(h);
}

// A fountain-filled text group opens the fill over the bounds and closes
// it at its end; paths inside it go with the black substitute fill and
// show the fountain through them.
TEST_F(GdiDeviceTest, FountainTextGroupsPaintThroughTheirPaths) {
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  ASSERT_NE(h, nullptr);
  UdxDevice* d = h->FindLast();
  FillRecord fountain = gdutest::Fountain(FOUNTAIN_LINEAR, 8);
  OutlineRecord outline{};
  outline.flags = OUTLINE_SOLID;
  outline.colour = ClrMakeRgb(0, 255, 0);
  UdxStyle style{&fountain, &outline, nullptr, 0, 0};
  const RECT bounds{0, 99, 99, 0};
  ASSERT_EQ(d->BeginTextGroup(&style, nullptr, &bounds), 0);
  EXPECT_LT(Count(RGB(255, 255, 255)), 100 * 100 / 2);  // the first pass
  FillRecord green = Uniform(0, 255, 0);
  UdxStyle inside{&green, &outline, nullptr, 0, 0};
  const POINT pts[5] = {{20, 20}, {60, 20}, {60, 60}, {20, 60}, {20, 20}};
  const BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
  EXPECT_EQ(d->DrawPath(&inside, 5, pts, types, &bounds, nullptr), 0);
  ASSERT_EQ(d->EndTextGroup(), 0);
  EXPECT_EQ(Count(RGB(0, 255, 0)), 0);
  EXPECT_EQ(dc_->At(80, 10), RGB(255, 255, 255));
  EXPECT_EQ(dc_->At(10, 90), RGB(255, 255, 255));
  EXPECT_NE(dc_->At(40, 60), RGB(255, 255, 255));
  EXPECT_NE(dc_->At(40, 60), RGB(0, 0, 0));
  UdxDestroyDevice(h);
}

// RenderNested draws through a new type-1 chain on the target surface
// with the caller's own player: the callback's answer comes back.
int32_t g_nestedCalls = 0;
UdxDeviceHandle* g_nestedHandle = nullptr;
int32_t NestedDraw(void* handle, uintptr_t argument, void*) {
  ++g_nestedCalls;
  g_nestedHandle = static_cast<UdxDeviceHandle*>(handle);
  return static_cast<int32_t>(argument);
}

TEST_F(GdiDeviceTest, NestedRenderingsAndViewMappings) {
  params_.player = UdxProcedurePlayer{NestedDraw, nullptr, nullptr, nullptr, nullptr};
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  ASSERT_NE(h, nullptr);
  MemoryDC other(20, 20);
  g_nestedCalls = 0;
  EXPECT_EQ(Device(h)->RenderNested(other.surface, 7), 7);
  EXPECT_EQ(g_nestedCalls, 1);
  EXPECT_NE(g_nestedHandle, h);
  // Through the parameter record's player, as a client would.
  EXPECT_EQ(params_.player.renderNested(other.surface, 9, params_.player.context), 9);
  EXPECT_EQ(g_nestedCalls, 2);
  const UdxViewMapping m{1, 2, 300, -400, 5, 6, 70, 80};
  EXPECT_EQ(Device(h)->SetViewMapping(&m), 1);
  UdxViewMapping back{};
  EXPECT_EQ(Device(h)->GetViewMapping(&back), 1);
  EXPECT_EQ(std::memcmp(&m, &back, sizeof m), 0);
  UdxDestroyDevice(h);
}

// The client-drawn tile fills: the path renderer reaches the contents
// through the device, which plays them with the caller's player onto a
// nested device on the tile's surface.  The contents here: the left half of
// their 100 x 100 rectangle red, the right half green.
std::vector<uintptr_t> g_contentsAsked;
int32_t DrawHalves(void* handle, uintptr_t contents, void*) {
  g_contentsAsked.push_back(contents);
  auto* h = static_cast<UdxDeviceHandle*>(handle);
  const RECT bounds{0, 100, 100, 0};
  for (int half = 0; half < 2; ++half) {
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
    const ColourRecord c = half ? ClrMakeRgb(0, 255, 0) : ClrMakeRgb(255, 0, 0);
    ClrRecordStore(&c, fill.bytes + 4);
    UdxStyle style{&fill, nullptr, nullptr, 0, 0};
    const RECT part{half * 50, 100, half * 50 + 50, 0};
    if (UdxDrawRectPath(h, &style, &part, &bounds, nullptr) != 0) return 0;
  }
  return 1;
}

TEST_F(GdiDeviceTest, ClientTileFillsDrawTheirContentsInsideThePath) {
  params_.player = UdxProcedurePlayer{DrawHalves, nullptr, nullptr, nullptr, nullptr};
  for (int type : {FILL_COLORBITMAP, FILL_VECTOR, FILL_TEXTURE}) {
    SCOPED_TRACE(type);
    dc_->Clear(RGB(255, 255, 255));
    g_contentsAsked.clear();
    UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
    ASSERT_NE(h, nullptr);
    // One 80 x 60 tile (a texture always takes the path's box) of contents 7.
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, type);
    FillSetI32(&fill, FILL_OFF_CONTENTS, 7);
    FillSetI32(&fill, FILL_OFF_TILE_CELL, 80);
    FillSetI32(&fill, FILL_OFF_TILE_CELL + 4, 60);
    FillSetI32(&fill, 24, 0);
    FillSetI32(&fill, 28, 100);
    FillSetI32(&fill, 32, 100);
    FillSetI32(&fill, 36, 0);
    UdxStyle style{&fill, nullptr, nullptr, 0, 0};
    const RECT path{10, 70, 90, 10};
    ASSERT_EQ(UdxDrawRectPath(h, &style, &path, &path, nullptr), 0);
    ASSERT_FALSE(g_contentsAsked.empty());
    EXPECT_EQ(g_contentsAsked[0], 7u);
    // Left of the tile's middle red, right of it green, outside the path
    // the paper.
    EXPECT_EQ(dc_->At(20, 50), RGB(255, 0, 0));
    EXPECT_EQ(dc_->At(80, 50), RGB(0, 255, 0));
    EXPECT_EQ(dc_->At(5, 50), RGB(255, 255, 255));
    EXPECT_EQ(dc_->At(50, 95), RGB(255, 255, 255));
    UdxDestroyDevice(h);
  }
}

class DcDeviceTest : public GdiDeviceTest {};

TEST_F(DcDeviceTest, DotModeDrawsOnlyTheNodesAndFillsAreIgnored) {
  UdxDcParams p{dc_->surface, colours_, 1, 0};
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_DC, &p);
  ASSERT_NE(h, nullptr);
  FillRecord red = Uniform(255, 0, 0);
  OutlineRecord blue{};
  blue.flags = OUTLINE_SOLID;
  blue.colour = ClrMakeRgb(0, 0, 255);
  UdxStyle style{&red, &blue, nullptr, 0, 0};
  const POINT pts[5] = {{10, 10}, {60, 10}, {60, 60}, {10, 60}, {10, 10}};
  const BYTE types[5] = {0x0A, 0x40, 0x40, 0x40, 0x48};
  EXPECT_EQ(UdxComment(h, "d", 1), 0);
  EXPECT_EQ(UdxDrawPath(h, &style, 5, pts, types, nullptr, nullptr), 0);
  EXPECT_EQ(Count(RGB(255, 0, 0)), 0);
  EXPECT_EQ(Count(RGB(0, 0, 255)), 4);
  EXPECT_EQ(UdxComment(h, "e", 1), 0);
  EXPECT_EQ(UdxDrawPath(h, &style, 5, pts, types, nullptr, nullptr), 0);
  EXPECT_GT(Count(RGB(0, 0, 255)), 150);
  EXPECT_EQ(Count(RGB(255, 0, 0)), 0);
  UdxDestroyDevice(h);
}

TEST_F(DcDeviceTest, RotatedImagesAreGreyOutlinesAndASurfaceIsNeeded) {
  UdxDcParams p{dc_->surface, colours_, 1, 0};
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_DC_EX, &p);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->FindLast()->QueryCapability(17, nullptr), 1);
  ImageObject* image = HalfImage();
  const RECT rect{20, 60, 60, 20};
  XfMatrix turn;
  XfSetIdentity(&turn);
  XfRotateAbout(&turn, 30000000, 40, 40);
  EXPECT_EQ(UdxDrawBitmap(h, nullptr, image, 3, &rect, &turn, &rect, 0, 0), 0);
  EXPECT_GT(Count(RGB(192, 192, 192)), 800);
  EXPECT_EQ(Count(RGB(255, 0, 0)), 0);
  ImgRelease(image);
  UdxDestroyDevice(h);
  UdxDcParams none{nullptr, nullptr, 1, 0};
  EXPECT_EQ(UdxCreateDevice(UDX_DEVICE_DC, &none), nullptr);
}

}  // namespace
