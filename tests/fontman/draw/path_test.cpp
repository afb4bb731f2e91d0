// Which way a run of characters is drawn, and the runs of the platform's
// text output.
#include <gtest/gtest.h>

#include "fontman/fmmetrics.h"
#include "fontman/fmslot.h"
#include "tests/fontman/draw/drawfixture.h"

namespace {

class DrawPath : public DrawTest {};

// Black text on the printer with a plain font goes through the platform's
// text output and leaves the cache empty; red text on the same page is
// drawn glyph by glyph: cache entries appear and only red is painted.
TEST_F(DrawPath, PrinterBlackIsTextOutputRedIsGlyphByGlyph) {
  DrawSurface* page = Printer();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(GetDeviceCaps(page->hdc, TECHNOLOGY), DT_RASPRINTER);
  FontHandle f = SelectOn(page, 40);
  ASSERT_NE(f, 0);
  std::vector<WORD> codes = Codes("Hg");
  std::vector<POINT> at = Along(codes.size(), 100, 100, 40);

  Brush(page, RGB(0, 0, 0));
  ASSERT_TRUE(FmDrawCharRun(f, int(codes.size()), codes.data(), at.data()));
  EXPECT_EQ(GdiTextOutCalls().size(), 1u);
  EXPECT_EQ(CacheCount(), 0u);
  EXPECT_FALSE(Ink(page, RECT{90, 50, 200, 120}).empty());

  GdiClearTextOutCalls();
  Brush(page, RGB(255, 0, 0));
  at = Along(codes.size(), 100, 300, 40);
  ASSERT_TRUE(FmDrawCharRun(f, int(codes.size()), codes.data(), at.data()));
  EXPECT_TRUE(GdiTextOutCalls().empty());
  EXPECT_EQ(CacheCount(), 2u);
  // Every painted pixel is red and lies in one of the glyphs' boxes.
  std::vector<RECT> boxes;
  for (size_t i = 0; i < codes.size(); ++i) {
    LONG w, h, l, t;
    ASSERT_TRUE(FmRasterizeGlyph(page, f, codes[i], &w, &h, &l, &t));
    boxes.push_back(RECT{at[i].x + l, at[i].y - t, at[i].x + l + w, at[i].y - t + h});
  }
  const std::vector<POINT> ink = Ink(page, RECT{80, 220, 240, 340});
  ASSERT_GT(ink.size(), 100u);
  for (POINT p : ink) {
    EXPECT_EQ(Pixel(page, p.x, p.y), RGB(255, 0, 0)) << p.x << "," << p.y;
    bool inside = false;
    for (const RECT& b : boxes) inside = inside || (p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom);
    EXPECT_TRUE(inside) << p.x << "," << p.y;
  }
}

struct Case {
  const char* what;
  int surface;       // 0 memory (raster display), 1 printer
  int brush;         // 0 solid colour, 1 hatched
  COLORREF colour;
  bool squeeze;      // a transform that is not a similarity
  int height;
  bool plain;        // through the platform's text output
};

class DrawPathCases : public DrawTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DrawPathCases, ChoosesThePath) {
  const Case& c = GetParam();
  DrawSurface* s = c.surface == 0 ? Memory(400, 300) : Printer();
  ASSERT_NE(s, nullptr);
  if (c.brush == 1) {
    HBRUSH b = CreateHatchBrush(HS_CROSS, c.colour);
    objects_.push_back(b);
    SelectObject(s->hdc, b);
  } else {
    Brush(s, c.colour);
  }
  XfMatrix xf;
  XfSetIdentity(&xf);
  if (c.squeeze) XfScaleAbout(&xf, 0.5, 1.0, 0, 0);
  FontHandle f = SelectOn(s, c.height, &xf);
  ASSERT_NE(f, 0);
  std::vector<WORD> codes = Codes("Ab");
  std::vector<POINT> at = Along(codes.size(), 20, 200, c.height / 2);
  CacheCount();
  ASSERT_TRUE(FmDrawCharRun(f, int(codes.size()), codes.data(), at.data())) << c.what;
  EXPECT_EQ(!GdiTextOutCalls().empty(), c.plain) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DrawPathCases,
    ::testing::Values(Case{"display, red, similarity", 0, 0, RGB(255, 0, 0), false, 40, true},
                      Case{"display, black", 0, 0, RGB(0, 0, 0), false, 40, true},
                      Case{"display, hatched brush", 0, 1, RGB(255, 0, 0), false, 40, false},
                      Case{"display, squeezed", 0, 0, RGB(255, 0, 0), true, 40, false},
                      Case{"printer, black", 1, 0, RGB(0, 0, 0), false, 40, true},
                      Case{"printer, blue", 1, 0, RGB(0, 0, 255), false, 40, false},
                      Case{"printer, black, squeezed", 1, 0, RGB(0, 0, 0), true, 40, false},
                      Case{"display, over 8000 pixels", 0, 0, RGB(0, 0, 0), false, 8100, false}),
    [](const ::testing::TestParamInfo<Case>& i) { return "Case" + std::to_string(i.index); });

