// Text under a clip that the back end does not take: glyph outlines drawn
// through the clip filter's own path clipping.
#include <gtest/gtest.h>

#include <vector>

#include "gdiutils/gdufill.h"
#include "platform/base/codepage.h"
#include "tests/fontman/fmfixture.h"
#include "udxutils/udxclip.h"
#include "udxutils/udxfilters.h"

namespace {

// Checks that text reaches a device as glyph outlines when the filter in front cannot hand it on
// as text. The sinks are chain ends that record what arrives: one refuses clip paths, so the clip
// filter must clip outlines itself, and the other takes paths and polygons but no text. The font
// manager fixture supplies the font, text goes in through the filter, and the tests then inspect
// the recorded paths. Since the sinks live on the stack, each test unlinks its filter from the
// sink before returning.
class GlyphSink : public UdxDriver {
 public:
  GlyphSink() : UdxDriver(nullptr) {}
  int32_t QueryCapability(int32_t, const void*) override { return 0; }
  // A nonzero answer refuses the region, which leaves the clipping to the filter in front.
  int32_t SetClipPath(const UdxClipRegion*) override { return 202; }
  int32_t DrawPath(const UdxStyle*, int32_t count, const POINT* p, const BYTE*, const RECT*, RECT*) override {
    // Copies the points, since the array belongs to the caller and need not outlive the call.
    paths.push_back(std::vector<POINT>(p, p + count));
    return 0;
  }
  int32_t DrawString(const UdxStyle*, int32_t, uint32_t, int32_t, int32_t, const XfMatrix*, const POINT*, const char*,
                     int32_t, const RECT*) override {
    ++strings;
    return 0;
  }
  std::vector<std::vector<POINT>> paths;
  int strings = 0;
};

class ClipTextTest : public FontManagerTest {};

TEST_F(ClipTextTest, StringWithASpaceDrawsTheCharactersAfterIt) {
  GlyphSink sink;
  UdxClipFilter f(nullptr, &sink, 1, 45000000);
  UdxClipRegion all;
  UdxClipRegionInit(&all);
  all.kind = UDX_CLIP_RECT;
  // The rectangle reaches far beyond the text on each side, so it turns clipping on without
  // cutting any glyph. Top is greater than bottom because y grows upwards.
  all.left = -1000000;
  all.top = 1000000;
  all.right = 1000000;
  all.bottom = -1000000;
  ASSERT_EQ(f.AddClipRegion(&all, 0, 1), 0);
  ASSERT_EQ(f.IsClipped(), 1);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  POINT pos[3] = {{0, 0}, {3000, 0}, {6000, 0}};
  EXPECT_EQ(f.DrawString(&style, sans_, 0, 2000, 0, nullptr, pos, "A B", 3, nullptr), 0);
  EXPECT_EQ(sink.strings, 0);
  ASSERT_EQ(sink.paths.size(), 2u);  // the space has no outline
  // The B sits at its own position.
  LONG minX = sink.paths[1][0].x;
  // The smallest x is the left edge of the glyph. Had the B taken the place of the skipped space,
  // it would be near 3000 instead of 6000.
  for (const POINT& p : sink.paths[1]) minX = std::min(minX, p.x);
  EXPECT_GE(minX, 6000);
  EXPECT_LT(minX, 7000);
  // A filter destroys whatever is still linked behind it, and this sink is a local object.
  f.SetNext(nullptr);
}

// Bytes from 0x80 take the code page's characters, not sign-extended codes.
TEST_F(ClipTextTest, HighBytesFollowTheCodePage) {
  // The same character goes through two identical chains, once as a byte and once as a character
  // code, and both must give the same outline.
  GlyphSink byString, byCodes;
  UdxClipFilter f(nullptr, &byString, 1, 45000000), g(nullptr, &byCodes, 1, 45000000);
  UdxClipRegion all;
  UdxClipRegionInit(&all);
  all.kind = UDX_CLIP_RECT;
  all.left = -1000000;
  all.top = 1000000;
  all.right = 1000000;
  all.bottom = -1000000;
  ASSERT_EQ(f.AddClipRegion(&all, 0, 1), 0);
  ASSERT_EQ(g.AddClipRegion(&all, 0, 1), 0);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  POINT pos[1] = {{0, 0}};
  EXPECT_EQ(f.DrawString(&style, sans_, 0, 2000, 0, nullptr, pos, "\xE9", 1, nullptr), 0);
  // DrawChars needs an open group and a character style first; DrawString on the other chain
  // supplies both itself.
  g.BeginTextGroup(&style, nullptr, nullptr);
  g.SetCharStyle(&style, sans_, 0, 2000, 0);
  uint16_t code = static_cast<uint16_t>(CodePageToUnicode(0xE9));
  EXPECT_EQ(g.DrawChars(1, &code, pos), 0);
  g.EndTextGroup();
  ASSERT_EQ(byString.paths.size(), 1u);
  ASSERT_EQ(byCodes.paths.size(), 1u);
  ASSERT_EQ(byString.paths[0].size(), byCodes.paths[0].size());
  for (size_t i = 0; i < byCodes.paths[0].size(); ++i) {
    EXPECT_EQ(byString.paths[0][i].x, byCodes.paths[0][i].x);
    EXPECT_EQ(byString.paths[0][i].y, byCodes.paths[0][i].y);
  }
  f.SetNext(nullptr);
  g.SetNext(nullptr);
}

}  // namespace

