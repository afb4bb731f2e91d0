// Greeked bars and text drawn in capitals.
#include <gtest/gtest.h>

#include <string>

#include "udxutils/udxrecords.h"
#include "udxutils/udxtext.h"

namespace {

// Records text output in a form the tests can compare. Filled and stroked bars are reduced to
// their extents, and characters and style changes go into one string, so the order of calls can be
// read from it. The greeking tests count and measure the bars; the capitals tests read the string
// and the x positions.
class TextLog : public UdxDriver {
 public:
  TextLog() : UdxDriver(nullptr) {}
  int32_t FillPolygons(const POINT* p, int32_t count, const ColourRecord* c) override {
    bars.push_back({p[0].x, p[2].x, p[0].y, p[1].y});
    colour = *c;
    EXPECT_EQ(count, 5);
    return 0;
  }
  int32_t StrokePolyline(const POINT* p, int32_t, const ColourRecord*) override {
    ++strokes;
    bars.push_back({p[0].x, p[2].x, p[0].y, p[1].y});
    return 0;
  }
  int32_t DrawChars(int32_t count, const uint16_t* codes, const POINT* positions) override {
    for (int i = 0; i < count; ++i) {
      // Codes from 128 up are written as '#', and a '|' closes each call, so \"Ab|\" is one call
      // with two characters and \"A|b|\" is two.
      calls += static_cast<char>(codes[i] < 128 ? codes[i] : '#');
      xs.push_back(positions[i].x);
    }
    calls += '|';
    return 0;
  }
  int32_t SetCharStyle(const UdxStyle*, int32_t, uint32_t, int32_t size, int32_t) override {
    calls += "S" + std::to_string(size) + "|";
    return 0;
  }
  struct Bar {
    LONG start, end, low, high;
  };
  std::vector<Bar> bars;
  ColourRecord colour{};
  int strokes = 0;
  std::string calls;
  std::vector<LONG> xs;
};

TEST(GreekText, RunsSplitByBaselineWrapAndGap) {
  struct Case {
    std::vector<POINT> positions;
    size_t bars;
  };
  // Size 300, every advance 100.
  const Case cases[] = {
      {{{0, 0}, {100, 0}, {200, 0}}, 1},
      {{{0, 0}, {100, 0}, {0, -500}, {100, -500}}, 2},   // two baselines
      {{{500, 0}, {600, 0}, {0, 0}, {100, 0}}, 2},       // wraps back to the left
      {{{0, 0}, {400, 0}}, 1},                           // a gap of exactly the size
      {{{0, 0}, {401, 0}}, 2},                           // one unit more
  };
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  ColourRecord red{};
  red.model = CLR_MODEL_RGB;
  red.c[2] = 200;
  ClrRecordStore(&red, fill.bytes + FILL_OFF_UNIFORM_COLOUR);
  UdxStyle paint{&fill, nullptr, nullptr, 0, 0};
  UdxTextStyle style{1, 300, 0};
  for (const Case& c : cases) {
    TextLog log;
    std::vector<int32_t> advances(c.positions.size(), 100);
    EXPECT_EQ(UdxGreekRuns(&log, &style, c.positions.data(), advances.data(),
                           static_cast<int32_t>(c.positions.size()), nullptr, &paint),
              1);
    EXPECT_EQ(log.bars.size(), c.bars) << c.positions.size();
  }
  TextLog log;
  // The bar runs from the first position to the last plus its advance, 1100 + 100 = 1200. For size
  // 300 it lies 100 to 200 above the baseline at 600, hence 700 and 800.
  POINT p[2] = {{1000, 600}, {1100, 600}};
  int32_t adv[2] = {100, 100};
  UdxGreekRuns(&log, &style, p, adv, 2, nullptr, &paint);
  ASSERT_EQ(log.bars.size(), 1u);
  EXPECT_EQ(log.bars[0].start, 1000);
  EXPECT_EQ(log.bars[0].end, 1200);
  EXPECT_EQ(log.bars[0].low, 700);
  EXPECT_EQ(log.bars[0].high, 800);
  EXPECT_EQ(log.colour.c[2], 200);
  // An outline only: stroked bars; neither: nothing.
  OutlineRecord outline{};
  outline.flags = OUTLINE_SOLID;
  UdxStyle outlined{nullptr, &outline, nullptr, 0, 0};
  TextLog log2;
  UdxGreekRuns(&log2, &style, p, adv, 2, nullptr, &outlined);
  EXPECT_EQ(log2.strokes, 1);
  UdxStyle none{};
  TextLog log3;
  // With nothing to paint the call still returns 1.
  EXPECT_EQ(UdxGreekRuns(&log3, &style, p, adv, 2, nullptr, &none), 1);
  EXPECT_TRUE(log3.bars.empty());
}

TEST(CasedText, SmallCapitalsDrawOthersFirstAllCapitalsUpperCase) {
  // The mix covers a capital, lower-case letters, a digit, an accented letter outside ASCII and a
  // space. Position i is i * 100, so the recorded x values tell which character was drawn when.
  const uint16_t codes[] = {'A', 'b', '1', 'c', 0xE9, ' '};
  POINT pos[6];
  for (int i = 0; i < 6; ++i) pos[i] = {i * 100, 0};
  UdxStyle paint{};
  TextLog small;
  UdxTextStyle sc{1, 1000, 1u << 29};
  EXPECT_EQ(UdxDrawCharsCased(&small, &sc, codes, 6, pos, 0, &paint), 1);
  // Capitals, digits, the accented letter and the space first, each on its
  // own; then the lower-case letters upper-cased at the smaller size.
  std::string expectedStart = "A|1|#| |S";
  EXPECT_EQ(small.calls.substr(0, expectedStart.size()), expectedStart);
  // The '|' in front of B ends the entry for the smaller size, and S1000 shows that the full size
  // is set again afterwards.
  EXPECT_NE(small.calls.find("|B|C|S1000|"), std::string::npos);
  // b and c, at 100 and 300, come last but keep their own places in the line.
  EXPECT_EQ(small.xs, (std::vector<LONG>{0, 200, 400, 500, 100, 300}));
  TextLog all;
  UdxTextStyle ac{1, 1000, 2u << 29};
  UdxDrawCharsCased(&all, &ac, codes, 6, pos, 0, &paint);
  // All capitals keeps the text order and sets no other size.
  EXPECT_EQ(all.calls, "A|B|1|C|#| |");
  TextLog plain;
  UdxTextStyle pc{1, 1000, 0};
  UdxDrawCharsCased(&plain, &pc, codes, 6, pos, 0, &paint);
  // Without a case flag the whole text goes out unchanged in a single call.
  EXPECT_EQ(plain.calls, "Ab1c# |");
  // 0xE9 does not count as a lower-case letter, which is why the small capitals draw it in the
  // first pass.
  EXPECT_EQ(UdxIsLowerLetter(0xE9), 0);
  EXPECT_EQ(UdxIsLowerLetter('z'), 1);
}

}  // namespace