// A colour the device cannot show as it is makes the brush impure.
TEST_F(DrawPath, ColourTheDeviceChangesGoesGlyphByGlyph) {
  DrawSurface* s = Memory(200, 100);
  // A 1-bit target (black and white) changes most colours.
  struct {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[2];
  } info{};
  info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 200;
  info.bmiHeader.biHeight = -100;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 1;
  void* bits = nullptr;
  HBITMAP mono = CreateDIBSection(s->hdc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  objects_.push_back(mono);
  SelectObject(s->hdc, mono);
  const COLORREF odd = RGB(200, 30, 90);
  ASSERT_NE(GetNearestColor(s->hdc, odd), odd);
  Brush(s, odd);
  FontHandle f = SelectOn(s, 30);
  std::vector<WORD> codes = Codes("Z");
  std::vector<POINT> at = Along(1, 10, 60, 0);
  ASSERT_TRUE(FmDrawCharRun(f, 1, codes.data(), at.data()));
  EXPECT_TRUE(GdiTextOutCalls().empty());
}

// 150 characters on one baseline: two calls of 99 and 51 characters; a
// character on another line starts a new run; codes outside the font's
// range are skipped.
TEST_F(DrawPath, RunsOfNinetyNineOnOneBaseline) {
  DrawSurface* s = Memory(1600, 200);
  Brush(s, RGB(0, 0, 0));
  FontHandle f = SelectOn(s, 10);
  std::vector<WORD> codes(150, WORD('x'));
  std::vector<POINT> at = Along(codes.size(), 0, 50, 10);
  ASSERT_TRUE(FmDrawCharRun(f, int(codes.size()), codes.data(), at.data()));
  EXPECT_EQ(GdiTextOutCalls(), (std::vector<UINT>{99, 51}));

  GdiClearTextOutCalls();
  codes = {'a', 'b', 'c', 'd'};
  at = {{0, 50}, {10, 50}, {20, 80}, {30, 80}};
  ASSERT_TRUE(FmDrawCharRun(f, 4, codes.data(), at.data()));
  EXPECT_EQ(GdiTextOutCalls(), (std::vector<UINT>{2, 2}));

  WORD first = 0, last = 0;
  ASSERT_TRUE(FmGetCharRange(f, &first, &last, nullptr));
  GdiClearTextOutCalls();
  codes = {'a', WORD(last + 1), 'b'};
  at = Along(3, 0, 50, 10);
  ASSERT_TRUE(FmDrawCharRun(f, 3, codes.data(), at.data()));
  EXPECT_EQ(GdiTextOutCalls(), (std::vector<UINT>{2}));
}

// Double-byte characters take two bytes of a run: a run is drawn before a
// character that would take it past 100 bytes, and the output gets one
// advance per byte.
TEST_F(DrawPath, DoubleByteRunsStopAtOneHundredBytes) {
  DrawSurface* s = Memory(1600, 100);
  Brush(s, RGB(0, 0, 0));
  FontHandle f = SelectOn(s, 10);
  ASSERT_TRUE(FmSlotMetrics(FmSlotOf(f)));
  FmSlotOf(f)->tm.tmCharSet = SHIFTJIS_CHARSET;  // the double-byte range reaches 0xFCFC
  std::vector<WORD> codes(60, WORD(0x8260));
  codes[10] = 'a';
  std::vector<POINT> at = Along(codes.size(), 0, 50, 12);
  ASSERT_TRUE(FmDrawCharRun(f, int(codes.size()), codes.data(), at.data()));
  // 49 double-byte characters and the 'a' make 99 bytes; the next one
  // would pass 100.
  EXPECT_EQ(GdiTextOutCalls(), (std::vector<UINT>{99, 20}));
}

// A turned font draws each character with a call of its own.
TEST_F(DrawPath, RotatedFontOneCallPerCharacter) {
  DrawSurface* s = Memory(400, 400);
  Brush(s, RGB(0, 0, 0));
  FontHandle f = SelectOn(s, 20, nullptr, 30000000);
  ASSERT_NE(f, 0);
  std::vector<WORD> codes = Codes("abcd");
  std::vector<POINT> at = Along(4, 100, 200, 15);
  ASSERT_TRUE(FmDrawCharRun(f, 4, codes.data(), at.data()));
  EXPECT_EQ(GdiTextOutCalls(), (std::vector<UINT>{1, 1, 1, 1}));
}

// Small capitals (asked for with the reduced case mode, which selects the
// reduced font as a linked slot): the lower-case letter is drawn with the
// linked font, the capital with the full one, and the caller's codes hold
// two capitals afterwards.
TEST_F(DrawPath, SmallCapitalsSplitTheRun) {
  DrawSurface* s = Memory(400, 200);
  Brush(s, RGB(0, 0, 0));
  FontHandle f = SelectOn(s, 60, nullptr, 0, FM_STYLE_REGULAR | FM_CASE_REDUCED);
  ASSERT_NE(f, 0);
  std::vector<WORD> codes = Codes("Ab");
  std::vector<POINT> at = {{20, 150}, {220, 150}};
  ASSERT_TRUE(FmDrawCharRun(f, 2, codes.data(), at.data()));
  EXPECT_EQ(codes, (std::vector<WORD>{'A', 'B'}));
  EXPECT_EQ(GdiTextOutCalls(), (std::vector<UINT>{1, 1}));
  // The B is smaller than the A.
  auto heightOf = [&](RECT r) {
    int top = 1000, bottom = -1;
    for (POINT p : Ink(s, r)) {
      top = std::min<int>(top, p.y);
      bottom = std::max<int>(bottom, p.y);
    }
    return bottom - top;
  };
  const int a = heightOf(RECT{0, 0, 200, 200}), b = heightOf(RECT{200, 0, 400, 200});
  EXPECT_GT(a, 30);
  EXPECT_LT(b, a);
  EXPECT_GT(b, a / 2);
}

TEST_F(DrawPath, CaseModesUpperCaseInPlace) {
  DrawSurface* s = Memory(400, 200);
  Brush(s, RGB(0, 0, 0));
  for (FM_STYLE mode : {FM_CASE_REDUCED, FM_CASE_CAPITALS}) {
    FontHandle f = SelectOn(s, 30, nullptr, 0, FM_STYLE_REGULAR | mode);
    ASSERT_NE(f, 0);
    std::vector<WORD> codes = Codes("aB1z");
    std::vector<POINT> at = Along(4, 10, 100, 20);
    ASSERT_TRUE(FmDrawCharRun(f, 4, codes.data(), at.data()));
    EXPECT_EQ(codes, Codes("AB1Z"));
    FmReleaseFont(f);
  }
}

// A slot that owns a display information context has nothing to draw on.
TEST_F(DrawPath, DisplayModeSlotDrawsNothing) {
  FontHandle f = FmSelectFace(nullptr, sans_, FM_STYLE_REGULAR, 30, nullptr, 0, FALSE);
  ASSERT_NE(f, 0);
  std::vector<WORD> codes = Codes("A");
  std::vector<POINT> at = Along(1, 0, 0, 0);
  EXPECT_FALSE(FmDrawCharRun(f, 1, codes.data(), at.data()));
  EXPECT_TRUE(GdiTextOutCalls().empty());
}

// The advance of each character is where the next one is; the run starts
// at the first position on the baseline.
TEST_F(DrawPath, AdvancesComeFromThePositions) {
  DrawSurface* s = Memory(600, 100);
  Brush(s, RGB(0, 0, 0));
  FontHandle f = SelectOn(s, 30);
  std::vector<WORD> codes = Codes("ii");
  // Wide apart: the second i lands where its position says.
  std::vector<POINT> at = {{20, 60}, {320, 60}};
  ASSERT_TRUE(FmDrawCharRun(f, 2, codes.data(), at.data()));
  EXPECT_FALSE(Ink(s, RECT{15, 30, 40, 70}).empty());
  EXPECT_TRUE(Ink(s, RECT{50, 0, 300, 100}).empty());
  EXPECT_FALSE(Ink(s, RECT{315, 30, 340, 70}).empty());
}

}  // namespace
