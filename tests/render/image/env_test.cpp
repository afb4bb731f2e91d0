// The scene environment: fog, the backdrop and the reflection map.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/surface.h"
#include "mac/pens.h"
#include "mac/pictures.h"
#include "mac/regions.h"
#include "render/env.h"
#include "render/picmap.h"
#include "render/surfeval.h"
#include "tests/mac/portfixture.h"

namespace {

// Checks the scene environment by setting it, then reading it back, fogging colours, drawing
// backdrops and sampling reflections. The environment is shared state behind the Env calls, so the
// fixtures install known settings before a test and put the defaults back after it. Backdrop tests
// also replace the picture hooks with local functions that log their calls, then draw into an
// offscreen port and check its pixels. Hooks have to be in place before the settings that make a
// picture open.
class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnvInitDefaults(&defaults_);
    EnvSetSettings(&defaults_, 0);
  }
  void TearDown() override {
    EnvSetSettings(&defaults_, 0);
    EnvReleaseBackdrop();
    gRndPictureHooks = {};
  }
  EnvSettings defaults_;
};

TEST_F(EnvTest, Defaults) {
  EnvSettings s;
  EnvGetSettings(&s);
  EXPECT_FLOAT_EQ(s.ambient.red, 0.1f);
  EXPECT_FLOAT_EQ(s.background.blue, 0.0f);
  EXPECT_EQ(s.placement, kBackdropCentred);
  EXPECT_EQ(s.fogOn, 0);
  EXPECT_FLOAT_EQ(s.fogRange, 20.0f);
  EXPECT_EQ(EnvGetBackdrop(), nullptr);
  EXPECT_EQ(EnvGetReflectionMap(), nullptr);
}

TEST_F(EnvTest, FogBlendsTowardTheBackground) {
  EnvSettings s = defaults_;
  s.fogOn = 1;
  s.fogStart = 10.0f;
  s.fogRange = 20.0f;
  s.background = {0.0f, 0.0f, 1.0f};
  EnvSetSettings(&s, 0);
  // The blend is (distance - start) / range, held between 0 and 1. At 25 it is (25 - 10) / 20 =
  // 0.75, so red falls from 1 to 0.25, green from 0.5 to 0.125, and blue rises from 0 to 0.75.
  const struct {
    float distance;
    FloatColor want;
  } cases[] = {
      {5.0f, {1.0f, 0.5f, 0.0f}},    // before the start
      {10.0f, {1.0f, 0.5f, 0.0f}},   // at the start: unchanged
      {20.0f, {0.5f, 0.25f, 0.5f}},  // halfway
      {25.0f, {0.25f, 0.125f, 0.75f}},
      {30.0f, {0.0f, 0.0f, 1.0f}},   // the full range: the background
      {300.0f, {0.0f, 0.0f, 1.0f}},
  };
  for (const auto& k : cases) {
    // EnvApplyFog changes the colour in place, so each case starts from a fresh one.
    FloatColor c = {1.0f, 0.5f, 0.0f};
    EnvApplyFog(&c, k.distance);
    EXPECT_NEAR(c.red, k.want.red, 1e-6f) << k.distance;
    EXPECT_NEAR(c.green, k.want.green, 1e-6f) << k.distance;
    EXPECT_NEAR(c.blue, k.want.blue, 1e-6f) << k.distance;
  }
  s.fogOn = 0;
  EnvSetSettings(&s, 0);
  FloatColor c = {1.0f, 0.5f, 0.0f};
  EnvApplyFog(&c, 100.0f);
  EXPECT_EQ(c.red, 1.0f);
  // A range of 0 (a damaged file) fogs everything past the start, never NaN.
  s.fogOn = 1;
  s.fogRange = 0.0f;
  EnvSetSettings(&s, 0);
  // The distance is just past the start of 10, and c still holds the unfogged colour from the
  // check above.
  EnvApplyFog(&c, 11.0f);
  EXPECT_EQ(c.blue, 1.0f);
}

TEST_F(EnvTest, FogRecordBytes) {
  FogRecord fog = {1, 10.0f, 20.5f};
  uint8_t bytes[kFogRecordSize];
  EnvWriteFogRecord(&fog, bytes);
  // The flag comes first, then start and range as little-endian floats at offsets 4 and 8: 10.0f
  // is 0x41200000 and 20.5f is 0x41A40000.
  const uint8_t want[12] = {1, 0, 0, 0, 0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0xA4, 0x41};
  EXPECT_EQ(std::memcmp(bytes, want, 12), 0);
  FogRecord back;
  EXPECT_EQ(EnvReadFogRecord(bytes, 12, &back), kEngOK);
  EXPECT_EQ(back.on, 1);
  EXPECT_EQ(back.start, 10.0f);
  EXPECT_EQ(back.range, 20.5f);
  // A scene written before fog was stored: the defaults.
  EXPECT_EQ(EnvReadFogRecord(bytes, 8, &back), 0x10000);
  // The record still held 1, 10 and 20.5 from the full read, so these values show that a short
  // read overwrites all three fields.
  EXPECT_EQ(back.on, 0);
  EXPECT_EQ(back.start, 0.0f);
  EXPECT_EQ(back.range, 20.0f);
  EnvSettings s = defaults_;
  EnvSetFogRecord(&s, &fog);
  FogRecord got;
  EnvGetFogRecord(&s, &got);
  EXPECT_EQ(got.on, 1);
  EXPECT_EQ(got.range, 20.5f);
}

