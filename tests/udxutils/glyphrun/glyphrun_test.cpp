// The glyph-run renderer on a memory context: runs split by angle, small
// glyphs, the road chosen by outline and settings, fills that draw nothing,
// the mapping normalisation, and text of the GDI device.
#include <gtest/gtest.h>

#include <vector>

#include "color/palctx.h"
#include "fontman/fmmetrics.h"
#include "gdiutils/gdudcint.h"
#include "gdiutils/gdufill.h"
#include "tests/fontman/fmfixture.h"
#include "tests/gdiutils/dc/dcfixture.h"
#include "udxutils/gduglyphs.h"
#include "udxutils/udxhandle.h"
#include "udxutils/udxgdidev.h"

using gdutest::MemoryDC;

namespace {

// The glyph hook is a plain function without a context argument, so what it sees goes into
// globals. SetUp clears the run list, which keeps tests independent.
std::vector<int> g_runs;
SIZE g_viewport;

// Stands in for the real text output: it notes the length of the run and draws nothing. Coloured
// pixels in a hooked test therefore come from the boxes or the path road, never from text.
int32_t RecordRun(DrawSurface* surface, int32_t, int32_t count, const uint16_t*, const POINT*) {
  g_runs.push_back(count);
  // The extent has to be read during the call, because the renderer puts the caller's mapping back
  // before it returns.
  SurfGetViewportExt(surface, &g_viewport);
  return 1;
}

class GlyphRunTest : public FontManagerTest {
 protected:
  // The service hooks go in before GduStartup, and the surface and palette exist before the
  // parameters that refer to them. TearDown undoes this in roughly the reverse order.
  void SetUp() override {
    FontManagerTest::SetUp();
    const GduServiceHooks hooks = gdutest::RecordingServices();
    GduSetServiceHooks(&hooks);
    ASSERT_EQ(GduStartup(), 1);
    dc_ = new MemoryDC(200, 120);
    // The surface is thus 20,000 by 12,000 units, with y growing upwards.
    dc_->YUp(100);  // 100 units a pixel
    colours_ = PalOpenContext(nullptr, nullptr, PAL_TYPE_CUSTOM);
    UdxGdiParamsInit(&params_, dc_->surface, colours_);
    g_runs.clear();
  }
  void TearDown() override {
    // Clears the hook that a test may have set through Hook, so that it cannot leak into the next
    // test.
    GduSetGlyphHooks(nullptr);
    PalCloseContext(colours_);
    delete dc_;
    GduShutdown();
    GduSetServiceHooks(nullptr);
    FontManagerTest::TearDown();
  }
  static FillRecord Uniform(int r, int g, int b) {
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
    const ColourRecord c = ClrMakeRgb(r, g, b);
    ClrRecordStore(&c, fill.bytes + 4);
    return fill;
  }
  // Counts exact matches only; a pixel blended at a glyph's edge is left out, which is why the
  // tests compare with loose lower bounds.
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < dc_->height; ++y)
      for (int x = 0; x < dc_->width; ++x) n += dc_->At(x, y) == c;
    return n;
  }
  // The size is in logical units, not points: 2000 at 100 units a pixel gives 20 pixels.
  UdxCharSettings Settings(int size) {
    UdxCharSettings s{};
    s.face = sans_;
    s.size = size;
    s.styleWord = FM_STYLE_REGULAR;
    return s;
  }
  // Tests opt in to recording. One that needs real glyph pixels leaves this out.
  void Hook() {
    const GduGlyphHooks hooks{RecordRun};
    GduSetGlyphHooks(&hooks);
  }

  MemoryDC* dc_ = nullptr;
  PaletteContext* colours_ = nullptr;
  UdxGdiParams params_{};
};

const uint16_t kCodes[5] = {'a', 'b', 'c', 'd', 'e'};
const POINT kAt[5] = {{1000, 3000}, {3000, 3000}, {5000, 3000}, {7000, 3000}, {9000, 3000}};

