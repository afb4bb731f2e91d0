/*
 * Exercises the table of 20 font slots behind the handles: how a selection takes, shares, links
 * and gives back a slot, and which heights, scale, angle and style the slot records. FmSlotOf
 * returns a slot only while its handle is in use, so the tests call it both to inspect fields and
 * to see that a slot has been let go. Since the table is small and a full one refuses new
 * selections, the tests release what they select. The style and height rules are also checked
 * directly, through functions that need no slot.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "fontman/fmmetrics.h"
#include "fontman/fmslot.h"
#include "tests/fontman/fmfixture.h"

namespace {

class Slots : public FontManagerTest {};

TEST_F(Slots, StartupIsReferenceCounted) {
  // The fixture has already started the manager once, so the count goes 2, 1, 0, stays at 0 on the
  // extra shutdown, and returns to 1 with the last start.
  EXPECT_TRUE(FmStartup());  // second start
  EXPECT_TRUE(FmShutdown());
  EXPECT_TRUE(FmIsRunning());
  EXPECT_GT(FmGetFaceCount(), 0);
  EXPECT_TRUE(FmShutdown());
  EXPECT_FALSE(FmIsRunning());
  EXPECT_EQ(FmGetFaceCount(), 0);
  EXPECT_TRUE(FmShutdown());  // extra: the count stays at 0
  EXPECT_FALSE(FmIsRunning());
  EXPECT_TRUE(FmStartup());
  EXPECT_TRUE(FmIsRunning());
}

TEST_F(Slots, DefaultsNameARegularTextFace) {
  int face = -5;
  FM_STYLE style = 0;
  ASSERT_TRUE(FmGetDefaults(&face, &style));
  // Both outputs are optional.
  EXPECT_TRUE(FmGetDefaults(nullptr, nullptr));
  FaceInfo info;
  ASSERT_TRUE(FmGetFaceInfo(face, &info));
  EXPECT_EQ(info.flags & FM_FI_SYMBOL, 0u);
  EXPECT_NE(info.styleMask & style, 0u);
  // The first style bit the face has, from 0x1 up.
  EXPECT_EQ(style, info.styleMask & (~info.styleMask + 1));
}

TEST_F(Slots, HandlesAreCheckedEverywhere) {
  // Zero, a negative number, the first number past the table and one far beyond it.
  for (FontHandle bad : {0, -1, 21, 1000}) {
    EXPECT_FALSE(FmReleaseFont(bad));
    EXPECT_FALSE(FmClearFontFlag(bad));
    EXPECT_FALSE(FmGetFontFace(bad, nullptr, nullptr));
    EXPECT_FALSE(FmIsSubstitute(bad));
    int size;
    EXPECT_FALSE(FmGetEffectiveSize(bad, &size, TRUE));
    LONG adv;
    WORD c = 'A';
    EXPECT_FALSE(FmGetTextAdvance(bad, &c, 1, &adv));
  }
  FontHandle h = Select(100);
  ASSERT_GE(h, 1);
  ASSERT_LE(h, 20);
  EXPECT_TRUE(FmReleaseFont(h));
  EXPECT_FALSE(FmReleaseFont(h));  // no longer in use
}

TEST_F(Slots, ReleasedSlotIsFoundAgain) {
  FontHandle a = Select(120);
  ASSERT_NE(a, 0);
  ASSERT_TRUE(FmReleaseFont(a));
  // Selected while a's slot is free, to show that a different font prefers a slot other than the
  // one just released. That leaves the old slot intact for the next line to find.
  FontHandle other = Select(121);  // takes another, free slot
  FontHandle b = Select(120);
  EXPECT_EQ(a, b);
  EXPECT_NE(other, b);
  FmReleaseFont(other);
  FmReleaseFont(b);
}

TEST_F(Slots, TwentySlotsThenTheLeastRecentlyReleasedIsTaken) {
  std::vector<FontHandle> handles;
  for (int i = 0; i < 20; ++i) {
    FontHandle h = Select(100 + i);
    ASSERT_NE(h, 0) << i;
    handles.push_back(h);
  }
  // With no free slot, selection returns 0 instead of taking a font that is in use.
  EXPECT_EQ(Select(500), 0);
  // Slot 7 is released before slot 3 so that the order of release, not the position in the table,
  // decides which is taken first.
  FmReleaseFont(handles[7]);
  FmReleaseFont(handles[3]);
  FontHandle next = Select(501);
  EXPECT_EQ(next, handles[7]);  // released first
  FontHandle again = Select(502);
  EXPECT_EQ(again, handles[3]);
  EXPECT_EQ(Select(503), 0);
  // The two later selections reused the handles at 7 and 3, so this loop releases them as well.
  for (FontHandle h : handles) FmReleaseFont(h);
}

TEST_F(Slots, DisplayModeSelectionsShareOneSlot) {
  // Without a surface, equal requests return the same handle and raise its use count, so each
  // selection still needs its own release.
  FontHandle a = FmSelectFace(nullptr, sans_, FM_STYLE_REGULAR, 300, nullptr, 0, FALSE);
  FontHandle b = FmSelectFace(nullptr, sans_, FM_STYLE_REGULAR, 300, nullptr, 0, FALSE);
  ASSERT_NE(a, 0);
  EXPECT_EQ(a, b);
  FontSlot* s = FmSlotOf(a);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->useCount, 2);
  EXPECT_TRUE(s->flags & FM_SF_OWNDC);
  ASSERT_TRUE(FmReleaseFont(a));
  EXPECT_NE(FmSlotOf(a), nullptr);  // still in use, context kept
  EXPECT_NE(s->surface, nullptr);
  ASSERT_TRUE(FmReleaseFont(b));
  EXPECT_EQ(FmSlotOf(a), nullptr);
  // The slot's memory is still readable after the last release; only its surface has been dropped.
  EXPECT_EQ(s->surface, nullptr);
}

TEST_F(Slots, ReducedCapitalsUseALinkedSlot) {
  FontHandle h = Select(1000, FM_STYLE_REGULAR | FM_CASE_REDUCED);
  ASSERT_NE(h, 0);
  FontSlot* s = FmSlotOf(h);
  EXPECT_EQ(FM_CASE(s->style), 3u);
  FontSlot* linked = FmSlotOf(s->linked);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(FM_CASE(linked->style), 1u);
  // 80 percent of the main slot's 1000.
  EXPECT_EQ(linked->deviceHeight, 800);
  EXPECT_EQ(s->deviceHeight, 1000);
  // Saved before the release, to check that freeing the main slot frees the linked one too.
  FontHandle link = s->linked;
  FmReleaseFont(h);
  EXPECT_EQ(FmSlotOf(link), nullptr);
}

TEST_F(Slots, HeightZeroTakesTheTransformedBox) {
  XfMatrix twice;
  XfSetIdentity(&twice);
  XfScaleAbout(&twice, 2, 2, 0, 0);
  FontHandle h = Select(0, FM_STYLE_REGULAR, &twice);
  ASSERT_NE(h, 0);
  FontSlot* s = FmSlotOf(h);
  EXPECT_EQ(s->requestedHeight, 4000);
  EXPECT_EQ(s->scaledHeight, 8000);
  // The factor leads back from the realised height to the requested one: 4000 / 8000.
  EXPECT_DOUBLE_EQ(s->factor, 0.5);
  EXPECT_TRUE(s->flags & FM_SF_SIMILARITY);
  EXPECT_TRUE(FmClearFontFlag(h));
  EXPECT_FALSE(s->flags & FM_SF_SIMILARITY);
  FmReleaseFont(h);
}

TEST_F(Slots, MirroredTransformTurnsTheAngle) {
  XfMatrix mirror;
  XfSetIdentity(&mirror);
  // Negative scaling on both axes equals a half turn combined with a scale of 3, so the slot holds
  // a positive scale and puts the turn into the angle, where 180 degrees is stored as 180000000.
  XfScaleAbout(&mirror, -3, -3, 0, 0);
  FontHandle h = Select(100, FM_STYLE_REGULAR, &mirror);
  ASSERT_NE(h, 0);
  FontSlot* s = FmSlotOf(h);
  EXPECT_DOUBLE_EQ(s->scale, 3.0);
  EXPECT_EQ(s->escapement, 180000000);
  EXPECT_EQ(s->scaledHeight, 300);
  FmReleaseFont(h);
}

TEST_F(Slots, FontFaceAndEffectiveSizes) {
  FontHandle h = Select(100, 0x1000 | FM_POS_SUPERSCRIPT);
  int face = -1;
  FM_STYLE style = 0;
  ASSERT_TRUE(FmGetFontFace(h, &face, &style));
  EXPECT_EQ(face, sans_);
  EXPECT_EQ(style, 0x1000u | FM_POS_SUPERSCRIPT);
  int size = 0;
  ASSERT_TRUE(FmGetEffectiveHeight(h, &size));
  // Superscript halves the requested 100.
  EXPECT_EQ(size, 50);
  EXPECT_FALSE(FmGetEffectiveSize(h, nullptr, TRUE));
  FmReleaseFont(h);
}

TEST_F(Slots, RegisteredLogFontIsASlotFace) {
  LOGFONTA lf{};
  lf.lfHeight = 100;
  lf.lfWeight = 700;
  lf.lfUnderline = 1;
  std::strcpy(lf.lfFaceName, "No Such Face");
  int face = 0;
  // No font is selected and the handle is 0, yet the LOGFONT is registered and face receives a
  // negative number from -1 to -20.
  EXPECT_EQ(FmSelectFaceEx(surface_, &face, 0x40, 100, nullptr, 0, FALSE, &lf, TRUE, FALSE), 0);
  ASSERT_LE(face, -1);
  ASSERT_GE(face, -20);
  int again = 0;
  FmSelectFaceEx(surface_, &again, 0x40, 100, nullptr, 0, FALSE, &lf, TRUE, FALSE);
  // An identical LOGFONT is recognised, so registering it twice does not use up a second number.
  EXPECT_EQ(again, face);
  FaceInfo info;
  ASSERT_TRUE(FmGetFaceInfo(face, &info));
  EXPECT_STREQ(info.faceName, "No Such Face");
  EXPECT_EQ(info.faceIndex, face);
  // The style comes from the LOGFONT's weight and underline, not from the 0x40 passed in.
  EXPECT_EQ(info.styleMask, 0x1000u | FM_UNDERLINE);
  EXPECT_FALSE(FmGetFaceInfo(-21, &info));
  // Selecting by the slot face realises its LOGFONT on the default face.
  FontHandle h = FmSelectFace(surface_, face, 0x40, 100, nullptr, 0, FALSE);
  ASSERT_NE(h, 0);
  EXPECT_TRUE(FmIsSubstitute(h));
  int got = 0;
  FM_STYLE style = 0;
  FmGetFontFace(h, &got, &style);
  // The slot reports the face that was asked for, even though another one is substituted.
  EXPECT_EQ(got, face);
  EXPECT_EQ(style, 0x1000u | FM_UNDERLINE);
  FmReleaseFont(h);
}

TEST_F(Slots, StyleSizeRules) {
  // Reduced capitals take 80 percent and a raised or lowered position then halves: 10 becomes 8,
  // then 4. A size of 1 would truncate to 0 but is held at 1. Position value 3 is neither of the
  // two and changes nothing.
  struct Case {
    FM_STYLE style;
    int size, expected;
  } cases[] = {{FM_CASE_REDUCED, 10, 8},
               {FM_CASE_REDUCED | FM_POS_SUPERSCRIPT, 10, 4},
               {FM_CASE_REDUCED, 1, 1},
               {FM_POS_SUBSCRIPT, 1, 1},
               {FM_POS_SUBSCRIPT, 1000, 500},
               {3u << FM_POSITION_SHIFT, 1000, 1000},
               {FM_CASE_CAPITALS, 77, 77}};
  for (const Case& c : cases) {
    int r = -1;
    EXPECT_TRUE(FmStyleSize(c.style, c.size, &r));
    EXPECT_EQ(r, c.expected) << std::hex << c.style << std::dec << " " << c.size;
    EXPECT_EQ(FmAdjustSizeForStyle(c.style, c.size), c.expected);
  }
  EXPECT_FALSE(FmStyleSize(0, 10, nullptr));
}

TEST_F(Slots, ScaleHeight) {
  XfMatrix m;
  XfSetIdentity(&m);
  XfScaleAbout(&m, 1.5, 1.5, 0, 0);
  // The sign of the height is dropped: -100 at 1.5 gives 150.
  EXPECT_EQ(FmScaleHeight(-100, &m), 150);
  EXPECT_EQ(FmScaleHeight(0, &m), 0);
  EXPECT_EQ(FmScaleHeight(77, nullptr), 77);
  XfSetIdentity(&m);
  XfScaleAbout(&m, 1, 3, 0, 0);
  // With uneven scaling the height follows the factor 3 in full; a geometric mean would give 17.
  EXPECT_EQ(FmScaleHeight(10, &m), 30);
}

TEST_F(Slots, TwoFontsOnOneSurfaceReleasedInAnyOrder) {
  FontHandle a = Select(100);
  FontHandle b = Select(200);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  // b's font is selected; releasing a first must leave b's font alive.
  ASSERT_TRUE(FmReleaseFont(a));
  LONG advance = 0;
  WORD c = 'M';
  ASSERT_TRUE(FmGetTextAdvance(b, &c, 1, &advance));
  INT width = 0;
  GetCharWidth32A(surface_->hdc, 'M', 'M', &width);
  EXPECT_EQ(advance, width);
  ASSERT_TRUE(FmReleaseFont(b));
  // SelectObject returns the object it replaces, which reveals what the context held after both
  // releases.
  HGDIOBJ current = SelectObject(surface_->hdc, GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(current, GetStockObject(SYSTEM_FONT));  // back to the context's first font
}

}  // namespace

namespace {

// Heights past any page are selected at the largest height a slot holds,
// whatever the sign or the scale that carries them there; heights below it
// keep their values.
TEST_F(Slots, HugeHeightsAreSelectedAtTheLargestHeight) {
  struct Row {
    int height;
    double scale;  // 0: no transform
    FM_STYLE style;
    // Heights expected before and after the transform. In the last row only the scaled one reaches
    // the limit, since 1000 times 1e6 is far above it while 1000 is not.
    LONG requested, scaled;
  };
  // INT_MIN is included because its positive counterpart does not fit an int, so plain negation
  // would overflow.
  const Row rows[] = {
      {100, 3, FM_STYLE_REGULAR, 100, 300},
      {-(kFmMaxHeight - 1), 0, FM_STYLE_REGULAR, kFmMaxHeight - 1, kFmMaxHeight - 1},
      {INT_MIN, 0, FM_STYLE_REGULAR, kFmMaxHeight, kFmMaxHeight},
      {INT_MAX, 0, FM_POS_SUPERSCRIPT, kFmMaxHeight, kFmMaxHeight},
      {INT_MIN + 1, 0, FM_POS_SUBSCRIPT, kFmMaxHeight, kFmMaxHeight},
      {1000, 1e6, FM_STYLE_REGULAR, 1000, kFmMaxHeight},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.height << " at " << r.scale);
    XfMatrix m;
    XfSetIdentity(&m);
    if (r.scale) XfScaleAbout(&m, r.scale, r.scale, 0, 0);
    FontHandle h = Select(r.height, r.style, r.scale ? &m : nullptr);
    ASSERT_NE(h, 0);
    const FontSlot* s = FmSlotOf(h);
    EXPECT_EQ(s->requestedHeight, r.requested);
    EXPECT_EQ(s->scaledHeight, r.scaled);
    // The halving for raised and lowered text must still leave a usable height.
    EXPECT_GT(s->deviceHeight, 0);
    EXPECT_EQ(FmScaleHeight(r.height, r.scale ? &m : nullptr), r.scaled);
    FmReleaseFont(h);
  }
}

}  // namespace
