// The tab ruler set: metrics, the scale arithmetic, the plain entry points,
// layout and placement, and the clamps that keep callers inside the tables.
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/user/resload.h"
#include "platform/user/wincalls.h"
#include "tests/suite/controls/ruler/rulerfix.h"

namespace rulertest {
namespace {

TEST(RulerMetrics, FromTheDialogCharHeight) {
  struct Case {
    int f, plain, compact, tall, major;
  } cases[] = {
      {13, 23, 18, 24, 7},
      {7, 14, 9, 9, 3},
      {8, 15, 13, 17, 4},  // g becomes 1 at 8; h = 7 / 8 = 0
      {16, 28, 21, 27, 8},  // h = 15 / 8 = 1
  };
  for (const Case& c : cases) {
    const RulerMetrics m = RulerMetricsFor(c.f);
    EXPECT_EQ(m.plain, c.plain) << c.f;
    EXPECT_EQ(m.corner, c.plain) << c.f;
    EXPECT_EQ(m.compact, c.compact) << c.f;
    EXPECT_EQ(m.tall, c.tall) << c.f;
    EXPECT_EQ(m.majorTick, c.major) << c.f;
    EXPECT_EQ(m.labelGap, c.f) << c.f;
  }
}

TEST(RulerScale, NiceSteps) {
  struct Case {
    double x;
    bool binary;
    double step;
  } cases[] = {
      {2.2, false, 3},        {1.0, false, 1},     {0.6, false, 1},      {0.5, false, 0.5},
      {0.3, false, 0.5},      {0.15, false, 0.2},  {0.07, false, 0.1},   {0.011, false, 0.02},
      {1.0 / 6, true, 0.25},  {0.3, true, 0.5},    {0.1, true, 0.125},   {50.0, true, 50},
      // No step exists for these: the walk ends at once.
      {0, false, 0},          {-3, false, 0},      {-3, true, 0},        {std::nan(""), false, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(RulerNiceStep(c.x, c.binary), c.step, 1e-12) << c.x << " " << c.binary;
  // Tiny positive values end too (each step at least halves the value).
  EXPECT_GT(RulerNiceStep(1e-300, TRUE), 0);
  EXPECT_LE(RulerNiceStep(1e-300, TRUE), 2e-300);
}

TEST(RulerScale, TickPatterns) {
  struct Case {
    int n;
    std::vector<int> pattern;
  } cases[] = {
      {2, {8}},
      {3, {8, 8}},
      {4, {5, 8, 5}},
      {5, {8, 8, 8, 8}},
      {6, {3, 5, 8, 5, 3}},
      {8, {3, 5, 3, 8, 3, 5, 3}},
      {12, {2, 3, 2, 5, 2, 8, 2, 5, 2, 3, 2}},
      {16, {2, 3, 2, 5, 2, 3, 2, 8, 2, 3, 2, 5, 2, 3, 2}},
      {10, {5, 5, 5, 5, 8, 5, 5, 5, 5}},
      {7, {5, 5, 5, 5, 8, 5}},
      {11, {5, 5, 5, 5, 8, 5, 5, 5, 5, 0}},
  };
  for (const Case& c : cases) {
    std::vector<int> got;
    for (int u = 1; u < c.n; ++u) got.push_back(RulerTickPattern(c.n, u));
    EXPECT_EQ(got, c.pattern) << c.n;
  }
}

class RulerSetTest : public RulerTest {};

// Inches at 300 dpi step in binary fractions: a major interval of 0.25
// inch, 75 pixels, whose 16 sixteenths (under 5 pixels each) halve to 8.
TEST_F(RulerSetTest, MajorIntervalOfInches) {
  RulerInterval iv = RulerMajorInterval(set_, 1);
  EXPECT_DOUBLE_EQ(iv.value, 0.25);
  EXPECT_NEAR(iv.pixels, 75.0, 1e-4);
  EXPECT_EQ(iv.subdivisions, 8);
  // Decimal inches step 1, 0.5, 0.2 ...: 0.2 inch, 60 pixels.
  RulerSetDecimalInches(set_, TRUE);
  iv = RulerMajorInterval(set_, 1);
  EXPECT_NEAR(iv.value, 0.2, 1e-12);
  EXPECT_NEAR(iv.pixels, 60.0, 1e-4);

  struct Case {
    double v, p;
    int n;
  } subdivisions[] = {{0.25, 40, 8}, {0.25, 80, 16}, {0.25, 39.9, 4}, {0.25, 4, 1}, {0.25, 0, 1}};
  RulerSetDecimalInches(set_, FALSE);
  for (const Case& c : subdivisions) EXPECT_EQ(RulerSubdivisions(set_, 1, c.v, c.p), c.n) << c.p;
  RulerSetSubdivisions(set_, 3, 0);
  EXPECT_EQ(RulerSubdivisions(set_, 1, 0.25, 1), 3);  // fixed counts stay
  EXPECT_EQ(RulerSubdivisions(set_, 2, 0.25, 80), 16);
}

// Step factors and scales that used to hang the scale or make it infinite:
// every interval is finite, and a zero interval draws nothing.
TEST_F(RulerSetTest, DegenerateStepFactorsAndScales) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double factor, scale;
    double value;  // the major interval; NaN: only finite and positive
  } cases[] = {
      {0, 1, 0.25},                   // 0 counts as 1
      {std::nan(""), 1, 0.25},        // so does NaN
      {inf, 1, 0.25},                 // and infinity
      {-1, 1, 0.25},                  // |f|
      {-2, 1, 0.25},                  // 0.125 inch twice
      {1, 0, 1},                      // scale 0: the factor rounded
      {2.6, 1e-9, 3},
      {0.4, 1e-9, 0},                 // rounds to 0: nothing to draw
      {-3, -1, -3},                   // negative scale: the factor rounded
  };
  for (const Case& c : cases) {
    RulerSetStepFactors(set_, c.factor, c.factor);
    RulerSetScale(set_, c.scale, c.scale);
    const RulerInterval iv = RulerMajorInterval(set_, 1);
    EXPECT_DOUBLE_EQ(iv.value, c.value) << c.factor << " " << c.scale;
    EXPECT_TRUE(std::isfinite(iv.pixels)) << c.factor << " " << c.scale;
  }
}

TEST_F(RulerSetTest, ResolutionsBelowOneBecomeTheDefault) {
  MakeWindows();
  RulerSetUnit(set_, UNIT_PIXEL, 3);
  for (double r : {0.0, 0.999, -5.0, std::nan("")}) {
    RulerSetResolution(set_, r, r);
    EXPECT_NEAR(RulerToUnit(set_, 1, 254000), 300.0, 1e-4) << r;
    EXPECT_NEAR(RulerToUnit(set_, 0, 254000), 300.0, 1e-4) << r;
  }
  RulerSetResolution(set_, 11811024.0 / 3, 1.0);
  EXPECT_NEAR(RulerToUnit(set_, 1, 254000), 100.0, 1e-4);
  EXPECT_NEAR(RulerFromUnit(set_, 1, 100.0), 254000, 0.1);
}

TEST_F(RulerSetTest, PlainSetters) {
  // A unit set before the windows exist changes nothing.
  RulerSetUnit(set_, UNIT_MILLIMETRE, 3);
  EXPECT_EQ(RulerGetUnit(set_, 1), UNIT_INCH);
  // The notify id stays when 0 is given.
  HWND other = CreateWindowExA(0, "RulerOwner", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  RulerSetNotify(set_, other, 0);
  RulerSetColumnIndex(set_, 2);
  RulerSetColumnIndex(set_, -1);
  EXPECT_EQ(RulerGetColumnIndex(set_), 2);
  // The corner bitmap: the first one stays, a take hands it over once.
  HDC screen = GetDC(nullptr);
  HBITMAP a = CreateCompatibleBitmap(screen, 4, 4), b = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseDC(nullptr, screen);
  RulerSetCornerBitmap(set_, a);
  RulerSetCornerBitmap(set_, b);
  EXPECT_EQ(RulerTakeCornerBitmap(set_), a);
  EXPECT_EQ(RulerTakeCornerBitmap(set_), nullptr);
  DeleteObject(a);
  DeleteObject(b);
  EXPECT_EQ(RulerGetDecimalInches(nullptr), -1);
  EXPECT_EQ(RulerGetLayout(nullptr), 0);
  EXPECT_EQ(RulerGetNotifyValue(nullptr), 0);

  // The kept id goes with the new window.
  RulerSetNotify(set_, owner_, 0);
  MakeWindows();
  Click(Horz(), 50, 5);
  ASSERT_EQ(Actions().size(), 1u);
  EXPECT_EQ(Actions()[0].id, kNotifyId);
  DestroyWindow(other);
}

TEST_F(RulerSetTest, LayoutAndPlacement) {
  MakeWindows();
  const RulerMetrics& m = RulerGlobals().metrics;
  ASSERT_GT(m.f, 0);
  RECT r{};
  GetClientRect(Horz(), &r);
  EXPECT_EQ(r.right, kOwnerW);
  EXPECT_EQ(r.bottom, m.plain);
  GetClientRect(Vert(), &r);
  EXPECT_EQ(r.right, m.corner);
  EXPECT_EQ(r.bottom, kOwnerH);
  RulerSetTall(set_, TRUE);
  RulerLayout(set_, 3);
  GetClientRect(Horz(), &r);
  EXPECT_EQ(r.bottom, m.tall);
  RulerSetTall(set_, FALSE);
  RulerSetLayout(set_, 2);
  RulerLayout(set_, 3);
  GetClientRect(Corner(), &r);
  EXPECT_EQ(r.bottom, m.compact);

  // A point far beyond the owner is clamped so the corner stays inside.
  RulerPlace(set_, POINT{5000, 5000}, 3);
  POINT placed{-1, -1};
  RulerGetPlacement(set_, &placed, 3);
  EXPECT_EQ(placed.x, kOwnerW - m.corner + 1);
  EXPECT_EQ(placed.y, kOwnerH - (m.compact - 1));
  RECT corner{};
  GetWindowRect(Corner(), &corner);
  EXPECT_EQ(corner.left, kOwnerX + placed.x);
  EXPECT_EQ(corner.top, kOwnerY + placed.y);
  RECT horz{};
  GetWindowRect(Horz(), &horz);
  EXPECT_EQ(horz.left, kOwnerX);
  EXPECT_EQ(horz.top, kOwnerY + placed.y);
  RulerPlace(set_, POINT{-40, -40}, 3);
  RulerGetPlacement(set_, &placed, 3);
  EXPECT_EQ(placed.x, 0);
  EXPECT_EQ(placed.y, 0);
}

TEST_F(RulerSetTest, DestroyingWindows) {
  MakeWindows();
  EXPECT_TRUE(RulerHasAllWindows(set_));
  EXPECT_EQ(RulerGetState(set_), 1);
  HWND corner = Corner();
  RulerDestroyWindows(set_, 1);
  EXPECT_EQ(Horz(), nullptr);
  EXPECT_NE(Vert(), nullptr);
  EXPECT_TRUE(IsWindow(corner));
  EXPECT_EQ(RulerGetState(set_), 1);
  RulerDestroyWindows(set_, 2);
  EXPECT_EQ(Vert(), nullptr);
  EXPECT_EQ(Corner(), nullptr);
  EXPECT_FALSE(IsWindow(corner));
  EXPECT_EQ(RulerGetState(set_), 0);
  EXPECT_FALSE(RulerShow(set_, 3, TRUE));
}

TEST_F(RulerSetTest, ShowMoveAndKind) {
  MakeWindows();
  // Showing what is shown changes nothing; hiding does.
  EXPECT_FALSE(RulerShow(set_, 3, TRUE));
  EXPECT_TRUE(RulerShow(set_, 1, FALSE));
  EXPECT_FALSE(IsWindowVisible(Horz()));
  EXPECT_FALSE(IsWindowVisible(Corner()));  // any flag takes the corner along
  EXPECT_TRUE(IsWindowVisible(Vert()));
  EXPECT_TRUE(RulerShow(set_, 3, TRUE));
  // A move with width and height 0 keeps the client size.
  RECT before{}, after{};
  GetClientRect(Horz(), &before);
  RulerMoveWindows(set_, 1, 10, 20, 0, 0);
  GetClientRect(Horz(), &after);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  RECT w{};
  GetWindowRect(Horz(), &w);
  EXPECT_EQ(w.left, kOwnerX + 10);
  EXPECT_EQ(w.top, kOwnerY + 20);

  struct Case {
    int value, kind, layout, indents, fourth, tabs, corner;
  } cases[] = {
      {16, 16, 1, 0, 0, 0, 1}, {30, 30, 1, 1, 1, 1, 1}, {1, 1, 0, 0, 0, 0, 1},
      {6, 1, 0, 1, 1, 0, 1},   // bits alone keep kind and layout
  };
  for (const Case& c : cases) {
    RulerSetKind(set_, c.value);
    EXPECT_EQ(RulerGetKind(set_), c.kind) << c.value;
    EXPECT_EQ(RulerGetLayout(set_), c.layout) << c.value;
    EXPECT_EQ(set_->indentsShown, c.indents) << c.value;
    EXPECT_EQ(set_->fourthEnabled, c.fourth) << c.value;
    EXPECT_EQ(set_->tabsEnabled, c.tabs) << c.value;
    EXPECT_EQ(RulerGetCornerTabKind(set_), c.corner) << c.value;
  }
}

// A set freed before its windows leaves them harmless.
TEST_F(RulerSetTest, WindowsOutlivingTheirSet) {
  MakeWindows();
  HWND h = Horz();
  RulerDestroy(set_);
  set_ = nullptr;
  CurrentSet() = nullptr;
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  Click(h, 30, 5);
  EXPECT_TRUE(Notes().empty());
  DestroyWindow(h);
}

TEST_F(RulerSetTest, ColumnListsCopyCountPairs) {
  RulerColumnList in{};
  in.count = 3;
  in.uniform = 1;
  for (int i = 0; i < RULER_MAX_COLUMNS; ++i) in.columns[i] = {1000 * (i + 1), 10 * (i + 1)};
  RulerSetHorzColumns(set_, &in);
  RulerColumnList out{};
  for (RulerColumn& c : out.columns) c = {-7, -7};
  RulerGetHorzColumns(set_, &out);
  EXPECT_EQ(out.count, 3);
  EXPECT_EQ(out.uniform, 1);
  EXPECT_EQ(out.columns[2].size, 3000);
  EXPECT_EQ(out.columns[3].size, -7);  // beyond the count: as it was
  RulerFirstColumns first{};
  RulerGetFirstColumns(&first, set_);
  EXPECT_EQ(first.count, 3);
  EXPECT_EQ(first.columns[1].gap, 20);
}

// Counts beyond the tables are clamped rather than copied past them.
TEST_F(RulerSetTest, CountsAreClampedToTheTables) {
  RulerColumnList big{};
  big.count = 40;
  RulerSetVertColumns(set_, &big);
  RulerColumnList out{};
  RulerGetVertColumns(set_, &out);
  EXPECT_EQ(out.count, 32);
  big.count = -5;
  RulerSetHorzColumns(set_, &big);
  RulerGetHorzColumns(set_, &out);
  EXPECT_EQ(out.count, 0);
  RulerColumn pairs[RULER_MAX_COLUMNS] = {};
  RulerSetHorzColumnsPacked(set_, 1000, 0, pairs);
  RulerGetHorzColumns(set_, &out);
  EXPECT_EQ(out.count, 32);

  RulerTabBlock tabs{};
  tabs.count = 100;
  RulerSetTabBlock(set_, &tabs);
  RulerTabBlock got{};
  RulerGetTabBlock(&got, set_);
  EXPECT_EQ(got.count, 64);

  auto content = std::make_unique<RulerContent>();
  content->vertColumns.count = 33;
  content->horzColumns.count = 99;
  content->tabs.count = 65;
  content->textOrientation = 1;
  RulerSetContent(set_, content.get());
  auto back = std::make_unique<RulerContent>();
  RulerGetContent(back.get(), set_);
  EXPECT_EQ(back->vertColumns.count, 32);
  EXPECT_EQ(back->horzColumns.count, 32);
  EXPECT_EQ(back->tabs.count, 64);

  for (int n : {100, 65}) {
    RulerSetMaxTabs(n);
    EXPECT_EQ(RulerGetMaxTabs(), 64);
  }
  RulerSetMaxTabs(-1);
  EXPECT_EQ(RulerGetMaxTabs(), 0);
  RulerSetMaxTabs(64);
}

TEST_F(RulerSetTest, GuidesSnapAndClamp) {
  // Defaults: marks at 100, 300 and 500 pixels, limits 0 and 100 pixels.
  double marks[3] = {};
  RulerGetGuides(set_, marks, UNIT_PIXEL);
  EXPECT_NEAR(marks[0], 100, 0.2);
  EXPECT_NEAR(marks[1], 100, 0.2);  // clamped to the upper limit
  const double limits[2] = {0, 2};
  RulerSetGuideLimits(set_, limits, UNIT_INCH);
  const double set[3] = {0.5, 1.2345, 3};
  RulerSetGuides(set_, set, UNIT_INCH);
  RulerSetGuideSnap(set_, 0.25, UNIT_INCH);
  RulerGetGuides(set_, marks, UNIT_INCH);
  EXPECT_DOUBLE_EQ(marks[0], 0.5);
  EXPECT_DOUBLE_EQ(marks[1], 1.0);
  EXPECT_DOUBLE_EQ(marks[2], 2.0);
  // A snap of 0 snaps nothing (and divides nothing).
  RulerSetGuideSnap(set_, 0, UNIT_INCH);
  RulerGetGuides(set_, marks, UNIT_INCH);
  EXPECT_NEAR(marks[1], 1.2345, 1e-5);
}

}  // namespace
}  // namespace rulertest

namespace rulertest {
namespace {

// The marker pictures are loaded with the greys mapped to the 3D colours:
// the face grey inside a marker becomes the system face colour.
TEST_F(RulerSetTest, MarkerPicturesTakeTheFaceColour) {
  const INT index = COLOR_BTNFACE;
  const COLORREF green = RGB(10, 200, 30);
  ASSERT_TRUE(SetSysColors(1, &index, &green));
  auto inside = [](HIMAGELIST list) {
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 12;
    bi.bmiHeader.biHeight = -10;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HBITMAP bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bm);
    ImageList_Draw(list, 1, dc, 0, 0, ILD_TRANSPARENT);
    const COLORREF c = GetPixel(dc, 4, 7);  // inside the left-indent box
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
    return c;
  };
  for (UINT flags : {UINT(LR_LOADMAP3DCOLORS), 0u}) {
    HIMAGELIST list = ImageList_LoadImageA(library_, MAKEINTRESOURCEA(RULER_BITMAP_MARKERS), 12, 1, RGB(255, 0, 0),
                                           IMAGE_BITMAP, flags);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(list), 8);
    EXPECT_EQ(inside(list), flags ? green : RGB(192, 192, 192)) << flags;
    ImageList_Destroy(list);
  }
}

}  // namespace
}  // namespace rulertest