TEST_F(GlyphRunTest, RunsSplitWhereTheAngleChanges) {
  Hook();
  UdxCharSettings s = Settings(2000);
  FontHandle font = FmSelectFace(dc_->surface, sans_, FM_STYLE_REGULAR, 2000, nullptr, 0, FALSE);
  FillRecord red = Uniform(255, 0, 0);
  // Angles are in millionths of a degree. Only neighbours are joined: the last glyph has angle 0
  // like the first two but still forms its own run, giving 2, 2, 1.
  const int32_t angles[5] = {0, 0, 90000000, 90000000, 0};
  EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 5, kAt, nullptr, angles, &red, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_EQ(g_runs, (std::vector<int>{2, 2, 1}));
  // A count of 0 draws nothing and succeeds.
  g_runs.clear();
  EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 0, kAt, nullptr, angles, &red, nullptr, 0, nullptr, nullptr), 1);
  EXPECT_TRUE(g_runs.empty());
  FmReleaseFont(font);
}

TEST_F(GlyphRunTest, SmallGlyphsBecomeBoxesOnlyUnderALimit) {
  Hook();
  UdxCharSettings s = Settings(2000);  // 20 pixels
  FontHandle font = FmSelectFace(dc_->surface, sans_, FM_STYLE_REGULAR, 2000, nullptr, 0, FALSE);
  FillRecord red = Uniform(255, 0, 0);
  // A limit of 0 switches the boxes off, so all five glyphs go out as one text run.
  params_.smallTextLimit = 0;
  EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 5, kAt, nullptr, nullptr, &red, nullptr, 0, nullptr, nullptr),
            1);
  EXPECT_EQ(g_runs, (std::vector<int>{5}));
  g_runs.clear();
  params_.smallTextLimit = 50;  // every glyph below 50 pixels: boxes
  EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 5, kAt, nullptr, nullptr, &red, nullptr, 0, nullptr, nullptr),
            1);
  EXPECT_TRUE(g_runs.empty());
  // A box is about 6.7 by 13.3 pixels, near 88 in area, so 50 for each glyph leaves room for
  // rounding.
  EXPECT_GT(Count(RGB(255, 0, 0)), 5 * 50);
  POINT box[5];
  EXPECT_EQ(GduGlyphIsTiny(&params_, 2000, &kAt[0], nullptr, box), 1);
  // The box is one third of the size wide and two thirds high, both truncated: 2000 / 3 = 666 and
  // 4000 / 3 = 1333. Corner 2 lies diagonally opposite the glyph's position.
  EXPECT_EQ(box[2].x, kAt[0].x + 666);
  EXPECT_EQ(box[2].y, kAt[0].y + 1333);
  // The glyph's 20 pixels are not below 10, so it stays text.
  params_.smallTextLimit = 10;
  EXPECT_EQ(GduGlyphIsTiny(&params_, 2000, &kAt[0], nullptr, box), 0);
  FmReleaseFont(font);
}

TEST_F(GlyphRunTest, OnAMetafileNothingIsTiny) {
  DrawSurface* meta = SurfCreateMetafile(nullptr);
  ASSERT_NE(meta, nullptr);
  UdxGdiParams mp{};
  UdxGdiParamsInit(&mp, meta, colours_);
  mp.smallTextLimit = 100000;
  POINT box[5];
  EXPECT_EQ(GduGlyphIsTiny(&mp, 10, &kAt[0], nullptr, box), 0);
  params_.smallTextLimit = 100000;
  // Same size and limit on the memory surface give 1, which shows that the metafile, and not the
  // numbers, made the answer 0 above.
  EXPECT_EQ(GduGlyphIsTiny(&params_, 10, &kAt[0], nullptr, box), 1);
  // CloseMetaFile ends the recording and uses up the device context; the metafile handle it
  // returns must be deleted separately. The surface's hdc is then cleared so that SurfDelete does
  // not meet a dead handle.
  DeleteMetaFile(CloseMetaFile(meta->hdc));
  meta->hdc = nullptr;
  SurfDelete(meta);
}