TEST(EnvBackdrop, DestinationByPlacement) {
  const RECT view = {0, 0, 300, 200};
  // Centring subtracts half the frame from half the view, each half rounded down. For the 101 x 51
  // frame that is 150 - 50 = 100 and 100 - 25 = 75; halving the difference instead would give 99
  // and 74.
  const struct {
    RECT frame;
    int32_t placement;
    RECT want;
  } cases[] = {
      {{0, 0, 100, 50}, kBackdropCentred, {100, 75, 200, 125}},
      {{20, 10, 120, 60}, kBackdropCentred, {100, 75, 200, 125}},  // halves of the frame, not its corner
      {{0, 0, 101, 51}, kBackdropCentred, {100, 75, 201, 126}},    // integer halves
      {{0, 0, 100, 50}, kBackdropTopLeft, {0, 0, 100, 50}},
      {{0, 0, 100, 50}, kBackdropStretched, {0, 0, 300, 200}},
  };
  for (const auto& k : cases) {
    RECT out;
    EnvBackdropDestination(&view, &k.frame, k.placement, &out);
    EXPECT_EQ(out.left, k.want.left) << k.placement;
    EXPECT_EQ(out.top, k.want.top) << k.placement;
    EXPECT_EQ(out.right, k.want.right) << k.placement;
    EXPECT_EQ(out.bottom, k.want.bottom) << k.placement;
  }
  // A view away from the origin: the top-left placement starts at the view's corner, so the bottom
  // is 20 + 50 = 70.
  const RECT moved = {40, 20, 340, 220};
  RECT out;
  EnvBackdropDestination(&moved, &cases[0].frame, kBackdropTopLeft, &out);
  EXPECT_EQ(out.left, 40);
  EXPECT_EQ(out.bottom, 70);
}

// The backdrop picture: 100 x 50 with a red line along its top row.
int gOpens = 0;
// The order of hook calls: a source mode is logged as its own value, an opening as -1.
std::vector<int16_t> gModes;
// Drawing calls between OpenPicture and ClosePicture are recorded into the picture, not painted in
// the port. The map and the second argument are ignored, so any request gets this same picture.
Picture OpenBackdrop(SurfaceChannel* map, int32_t) {
  ++gOpens;
  gModes.push_back(-1);
  RECT frame = {0, 0, 100, 50};
  Picture pic = OpenPicture(&frame);
  RGBColor red = {0xFFFF, 0, 0};
  RGBForeColor(&red);
  MoveTo(0, 0);
  LineTo(100, 0);
  ClosePicture();
  return pic;
}
void SourceMode(int16_t mode) { gModes.push_back(mode); }

// The record, its pointer and the settings are members because the environment is given the
// address of pointer_, which has to stay valid until TearDown replaces the settings.
class BackdropTest : public OffscreenPortTest {
 protected:
  BackdropTest() : OffscreenPortTest(300, 200) {}
  void SetUp() override {
    OffscreenPortTest::SetUp();
    std::memset(&record_, 0, sizeof(record_));
    record_.type = kSurfacePicture;
    record_.channel[0].kind = kMapPicture;
    RndInitPictureMap(&record_.channel[0]);
    RndSetPicMapWord(&record_.channel[0], kPictureMapKind, kPictureKindFile);
    pointer_ = &record_;
    // Both hooks are set before a test applies settings_, since applying them is what opens the
    // picture.
    gRndPictureHooks.openPictureRelocating = OpenBackdrop;
    gRndPictureHooks.setPictureSourceMode = SourceMode;
    gOpens = 0;
    gModes.clear();
    EnvInitDefaults(&settings_);
    settings_.background = {0.0f, 1.0f, 0.0f};
    settings_.backdrop = &pointer_;
  }
  void TearDown() override {
    EnvSettings d;
    EnvInitDefaults(&d);
    // This runs while the record and the port still exist; afterwards the environment no longer
    // refers to pointer_.
    EnvSetSettings(&d, 1);  // lets the picture go
    EXPECT_EQ(EnvGetBackdropPicture(), nullptr);
    gRndPictureHooks = {};
    OffscreenPortTest::TearDown();
  }
  SurfaceRecord record_;
  SurfaceRecord* pointer_;
  EnvSettings settings_;
};

