// Fill styles: creation, refilling and the stop accessors.
#include <gtest/gtest.h>

#include <vector>

#include "raster/rbfill.h"

namespace {

// Zeroes the whole record first, so the unused channels are 0. Values above 255 wrap in the byte.
ColourRecord Grey(int v) {
  ColourRecord c{};
  c.model = CLR_MODEL_GREY;
  c.paletteType = PAL_TYPE_CUSTOM;
  c.c[0] = uint8_t(v);
  return c;
}

// Stop i has grey i, so a colour read back tells which stop it came from.
std::vector<ColourRecord> Stops(int n) {
  std::vector<ColourRecord> stops;
  for (int i = 0; i < n; ++i) stops.push_back(Grey(i));
  return stops;
}

// The angle comes after the centre here but before it in RasterCreateFill. Positions and both
// colours are passed as null to get the defaults, with 10 steps and fill rule 1.
FillStyle* Make(uint32_t type, uint32_t stops, uint32_t cx = 0, uint32_t cy = 0, int angle = 0,
                uint32_t pad = 0) {
  // One record is made even for zero stops, because a null colour array is refused.
  std::vector<ColourRecord> colours = Stops(int(stops ? stops : 1));
  return RasterCreateFill(type, 10, stops, colours.data(), nullptr, nullptr, nullptr, angle, cx,
                          cy, pad, nullptr, nullptr, 1);
}

// Each type gets the same arguments and must store only those it uses; the rest read as 0. A
// conical style, for one, keeps angle and centre but not the pad. The values all differ, so a
// mix-up between fields would show.
TEST(FillTest, CreationStoresWhatTheTypeNames) {
  struct Case {
    uint32_t type;
    bool angle, centre, pad;
  } cases[] = {
      {FILL_OUTLINE, false, false, false}, {FILL_UNIFORM, false, false, false},
      {FILL_LINEAR, true, false, true},    {FILL_RADIAL, false, true, true},
      {FILL_SQUARE, false, true, true},    {FILL_CONICAL, true, true, false},
      {FILL_PATTERN, false, false, false}, {FILL_CALLBACK, false, false, false},
  };
  for (const Case& c : cases) {
    FillStyle* s = Make(c.type, 2, 40, 60, 45, 30);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->angle, c.angle ? 45 : 0) << c.type;
    EXPECT_EQ(s->centreX, c.centre ? 40u : 0u) << c.type;
    EXPECT_EQ(s->centreY, c.centre ? 60u : 0u) << c.type;
    EXPECT_EQ(s->edgePad, c.pad ? 30u : 0u) << c.type;
    EXPECT_EQ(s->midPoint, 50);
    EXPECT_EQ(s->stepCount, 10);
    EXPECT_EQ(s->fillRule, 1);
    EXPECT_EQ(s->startColour.model, CLR_MODEL_RGB);  // black when not given
    EXPECT_EQ(s->callbackUser, 0u);
    RasterFreeFill(s);
  }
}

TEST(FillTest, CentresAreClampedToAHundred) {
  struct {
    // The inputs are unsigned, so a -1 passed by a caller arrives as 4294967295 and ends up at
    // 100.
    uint32_t in, out;
  } cases[] = {{99, 99}, {100, 100}, {101, 100}, {4294967295u, 100}};
  for (auto c : cases) {
    FillStyle* s = Make(FILL_RADIAL, 1, c.in, c.in);
    EXPECT_EQ(s->centreX, c.out);
    EXPECT_EQ(s->centreY, c.out);
    RasterFreeFill(s);
  }
}

