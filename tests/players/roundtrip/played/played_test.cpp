// Round trips: drawings written through device type 10 with the text
// client, played back with BmfPlay onto a recording device and compared
// with what was drawn.
#include "roundtrip/rtdrawings.h"

using namespace rtd;
using rt::Call;

TEST_F(BmfRoundTrip, PlayedDrawingsMatchWhatWasDrawn) {
  for (const Drawing& d : Drawings()) {
    SCOPED_TRACE(d.name);
    BmfGenOptions options;
    BmfGenOptionsDefaults(&options);
    d.options(&options);
    const std::string text = Write(d, options);
    ASSERT_FALSE(text.empty());
    const std::vector<Call> direct = Direct(d);
    uint16_t result = 99;
    const std::vector<Call> played = Played(text, &result);
    EXPECT_EQ(result, BMF_OK);
    ASSERT_FALSE(direct.empty());
    // The test image is 5 pixels high. Checking the direct recording first keeps a bitmap recorded
    // without its rows from matching an equally empty one.
    for (const Call& c : direct)
      if (c.kind == "bitmap") EXPECT_EQ(c.rows.size(), 5u);
    // Has to stop the test when the counts differ, since the loop indexes both lists by the same
    // i.
    ASSERT_EQ(direct.size(), played.size()) << text;
    for (size_t i = 0; i < direct.size(); ++i) SameCall(direct[i], played[i], std::string(d.name) + " call " + std::to_string(i));
  }
}

// A width of 254 is one file unit, written as "@wd 1". Playing it back gives 762, which is 3 *
// 254, so the second writing holds "@wd 3" and no longer "@wd 1".
TEST_F(BmfRoundTrip, ThinOutlinesComeBackAtThreeFileUnits) {
  Drawing thin{"thin", [](BmfGenOptions*) {}, [](UdxDeviceHandle* h) {
                 OutlineRecord o = bmfw::Solid(254, bmfw::Cmyk(0, 0, 0, 100));
                 Styled(h, nullptr, &o, HolePath);
               }};
  BmfGenOptions options;
  BmfGenOptionsDefaults(&options);
  const std::string first = Write(thin, options);
  EXPECT_NE(first.find("@wd 1\r\n"), std::string::npos);
  uint16_t result = 0;
  const std::vector<Call> played = Played(first, &result);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0].outline.width, 762);
  const std::string second = Replay(first, options);
  EXPECT_NE(second.find("@wd 3\r\n"), std::string::npos);
  EXPECT_EQ(second.find("@wd 1\r\n"), std::string::npos);
}

// HolePath reaches from 0 to 508000 and beyond, so a clip from 63500 to 254000 cuts it on each
// side. Top is the larger number, as y grows upwards. The limits below allow 254, one file unit,
// for rounding.
TEST_F(BmfRoundTrip, ClippedPathsStayInsideTheClip) {
  Drawing clipped{"clip", [](BmfGenOptions*) {}, [](UdxDeviceHandle* h) {
                    UdxClipRegion clip{};
                    clip.kind = UDX_CLIP_RECT;
                    clip.left = 63500;
                    clip.top = 254000;
                    clip.right = 254000;
                    clip.bottom = 63500;
                    UdxAddClipRegion(h, &clip, 1);
                    FillRecord f = UniformFill(0, 100, 0, 0);
                    Styled(h, &f, nullptr, HolePath);
                    UdxRemoveLastClipRegion(h);
                  }};
  BmfGenOptions options;
  BmfGenOptionsDefaults(&options);
  const std::string text = Write(clipped, options);
  uint16_t result = 0;
  const std::vector<Call> played = Played(text, &result);
  // An empty recording would pass the loop below without checking a point.
  ASSERT_FALSE(played.empty()) << text;
  for (const Call& c : played) {
    ASSERT_EQ(c.kind, "path");
    for (const POINT& q : c.p) {
      EXPECT_GE(q.x, 63500 - 254);
      EXPECT_LE(q.x, 254000 + 254);
      EXPECT_GE(q.y, 63500 - 254);
      EXPECT_LE(q.y, 254000 + 254);
    }
  }
}