namespace {

class PathOnly : public UdxDriver {
 public:
  PathOnly() : UdxDriver(nullptr) {}
  // Capabilities 5 and 18 are the only ones granted, so the complex object filter has to emulate
  // text.
  int32_t QueryCapability(int32_t cap, const void*) override { return cap == 5 || cap == 18; }
  int32_t DrawPath(const UdxStyle*, int32_t count, const POINT*, const BYTE*, const RECT*, RECT*) override {
    counts.push_back(count);
    return 0;
  }
  // Counted so that the test can show that no character run gets through.
  int32_t DrawChars(int32_t, const uint16_t*, const POINT*) override { return ++chars, 0; }
  int32_t FillPolygons(const POINT*, int32_t, const ColourRecord*) override { return ++bars, 0; }
  std::vector<int> counts;
  int bars = 0;
  int chars = 0;
};

// A device without text: the characters arrive as glyph outlines.
TEST_F(ClipTextTest, ComplexFilterEmulatesTextAsGlyphOutlines) {
  PathOnly dev;
  UdxComplexObjectFilter f(nullptr, &dev);
  FillRecord fill{};
  FillSetI16(&fill, FILL_OFF_TYPE, FILL_UNIFORM);
  UdxStyle style{&fill, nullptr, nullptr, 0, 0};
  const uint16_t codes[3] = {'A', ' ', 'B'};
  // Large enough not to be greeked (over 10 device units).
  POINT pos[3] = {{0, 0}, {300000, 0}, {600000, 0}};
  // At the driver base's 2540 logical units to a device unit, 200000 is about 78 device units,
  // while the 2000 used below is less than one.
  EXPECT_EQ(f.DrawWideText(&style, sans_, 0, 200000, 0, nullptr, pos, codes, 3, nullptr), 0);
  EXPECT_EQ(dev.chars, 0);
  // Three characters give two paths because the space has no outline.
  EXPECT_EQ(dev.counts.size(), 2u);
  // Tiny text becomes greeked bars instead.
  dev.counts.clear();
  EXPECT_EQ(f.DrawWideText(&style, sans_, 0, 2000, 0, nullptr, pos, codes, 3, nullptr), 0);
  EXPECT_TRUE(dev.counts.empty());
  EXPECT_GE(dev.bars, 1);
  f.SetNext(nullptr);
}

}  // namespace