TEST(FillTest, StopCountLimitAndPositions) {
  FillStyle* s = Make(FILL_LINEAR, 256);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->stopCount, 256u);
  EXPECT_EQ(s->stops[255].c[0], 255);
  // Without given positions stop i sits at position i. An index at or past the count gives -1.
  for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(RasterGetFillStopPosition(s, i), int64_t(i));
  EXPECT_EQ(RasterGetFillStopPosition(s, 256), -1);
  // 256 stops is the limit. One more makes creation return null and a reset return 0, and the
  // failed reset must leave the style as it was.
  std::vector<ColourRecord> many = Stops(257);
  EXPECT_EQ(RasterCreateFill(FILL_LINEAR, 1, 257, many.data(), nullptr, nullptr, nullptr, 0, 0, 0,
                             0, nullptr, nullptr, 0),
            nullptr);
  EXPECT_EQ(RasterResetFill(s, FILL_RADIAL, 1, 257, many.data(), nullptr, nullptr, nullptr, 0, 0,
                            0, 0, nullptr, nullptr, 0),
            0);
  EXPECT_EQ(s->type, FILL_LINEAR);  // unchanged
  // A null colour array is an error even for a uniform style.
  EXPECT_EQ(RasterCreateFill(FILL_UNIFORM, 1, 1, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0,
                             nullptr, nullptr, 0),
            nullptr);
  RasterFreeFill(s);
  const uint32_t positions[3] = {0, 40, 100};
  std::vector<ColourRecord> three = Stops(3);
  s = RasterCreateFill(FILL_LINEAR, 5, 3, three.data(), positions, nullptr, nullptr, 0, 0, 0, 0,
                       nullptr, nullptr, 0);
  EXPECT_EQ(RasterGetFillStopPosition(s, 1), 40);
  // The setter returns the position it replaced, 40, or -1 with nothing changed when the index is
  // past the last stop.
  EXPECT_EQ(RasterSetFillStopPosition(s, 50, 1), 40);
  EXPECT_EQ(RasterGetFillStopPosition(s, 1), 50);
  EXPECT_EQ(RasterSetFillStopPosition(s, 50, 3), -1);
  RasterFreeFill(s);
}

// A reset overwrites only what the new type uses, so what a style holds can depend on its earlier
// types.
TEST(FillTest, ResetKeepsFieldsTheNewTypeDoesNotName) {
  FillStyle* s = Make(FILL_LINEAR, 2, 0, 0, 30, 10);
  RasterSetFillMidpoint(s, 70);
  ColourRecord start = Grey(9);
  s->startColour = start;
  std::vector<ColourRecord> one = Stops(1);
  // 99 is passed as the angle, but a radial style has none, so the old 30 stays. Centre and pad do
  // belong to it and are replaced.
  ASSERT_EQ(RasterResetFill(s, FILL_RADIAL, 4, 1, one.data(), nullptr, nullptr, nullptr, 99, 20,
                            30, 5, nullptr, nullptr, 2),
            1);
  EXPECT_EQ(s->type, FILL_RADIAL);
  EXPECT_EQ(s->angle, 30);  // the old angle
  EXPECT_EQ(s->edgePad, 5u);
  EXPECT_EQ(s->centreX, 20u);
  EXPECT_EQ(s->midPoint, 70);
  EXPECT_EQ(s->startColour.c[0], 9);  // a null colour keeps the old one
  EXPECT_EQ(s->stopCount, 1u);
  // The count alone marks which stops are in use; lowering it from 2 to 1 does not clear the
  // second one.
  EXPECT_EQ(s->stops[1].c[0], 1);  // stops past the new count stay
  EXPECT_EQ(s->fillRule, 2);
  EXPECT_EQ(RasterResetFill(nullptr, FILL_RADIAL, 4, 1, one.data(), nullptr, nullptr, nullptr, 0, 0,
                            0, 0, nullptr, nullptr, 0),
            0);
  RasterFreeFill(s);
}

// The setters hand back the old value, and a bad index or a null style gives a fixed answer
// instead of a crash.
TEST(FillTest, StopAndMidpointAccessors) {
  FillStyle* s = Make(FILL_LINEAR, 2);
  ColourRecord previous = Grey(200), next = Grey(77);
  // The old stop, grey 1, is written to previous before grey 77 takes its place.
  RasterSetFillStop(&previous, s, &next, 1);
  EXPECT_EQ(previous.c[0], 1);
  ColourRecord got{};
  RasterGetFillStop(&got, s, 1);
  EXPECT_EQ(got.c[0], 77);
  previous = Grey(200);
  RasterSetFillStop(&previous, s, &next, 2);  // past the count: marked empty only
  EXPECT_EQ(previous.model, CLR_MODEL_NONE);
  got = Grey(5);
  // Reading past the count leaves the output record untouched, so the 5 set just before remains.
  RasterGetFillStop(&got, s, 2);
  EXPECT_EQ(got.c[0], 5);
  // Returns the old mid-point, the default 50. The -5 is stored as 0, which the next call returns,
  // and 250 is stored as 100.
  EXPECT_EQ(RasterSetFillMidpoint(s, -5), 50);
  EXPECT_EQ(RasterSetFillMidpoint(s, 250), 0);
  EXPECT_EQ(s->midPoint, 100);
  // A null style reports the default mid-point.
  EXPECT_EQ(RasterSetFillMidpoint(nullptr, 10), 50);
  EXPECT_EQ(RasterGetFillStopPosition(nullptr, 0), -1);
  EXPECT_EQ(RasterFreeFill(nullptr), 1);
  RasterFreeFill(s);
}

}  // namespace