TEST_F(GlyphRunTest, OutlinesSettingsAndNestingTakeThePathRoad) {
  Hook();
  UdxCharSettings s = Settings(4000);
  FontHandle font = FmSelectFace(dc_->surface, sans_, FM_STYLE_REGULAR, 4000, nullptr, 0, FALSE);
  FillRecord red = Uniform(255, 0, 0);
  OutlineRecord outline{};
  outline.flags = OUTLINE_SOLID;
  outline.colour = ClrMakeRgb(0, 0, 255);
  // The record starts zeroed, and an all-zero matrix is not the identity, so the pen matrix has to
  // be set explicitly.
  XfSetIdentity(&outline.penMatrix);
  outline.nibStretch = 100;
  // Covers the whole surface: 200 x 100 by 120 x 100 units, with the larger y as top because y
  // grows upwards.
  const RECT bounds{0, 12000, 20000, 0};
  // A visible outline: path road even with a uniform fill.
  EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 2, kAt, nullptr, nullptr, &red, &outline, 0, &bounds, nullptr),
            1);
  EXPECT_TRUE(g_runs.empty());
  EXPECT_GT(Count(RGB(255, 0, 0)), 50);
  EXPECT_GT(Count(RGB(0, 0, 255)), 20);
  // The nesting word, and the renderer's "FontRasterizer" 0, likewise.
  params_.nested = 1;
  EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 2, kAt, nullptr, nullptr, &red, nullptr, 0, &bounds, nullptr), 1);
  EXPECT_TRUE(g_runs.empty());
  params_.nested = 0;
  // This switch lives in global state, not in params_, so it affects every later draw until it is
  // set back.
  GduState().fontRasterizer = 0;
  EXPECT_EQ(GduFontRasterizer(), 0);
  EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 2, kAt, nullptr, nullptr, &red, nullptr, 0, &bounds, nullptr), 1);
  EXPECT_TRUE(g_runs.empty());
  // With the nesting word and the switch both restored, the same call takes the text road again,
  // so nothing else in the setup was forcing paths.
  GduState().fontRasterizer = 1;
  EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 2, kAt, nullptr, nullptr, &red, nullptr, 0, &bounds, nullptr), 1);
  EXPECT_EQ(g_runs, (std::vector<int>{2}));
  FmReleaseFont(font);
}

TEST_F(GlyphRunTest, FillsWithoutABrushDrawNothing) {
  Hook();
  UdxCharSettings s = Settings(4000);
  FontHandle font = FmSelectFace(dc_->surface, sans_, FM_STYLE_REGULAR, 4000, nullptr, 0, FALSE);
  for (int type : {3, 4, 5}) {
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, type);
    // Drawing nothing still counts as success. Both checks below are needed: the hook leaves no
    // pixels, so a white surface alone would not show that no run was sent.
    EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 5, kAt, nullptr, nullptr, &fill, nullptr, 0, nullptr, nullptr),
              1);
  }
  EXPECT_TRUE(g_runs.empty());
  EXPECT_EQ(Count(RGB(255, 255, 255)), 200 * 120);
  FmReleaseFont(font);
}

TEST_F(GlyphRunTest, MappingIsNormalisedForTheCallOnly) {
  Hook();
  UdxCharSettings s = Settings(100);
  FontHandle font = FmSelectFace(dc_->surface, sans_, FM_STYLE_REGULAR, 100, nullptr, 0, FALSE);
  FillRecord red = Uniform(255, 0, 0);
  struct Case {
    SIZE window, viewport;
    // The viewport's y extent as the hook must see it. The first case is already negative and
    // stays so; the second is 100, becomes -100 for the call, and must read 100 again afterwards.
    LONG seenY;
  } cases[] = {{{100, 100}, {100, -100}, -100}, {{100, 100}, {100, 100}, -100}};
  for (const Case& c : cases) {
    // The mode comes first, since GDI ignores extent changes under its fixed mapping modes.
    SurfSetMapMode(dc_->surface, MM_ANISOTROPIC);
    SurfSetWindowExt(dc_->surface, c.window.cx, c.window.cy, nullptr);
    SurfSetViewportExt(dc_->surface, c.viewport.cx, c.viewport.cy, nullptr);
    g_runs.clear();
    EXPECT_EQ(GduDrawGlyphs(&params_, font, &s, kCodes, 1, kAt, nullptr, nullptr, &red, nullptr, 0, nullptr, nullptr),
              1);
    ASSERT_EQ(g_runs.size(), 1u);
    EXPECT_EQ(g_viewport.cy, c.seenY);
    SIZE after;
    SurfGetViewportExt(dc_->surface, &after);
    EXPECT_EQ(after.cy, c.viewport.cy);
  }
  FmReleaseFont(font);
}

