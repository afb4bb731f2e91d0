// Text through the fish-eye lens: glyph outlines distorted like paths,
// tiny text as bars, and plain text again once the lens is released.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdiutils/gdufill.h"
#include "tests/fontman/fmfixture.h"
#include "udxutils/udxbase.h"
#include "udxutils/udxlensfx.h"

namespace {

class TextSink : public UdxDriver {
 public:
  TextSink() : UdxDriver(nullptr) {}
  void ToDevice(int32_t count, const POINT* in, POINT* out) override {
    for (int i = 0; i < count; ++i) out[i] = in[i];
  }
  int32_t BeginTextGroup(const UdxStyle*, const XfMatrix*, const RECT*) override { return log += "T(", 0; }
  int32_t EndTextGroup() override { return log += ")T", 0; }
  int32_t SetCharStyle(const UdxStyle*, int32_t, uint32_t, int32_t, int32_t) override { return log += "s", 0; }
  int32_t DrawChars(int32_t count, const uint16_t*, const POINT*) override {
    return log += "D" + std::to_string(count), 0;
  }
  int32_t DrawPath(const UdxStyle*, int32_t count, const POINT* p, const BYTE*, const RECT*, RECT*) override {
    log += "P";
    paths.emplace_back(p, p + count);
    return 0;
  }
  int32_t FillPolygons(const POINT*, int32_t, const ColourRecord*) override { return log += "p", 0; }
  std::string log;
  std::vector<std::vector<POINT>> paths;
};

class FishEyeText : public FontManagerTest {
 protected:
  // One 'O' at the position through the filter (or straight onto the sink).
  std::vector<POINT> Glyph(UdxDevice* target, TextSink* sink, POINT at, int32_t size) {
    sink->paths.clear();
    FillRecord fill{};
    FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
    UdxStyle style{&fill, nullptr, nullptr, 0, 0};
    const uint16_t code = 'O';
    EXPECT_EQ(0, target->DrawWideText(&style, sans_, 0, size, 0, nullptr, &at, &code, 1, nullptr));
    return sink->paths.empty() ? std::vector<POINT>{} : sink->paths[0];
  }
};

TEST_F(FishEyeText, GlyphsInsideTheCircleAreDistortedAndOutsideKeptExactly) {
  TextSink plain, lensed;
  UdxFishEyeFilter lens(nullptr, &lensed, UdxFishEyeParams{0, 0, 20000, 100}, 7);
  // Straight onto the sink the text stays text; through the lens it is
  // drawn as paths and no text call reaches the sink.
  Glyph(&plain, &plain, {0, 0}, 10000);
  ASSERT_EQ(plain.log, "T(sD1)T");
  std::vector<POINT> inside = Glyph(&lens, &lensed, {-3000, -3000}, 10000);
  EXPECT_EQ(lensed.log.find('T'), std::string::npos);
  ASSERT_FALSE(inside.empty());

  // The same glyph drawn through a lens far away is the undistorted
  // outline; inside, points move outward (a bulge).
  TextSink far;
  UdxFishEyeFilter away(nullptr, &far, UdxFishEyeParams{10000000, 0, 20000, 100}, 8);
  std::vector<POINT> straight = Glyph(&away, &far, {-3000, -3000}, 10000);
  ASSERT_FALSE(straight.empty());
  auto extent = [](const std::vector<POINT>& p) {
    LONG lo = p[0].x, hi = p[0].x;
    for (const POINT& q : p) lo = std::min(lo, q.x), hi = std::max(hi, q.x);
    return hi - lo;
  };
  EXPECT_GT(extent(inside), extent(straight));
  std::vector<POINT> outside = Glyph(&lens, &lensed, {50000, 50000}, 10000);
  std::vector<POINT> outsideStraight = Glyph(&away, &far, {50000, 50000}, 10000);
  EXPECT_EQ(outside.size(), outsideStraight.size());
  for (size_t i = 0; i < std::min(outside.size(), outsideStraight.size()); ++i) {
    EXPECT_EQ(outside[i].x, outsideStraight[i].x);
    EXPECT_EQ(outside[i].y, outsideStraight[i].y);
  }
  lens.SetNext(nullptr);
  away.SetNext(nullptr);
}

TEST_F(FishEyeText, TinyTextBecomesBarsAndAReleasedLensPassesTextOn) {
  TextSink sink;
  UdxFishEyeFilter lens(nullptr, &sink, UdxFishEyeParams{0, 0, 20000, 100}, 7);
  Glyph(&lens, &sink, {0, 0}, 5);
  EXPECT_EQ(sink.log, "p");
  // Neither fill nor outline: nothing.
  sink.log.clear();
  UdxStyle bare{};
  POINT at{0, 0};
  const uint16_t code = 'O';
  EXPECT_EQ(0, lens.DrawWideText(&bare, sans_, 0, 10000, 0, nullptr, &at, &code, 1, nullptr));
  EXPECT_EQ(sink.log, "");
  lens.ReleaseObject(7);
  Glyph(&lens, &sink, {0, 0}, 10000);
  EXPECT_EQ(sink.log, "T(sD1)T");
  lens.SetNext(nullptr);
}

}  // namespace
