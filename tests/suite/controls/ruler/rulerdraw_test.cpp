// The tab ruler's painting read back from the backing surfaces: ticks,
// labels and the unit label, the degenerate scales that draw nothing, the
// XOR tracking lines, the corner, and the page field with its gaps.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "platform/gdi/wingdifont.h"
#include "suite/runtime/uires.h"
#include "tests/suite/controls/ruler/rulerfix.h"

namespace rulertest {
namespace {

class RulerDrawTest : public RulerTest {
 protected:
  // Repaints the horizontal ruler at once.
  void Repaint() {
    RulerRedraw(set_, 3, TRUE);
    Pump();
  }
  int Baseline() {
    RECT r{};
    GetClientRect(Horz(), &r);
    return r.bottom - 3;
  }
  // The first column of the horizontal ruler right of the corner.
  int Clear() { return RulerGlobals().metrics.corner; }
  // Columns right of the corner with ink on the horizontal ruler's baseline.
  std::vector<int> InkOnBaseline() {
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
    std::vector<int> xs;
    RECT r{};
    GetClientRect(Horz(), &r);
    for (int x = Clear(); x < r.right; ++x)
      if (Pixel(Horz(), x, Baseline()) == ink) xs.push_back(x);
    return xs;
  }
  // Spans of columns with text in the label band (rows 1 .. above the
  // major ticks: anything but the face there), columns closer than 4
  // pixels joined.
  std::vector<std::pair<int, int>> LabelSpans() {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int lowest = Baseline() - RulerGlobals().metrics.majorTick;
    RECT r{};
    GetClientRect(Horz(), &r);
    std::vector<std::pair<int, int>> spans;
    for (int x = Clear(); x < r.right; ++x) {
      bool any = false;
      for (int y = 1; y <= lowest && !any; ++y) any = Pixel(Horz(), x, y) != face;
      if (!any) continue;
      if (!spans.empty() && x - spans.back().second <= 4)
        spans.back().second = x;
      else
        spans.push_back({x, x});
    }
    return spans;
  }
  int SmallTextWidth(const std::string& text) {
    HDC dc = GetDC(Horz());
    HGDIOBJ old = SelectObject(dc, UiGetSmallFont());
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(Horz(), dc);
    return size.cx;
  }
};

// Inches at 300 dpi: majors every 75 pixels, eight subdivisions whose ticks
// follow the pattern 3, 5, 3, 8, 3, 5, 3 (sixteenths of the major tick).
TEST_F(RulerDrawTest, TicksOfInches) {
  MakeWindows();
  Repaint();
  const int y = Baseline();
  const int major = RulerGlobals().metrics.majorTick;
  ASSERT_GT(major, 2);
  const int pattern[7] = {3, 5, 3, 8, 3, 5, 3};
  std::vector<int> expected;
  for (int k = 0; k < 3; ++k) {
    for (int u = 0; u < 8; ++u) {
      const int x = int(std::lround(75.0 * k + 75.0 * u / 8));
      if (x < Clear()) continue;
      expected.push_back(x);
      if (u == 0) {
        EXPECT_GE(RunUp(Horz(), x, y), major) << x;
      } else {
        const int length = major * pattern[u - 1] / 16;
        if (length > 0) {
          EXPECT_EQ(RunUp(Horz(), x, y), length) << x;
        }
      }
    }
  }
  std::vector<int> ink = InkOnBaseline();
  ink.erase(std::remove_if(ink.begin(), ink.end(), [](int x) { return x >= 225; }), ink.end());
  // Nothing but the ticks on the baseline (ticks of length 0 leave none).
  std::vector<int> drawn;
  for (int x : expected)
    if (RunUp(Horz(), x, y) > 0) drawn.push_back(x);
  EXPECT_EQ(ink, drawn);
}

// Step factors and scales that used to hang or divide by zero: the paint
// ends, and where there is no interval no tick is drawn.
TEST_F(RulerDrawTest, DegenerateScalesDrawNoTicks) {
  MakeWindows();
  struct Case {
    double factor, scale;
    bool ticks;
  } cases[] = {
      {1, 0, false},      // the edges' values are infinite
      {0.4, 1e-9, false}, // an interval of 0
      {-1, 1e-9, false},  // the interval's pixel length rounds to nothing
      {0, 1, true},       // a factor of 0 counts as 1
      {-1, 1, true},
  };
  for (const Case& c : cases) {
    RulerSetStepFactors(set_, c.factor, c.factor);
    RulerSetScale(set_, c.scale, c.scale);
    Repaint();
    EXPECT_EQ(!InkOnBaseline().empty(), c.ticks) << c.factor << " " << c.scale;
  }
  // A negative factor draws what its absolute value draws.
  RulerSetStepFactors(set_, 1, 1);
  RulerSetScale(set_, 1, 1);
  Repaint();
  const std::vector<int> plain = InkOnBaseline();
  RulerSetStepFactors(set_, -1, -1);
  Repaint();
  EXPECT_EQ(InkOnBaseline(), plain);
}

// The vertical ruler: ticks leftward from right - 3 at the same inch
// pattern, its labels one character a line and never overlapping.
TEST_F(RulerDrawTest, VerticalTicksAndLabels) {
  MakeWindows();
  Repaint();
  RECT r{};
  GetClientRect(Vert(), &r);
  const int x0 = r.right - 3;
  const int major = RulerGlobals().metrics.majorTick;
  const COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  auto runLeft = [&](int y) {
    int n = 0;
    while (x0 - n >= 0 && Pixel(Vert(), x0 - n, y) == ink) ++n;
    return n;
  };
  const int pattern[7] = {3, 5, 3, 8, 3, 5, 3};
  const int top = RulerGlobals().metrics.plain;  // below the corner
  for (int k = 0; k < 3; ++k) {
    for (int u = 0; u < 8; ++u) {
      const int y = int(std::lround(75.0 * k + 75.0 * u / 8));
      if (y <= top) continue;
      if (u == 0) {
        EXPECT_GE(runLeft(y), major - 3) << y;  // from right - 3 to right - M
      } else {
        EXPECT_EQ(runLeft(y), major * pattern[u - 1] / 16) << y;
      }
    }
  }
  // Label rows (text left of the ticks' column band) come in groups that
  // do not touch each other.
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  std::vector<std::pair<int, int>> groups;
  for (int y = top; y < r.bottom; ++y) {
    bool any = false;
    for (int x = 2; x < x0 - major && !any; ++x) any = Pixel(Vert(), x, y) != face;
    if (!any) continue;
    if (!groups.empty() && y - groups.back().second <= 1)
      groups.back().second = y;
    else
      groups.push_back({y, y});
  }
  EXPECT_GE(groups.size(), 2u);
}

// In kind 30 the corner shows the tab kind new stops take; a click steps
// it, four clicks bring the first picture back.
TEST_F(RulerDrawTest, CornerShowsTheTabKind) {
  MakeWindows(30);
  Repaint();
  RECT r{};
  GetClientRect(Corner(), &r);
  auto picture = [&] {
    std::vector<COLORREF> p;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) p.push_back(Pixel(Corner(), x, y));
    return p;
  };
  const std::vector<COLORREF> first = picture();
  std::vector<std::vector<COLORREF>> seen{first};
  for (int i = 0; i < 4; ++i) {
    Click(Corner(), 5, 5);
    KernelClockAdvance(1000);
    Pump();
    seen.push_back(picture());
  }
  EXPECT_EQ(seen[4], first);
  for (int i = 1; i < 4; ++i)
    for (int j = 0; j < i; ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

// Labels too close to the one before are skipped, their ticks kept; no
// label reaches the unit label at the right end.
TEST_F(RulerDrawTest, CrowdedLabelsAreSkipped) {
  MakeWindows();
  RulerSetUnit(set_, UNIT_PIXEL, 3);
  // Values around 1234567 pixels: seven-digit labels every 50 pixels.
  RulerSetOriginValues(set_, -1234400.0, 0, 1);
  Repaint();
  const int f = RulerGlobals().metrics.labelGap;
  const std::vector<std::pair<int, int>> spans = LabelSpans();
  ASSERT_GE(spans.size(), 3u);
  for (size_t i = 1; i < spans.size(); ++i)
    EXPECT_GE(spans[i].first - spans[i - 1].second, f) << i;
  // Every major tick (every 50 pixels) is drawn.
  const int major = RulerGlobals().metrics.majorTick;
  RECT r{};
  GetClientRect(Horz(), &r);
  int majors = 0;
  for (int x = 50; x < r.right; x += 50) {
    EXPECT_GE(RunUp(Horz(), x, Baseline()), major) << x;
    ++majors;
  }
  // The unit label stands alone at the right end, the last scale label
  // ending before it.
  const std::string unit = std::string(" ") + UnitGetName(UNIT_PIXEL, UNIT_NAME_LIST) + " ";
  const int j = r.right - SmallTextWidth(unit);
  ASSERT_GT(j, 0);
  EXPECT_GE(spans.back().first, j);
  EXPECT_LT(spans[spans.size() - 2].second, j);
  // Seven-digit labels and the label gap do not fit in 50 pixels: some
  // were skipped.
  EXPECT_LT(int(spans.size()) - 1, majors - 1);
}

// The tracking line is drawn in XOR: a second draw at the same place takes
// it away, leaving the ruler as it was.
TEST_F(RulerDrawTest, TrackingLineIsXor) {
  MakeWindows();
  Repaint();
  RECT r{};
  GetClientRect(Horz(), &r);
  auto column = [&](int x) {
    std::vector<COLORREF> c;
    for (int y = 0; y < r.bottom; ++y) c.push_back(Pixel(Horz(), x, y));
    return c;
  };
  const int x = 100;
  const std::vector<COLORREF> before = column(x);
  const std::vector<COLORREF> before40 = column(x + 40);
  const std::vector<COLORREF> before170 = column(170);
  RulerRefresh(set_, POINT{x, 150});
  const std::vector<COLORREF> with = column(x);
  EXPECT_NE(with, before);
  // Only rows 1 .. bottom - 2 change.
  EXPECT_EQ(with.front(), before.front());
  EXPECT_EQ(with.back(), before.back());
  RulerRefresh(set_, POINT{x + 40, 150});
  EXPECT_EQ(column(x), before);
  EXPECT_NE(column(x + 40), before40);
  // A repaint keeps the line where it is.
  const std::vector<COLORREF> moved = column(x + 40);
  Repaint();
  EXPECT_EQ(column(x + 40), moved);
  // A mouse move over the ruler moves it there.
  Move(Horz(), 170, 5);
  EXPECT_NE(column(170), before170);
  EXPECT_EQ(column(x + 40), before40);
}

TEST_F(RulerDrawTest, CornerFrame) {
  MakeWindows();
  Repaint();
  RECT r{};
  GetClientRect(Corner(), &r);
  EXPECT_EQ(Pixel(Corner(), r.right - 1, r.bottom - 1), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(Corner(), r.right - 2, r.bottom - 2), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(Corner(), 0, 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  // The plain picture sits in a framed square: some pixel of it is black.
  bool black = false;
  for (int y = 2; y < r.bottom - 2 && !black; ++y)
    for (int x = 2; x < r.right - 2 && !black; ++x) black = Pixel(Corner(), x, y) == RGB(0, 0, 0);
  EXPECT_TRUE(black);
  // Without corner content only the frame is drawn.
  RulerShowCornerContent(set_, FALSE);
  Repaint();
  for (int y = 2; y < r.bottom - 2; ++y)
    for (int x = 2; x < r.right - 2; ++x) ASSERT_EQ(Pixel(Corner(), x, y), GetSysColor(COLOR_BTNFACE)) << x << "," << y;
}

// Kind 16 with two columns: the page field is white, and the gap between
// the columns is framed by black lines at its ends.
TEST_F(RulerDrawTest, PageFieldAndGap) {
  MakeWindows(16);
  RulerSetPageOrigin(set_, POINT{40, 40}, 3);
  RulerColumnList l{};
  l.count = 2;
  // Quarter-inch columns (75 pixels) with a 0.1 inch (30 pixel) gap.
  l.columns[0] = {63500, 25400};
  l.columns[1] = {63500, 0};
  RulerSetHorzColumns(set_, &l);
  Pump();
  RECT page{};
  RulerGetHorzPageArea(&page, set_);
  EXPECT_EQ(page.left, 40);
  EXPECT_EQ(page.right, 40 + 180);
  const int y = (page.top + page.bottom) / 2;
  EXPECT_EQ(Pixel(Horz(), 60, y), RGB(255, 255, 255));
  EXPECT_EQ(Pixel(Horz(), 40 + 75, y), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(Horz(), 40 + 105, y), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(Horz(), 40 + 90, y), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(Horz(), 40 + 165, y), RGB(255, 255, 255));
  // Beyond the page: the face.
  EXPECT_EQ(Pixel(Horz(), 40 + 200, y), GetSysColor(COLOR_BTNFACE));
}

}  // namespace
}  // namespace rulertest