// "Ag" at 72 pt through the GDI device: every glyph pixel inside the
// character boxes the font manager reports.
TEST_F(GlyphRunTest, GlyphPixelsLieInsideTheCharacterBoxes) {
  dc_->YUp(2540);  // 100 dpi: 72 pt is 100 pixels
  UdxDeviceHandle* h = UdxCreateDevice(UDX_DEVICE_GDI, &params_);
  ASSERT_NE(h, nullptr);
  FillRecord black = Uniform(0, 0, 0);
  OutlineRecord outline{};
  // The blue outline is there to be ignored: any blue pixel would show that it had been drawn.
  outline.flags = OUTLINE_SOLID;
  outline.colour = ClrMakeRgb(0, 0, 255);
  UdxStyle style{&black, &outline, nullptr, 0, 0};
  const RECT bounds{0, 120 * 2540, 200 * 2540, 0};
  // The device is obtained through the handle, so it is not used after UdxDestroyDevice. Style and
  // characters go between BeginTextGroup and EndTextGroup.
  UdxDevice* d = h->FindLast();
  ASSERT_EQ(d->BeginTextGroup(&style, nullptr, &bounds), 0);
  ASSERT_EQ(d->SetCharStyle(nullptr, sans_, FM_STYLE_REGULAR, 254000, 0), 0);
  const uint16_t codes[2] = {'A', 'g'};
  WORD words[2] = {'A', 'g'};
  FmCharBox boxes[2];
  // Selected separately with the same face, style and size as the device's text, so that the boxes
  // describe the glyphs drawn.
  FontHandle font = FmSelectFace(dc_->surface, sans_, FM_STYLE_REGULAR, 254000, nullptr, 0, FALSE);
  ASSERT_TRUE(FmGetCharBoxes(font, words, 2, boxes));
  // The second glyph starts one advance to the right of the first, on the same baseline 30 pixels
  // above the bottom edge.
  const POINT at[2] = {{20 * 2540, 30 * 2540}, {20 * 2540 + boxes[0].advance, 30 * 2540}};
  EXPECT_EQ(d->DrawChars(2, codes, at), 0);
  EXPECT_EQ(d->EndTextGroup(), 0);
  UdxDestroyDevice(h);
  // Filled only (the outline of the style is not drawn).
  EXPECT_EQ(Count(RGB(0, 0, 255)), 0);
  int ink = 0, outside = 0;
  for (int y = 0; y < dc_->height; ++y)
    for (int x = 0; x < dc_->width; ++x) {
      if (dc_->At(x, y) != RGB(0, 0, 0)) continue;
      ++ink;
      // The pixel's centre in logical units. Rows count down while y grows up, so row 0 of 120
      // lies at 119.5 x 2540.
      const double lx = (x + 0.5) * 2540, ly = (dc_->height - y - 0.5) * 2540;
      bool in = false;
      for (int i = 0; i < 2; ++i) {
        // Each side gets one pixel, 2540 units, of slack for rounding. The right edge uses the
        // advance, and descent is a positive distance below the baseline.
        const double left = at[i].x + boxes[i].left - 2540, right = at[i].x + boxes[i].advance + 2540;
        const double top = at[i].y + boxes[i].ascent + 2540, bottom = at[i].y - boxes[i].descent - 2540;
        if (lx >= left && lx <= right && ly >= bottom && ly <= top) in = true;
      }
      outside += !in;
    }
  // Without a minimum of ink, an empty surface would pass the check that nothing lies outside.
  EXPECT_GT(ink, 500);
  EXPECT_EQ(outside, 0);
  FmReleaseFont(font);
}

}  // namespace
