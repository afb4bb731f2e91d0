/*
 * Checks small numeric helpers: text to float, comparisons, a rectangle test, upper-casing, and
 * the hooks through which 2D lines are drawn. Most tests are tables of inputs and answers. The
 * last one swaps a global hook source, so it saves the old value and puts it back.
 */
#include "engine/numeric.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/window2d.h"

namespace {

TEST(Numeric, ParseFloat) {
  struct Case {
    const char* text;
    float value;
  } cases[] = {
      {"  -12.50", -12.5f}, {"3e2", 3.0f},   {".5", 0.5f},       {"abc", 0.0f},
      {"", 0.0f},           {"+7", 7.0f},    {"\t\n42x", 42.0f}, {"-", 0.0f},
      {"1.2.3", 1.2f},      {"- 5", 0.0f},   {"0.125", 0.125f},  {"007.", 7.0f},
      {"123456789012345678901234567890", 1.2345679e29f},
  };
  // Parsing stops at the first character that does not fit: "3e2" gives 3 because exponents are
  // not read, and "1.2.3" gives 1.2. A sign must touch its digits, so "- 5" gives 0.
  for (const Case& c : cases) EXPECT_FLOAT_EQ(EngParseFloat(c.text), c.value) << '"' << c.text << '"';
  EXPECT_EQ(EngParseFloat(nullptr), 0.0f);
}

TEST(Numeric, Comparisons) {
  EXPECT_EQ(EngNearlyEqual(1.5f, 1.25f, 0.25f), 1);  // exactly the tolerance
  EXPECT_EQ(EngNearlyEqual(1.25f, 1.5f, 0.25f), 1);
  EXPECT_EQ(EngNearlyEqual(1.5f, 1.25f, 0.2f), 0);
  EXPECT_EQ(EngPointsEqual2(1, 2, 1, 2), 1);
  // 2.0000002f is the next float above 2, so this comparison allows no tolerance at all.
  EXPECT_EQ(EngPointsEqual2(1, 2, 1, 2.0000002f), 0);
  EXPECT_EQ(EngPointsEqual3(1, 2, 3, 1, 2, 3), 1);
  EXPECT_EQ(EngPointsEqual3(1, 2, 3, 1, 2, 4), 0);
  EXPECT_EQ(EngNearerValue(0, -1, 1), -1.0f);  // a tie gives a
  EXPECT_EQ(EngNearerValue(0.9f, -1, 1), 1.0f);
  EXPECT_EQ(EngNearerValue(-0.9f, -1, 1), -1.0f);
}

TEST(Numeric, PointInFRectIsStrict) {
  FRect r = {0, 10, 20, 5};  // left, top, right, bottom (y up)
  struct Case {
    Vec2 p;
    int inside;
  } cases[] = {
      {{1, 6}, 1},  {{0, 6}, 0},  {{20, 6}, 0}, {{1, 5}, 0},
      {{1, 10}, 0}, {{-1, 6}, 0}, {{1, 11}, 0}, {{19.9f, 9.9f}, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(EngPointInFRect(&c.p, &r), c.inside) << c.p.x << "," << c.p.y;
}

TEST(Numeric, ToUpperOnlyTouchesAsciiLetters) {
  EXPECT_EQ(EngToUpper('a'), 'A');
  EXPECT_EQ(EngToUpper('z'), 'Z');
  // The backquote and the brace are the direct neighbours of a and z, where a range check off by
  // one would show.
  for (int c : {(int)'A', (int)'Z', (int)'`', (int)'{', (int)'0', 0, 0xE9, 0xFF, -1, 300}) EXPECT_EQ(EngToUpper(c), c);
}

std::vector<std::pair<int32_t, int32_t>> gLines;
void RecordLine(int32_t a, int32_t b) { gLines.push_back({a, b}); }
int32_t FakeToGrid(float, float) { return 0; }

TEST(Numeric, LineHookDrawsOnlyOnceInstalled) {
  EngSetWorldWindow(0, 10, 10, 0);
  EngSetScreenViewport(EngPackPoint(0, 0), EngPackPoint(100, 100));
  gLines.clear();
  EngLineHooks saved = gEngLineHookSource;

  gEngLineHookSource = {nullptr, nullptr, nullptr};
  EngInstallLineHooks();
  EngDrawLine2D(Vec2{0, 10}, Vec2{10, 0});
  EXPECT_TRUE(gLines.empty());

  gEngLineHookSource = {RecordLine, FakeToGrid, nullptr};
  EngDrawLine2D(Vec2{0, 10}, Vec2{10, 0});
  EXPECT_TRUE(gLines.empty()) << "the source is read only when the hooks are installed";
  EngInstallLineHooks();
  EXPECT_EQ(EngGetLineHooks()->floatToGrid, FakeToGrid);
  EngDrawLine2D(Vec2{0, 10}, Vec2{10, 0});
  ASSERT_EQ(gLines.size(), 1u);
  // World y points up and screen y down: (0, 10) is the top left corner and lands on (0, 0).
  EXPECT_EQ(gLines[0].first, EngPackPoint(0, 0));
  EXPECT_EQ(gLines[0].second, EngPackPoint(100, 100));

  gEngLineHookSource = saved;
  // The hooks in use are a copy of the source, so restoring the source needs a new installation to
  // take effect.
  EngInstallLineHooks();
}

}  // namespace