TEST_F(BackdropTest, CentredPictureOverTheBackgroundColour) {
  EnvSetSettings(&settings_, 1);
  EXPECT_EQ(gOpens, 1);
  ASSERT_NE(EnvGetBackdropPicture(), nullptr);
  EXPECT_EQ(gModes, (std::vector<int16_t>{1, -1, 0}));  // source mode 1 around the open
  // A MacRect runs top, left, bottom, right, so this is 300 wide and 200 high, unlike the RECT
  // order used above.
  MacRect view = {0, 0, 200, 300};
  EnvDrawBackdrop(&view, nullptr, 1);
  EXPECT_EQ(Pixel(100, 75), 0xFF0000u);  // the picture's top-left at 100, 75
  EXPECT_EQ(Pixel(199, 75), 0xFF0000u);
  // The 100-wide picture covers columns 100 to 199, so its neighbours 99 and 200 keep the
  // background, as does the row below the line.
  EXPECT_EQ(Pixel(99, 75), 0x00FF00u);
  EXPECT_EQ(Pixel(200, 75), 0x00FF00u);
  EXPECT_EQ(Pixel(150, 76), 0x00FF00u);
  // The two counts add up to the whole port, so no pixel was left unpainted.
  EXPECT_EQ(Count(0x00FF00u) + Count(0xFF0000u), 300 * 200);
  // Without the picture flag only the background is painted.
  EnvDrawBackdrop(&view, nullptr, 0);
  EXPECT_EQ(Count(0x00FF00u), 300 * 200);
}

TEST_F(BackdropTest, RegionNarrowsTheDrawingAndTheClipComesBack) {
  EnvSetSettings(&settings_, 1);
  Region left = NewRgn();
  // The region covers columns 0 to 149 and cuts the centred picture in half: its red row shows at
  // 120 but not at 160.
  SetRectRgn(left, 0, 0, 150, 200);
  MacRect view = {0, 0, 200, 300};
  EnvDrawBackdrop(&view, left, 1);
  EXPECT_EQ(Pixel(120, 75), 0xFF0000u);
  EXPECT_EQ(Pixel(160, 75), 0xFFFFFFu);  // outside the region: untouched
  EXPECT_EQ(Pixel(10, 10), 0x00FF00u);
  EXPECT_EQ(Pixel(290, 10), 0xFFFFFFu);
  DisposeRgn(left);
  // The old clip is back: a full paint reaches the right half again.
  EnvDrawBackdrop(&view, nullptr, 0);
  EXPECT_EQ(Pixel(290, 10), 0x00FF00u);
}

TEST_F(BackdropTest, NoPictureDrawsTheBackgroundColour) {
  gRndPictureHooks.openPictureRelocating = nullptr;  // the file cannot be opened
  EnvSetSettings(&settings_, 1);
  EXPECT_EQ(EnvGetBackdropPicture(), nullptr);
  MacRect view = {0, 0, 200, 300};
  EnvDrawBackdrop(&view, nullptr, 1);
  // Even with the picture flag set, a missing picture leaves plain background and no red row.
  EXPECT_EQ(Count(0x00FF00u), 300 * 200);
  // Setting the backdrop again opens the picture; clearing it drops it.
  gRndPictureHooks.openPictureRelocating = OpenBackdrop;
  EnvSetBackdrop(&pointer_);
  EXPECT_NE(EnvGetBackdropPicture(), nullptr);
  EnvSetBackdrop(nullptr);
  EXPECT_EQ(EnvGetBackdropPicture(), nullptr);
  EnvDrawBackdrop(&view, nullptr, 1);
  EXPECT_EQ(Count(0x00FF00u), 300 * 200);
}

TEST_F(EnvTest, ReflectionMapSamplesItsSurface) {
  // Without a map (and after clearing with -1): the background colour.
  EnvSettings s = defaults_;
  s.background = {0.2f, 0.3f, 0.4f};
  EnvSetSettings(&s, 0);
  SurfaceRecord rec;
  std::memset(&rec, 0, sizeof(rec));
  rec.type = kSurfaceSingle;
  EngInitSurfaceMap(kMapConstant, &rec.channel[0].shade, &rec.channel[0]);
  rec.channel[0].kind = kMapConstant;
  // The colour is three floats four bytes apart: red, green, blue.
  EngSetChannelFloat(&rec.channel[0], kParamColour, 0.9f);
  EngSetChannelFloat(&rec.channel[0], kParamColour + 4, 0.8f);
  EngSetChannelFloat(&rec.channel[0], kParamColour + 8, 0.7f);
  SurfaceRecord* p = &rec;
  // The environment keeps the handle itself, as the getter returns &p. Both p and rec are locals,
  // so the map is cleared with -1 before they go out of scope.
  EnvSetReflectionMap(&p);
  EXPECT_EQ(EnvGetReflectionMap(), &p);
  Vec3 dir = {0, 1, 0};
  FloatColor c;
  ASSERT_EQ(EnvSampleReflection(&dir, &c), kEngOK);
  EXPECT_FLOAT_EQ(c.red, 0.9f);
  EXPECT_FLOAT_EQ(c.blue, 0.7f);
  EnvSetReflectionMap((Surface)(intptr_t)-1);
  EXPECT_EQ(EnvGetReflectionMap(), nullptr);
  // With no map the call still succeeds and gives the background set at the start of the test.
  ASSERT_EQ(EnvSampleReflection(&dir, &c), kEngOK);
  EXPECT_FLOAT_EQ(c.red, 0.2f);
  EXPECT_FLOAT_EQ(c.blue, 0.4f);
}

}  // namespace
