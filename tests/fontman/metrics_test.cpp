/*
 * Compares the text-measuring calls (advances, kerned runs, word widths, boxes and leading) with
 * the answers GDI gives for the same font. A test selects a font through the fixture and measures
 * by handle; where outside numbers are needed, they are read from surface_->hdc. Those GDI calls
 * report on whatever font the context currently holds, so they must run while the font under test
 * is the one last selected there. Tests that hold two fonts at once compare one handle's results
 * with the other's instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "fontman/fmmetrics.h"
#include "fontman/fmslot.h"
#include "tests/fontman/fmfixture.h"

namespace {

class Metrics : public FontManagerTest {
 protected:
  // The platform's own answers for the slot's font on its surface.
  INT Width(WORD c) {
    INT w = 0;
    EXPECT_TRUE(GetCharWidth32A(surface_->hdc, c, c, &w));
    return w;
  }
  // GDI is asked twice: a null buffer returns the number of pairs, the second call fills the
  // vector. The resize trims it to the number actually copied.
  std::vector<KERNINGPAIR> Pairs() {
    DWORD n = GetKerningPairsA(surface_->hdc, 0, nullptr);
    std::vector<KERNINGPAIR> v(n);
    if (n) v.resize(GetKerningPairsA(surface_->hdc, n, v.data()));
    return v;
  }
  // A pair that is not listed gives 0, so callers can add the result to a width without checking.
  static int Kern(const std::vector<KERNINGPAIR>& pairs, WORD a, WORD b) {
    for (const KERNINGPAIR& p : pairs)
      if (p.wFirst == a && p.wSecond == b) return p.iKernAmount;
    return 0;
  }
};

TEST_F(Metrics, AdvancesAgreeWithThePlatform) {
  FontHandle h = Select(240);
  ASSERT_NE(h, 0);
  WORD first = 0, last = 0, def = 0;
  ASSERT_TRUE(FmGetCharRange(h, &first, &last, &def));
  // Ensures that the loop below, which starts at 32, asks only for codes the font covers.
  EXPECT_LE(first, 32);
  EXPECT_EQ(last, 255);
  std::vector<WORD> codes;
  for (WORD c = 32; c < 256; ++c) codes.push_back(c);
  std::vector<LONG> adv(codes.size());
  ASSERT_TRUE(FmGetTextAdvance(h, codes.data(), static_cast<int>(codes.size()), adv.data()));
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(adv[i], Width(codes[i])) << codes[i];
  FmReleaseFont(h);
}

TEST_F(Metrics, KerningPairsAgreeWithThePlatform) {
  FontHandle h = Select(1000);
  std::vector<KERNINGPAIR> pairs = Pairs();
  ASSERT_GT(pairs.size(), 10u);  // the face kerns
  EXPECT_NE(Kern(pairs, 'A', 'V'), 0);
  // A stride of 37 samples pairs across the whole table instead of measuring them all.
  for (size_t i = 0; i < pairs.size(); i += 37) {
    const KERNINGPAIR& p = pairs[i];
    LONG run = 0;
    ASSERT_TRUE(FmMeasureRun(h, p.wFirst, p.wSecond, &run));
    // The run covers the first character's advance plus the pair's kerning; the second character's
    // own width is not part of it.
    EXPECT_EQ(run, Width(p.wFirst) + p.iKernAmount) << p.wFirst << "," << p.wSecond;
  }
  LONG run = 0;
  ASSERT_TRUE(FmMeasureRun(h, 'H', 'H', &run));  // no pair
  EXPECT_EQ(run, Width('H'));
  FontSlot* s = FmSlotOf(h);
  EXPECT_TRUE(s->flags & FM_SF_KERNING);
  EXPECT_EQ(s->kernCount, static_cast<LONG>(pairs.size()));
  FmReleaseFont(h);
}

// Widths accumulate within a word, and each entry already includes the kerning towards the next
// letter. The space yields 0 and restarts the sum, so 'T' is measured from zero again and 'V' gets
// no kerning before the space.
TEST_F(Metrics, WordPositions) {
  FontHandle h = Select(1000);
  std::vector<KERNINGPAIR> pairs = Pairs();
  const WORD codes[] = {'A', 'V', ' ', 'T', 'O'};
  LONG w[5];
  ASSERT_TRUE(FmGetTextWidths(h, codes, 5, w));
  LONG a = Width('A') + Kern(pairs, 'A', 'V');
  EXPECT_EQ(w[0], a);
  EXPECT_EQ(w[1], a + Width('V'));
  EXPECT_EQ(w[2], 0);
  LONG t = Width('T') + Kern(pairs, 'T', 'O');
  EXPECT_EQ(w[3], t);
  EXPECT_EQ(w[4], t + Width('O'));
  FmReleaseFont(h);
}

TEST_F(Metrics, CapitalsModeKernsLikeCapitals) {
  FontHandle plain = Select(1000);
  FontHandle caps = Select(1000, FM_STYLE_REGULAR | FM_CASE_CAPITALS);
  LONG upper = 0, lower = 0;
  ASSERT_TRUE(FmMeasureRun(plain, 'A', 'V', &upper));
  ASSERT_TRUE(FmMeasureRun(caps, 'a', 'v', &lower));
  EXPECT_EQ(lower, upper);
  FmReleaseFont(plain);
  FmReleaseFont(caps);
}

TEST_F(Metrics, SmallCapitalsKernOnlyWithinOneFont) {
  FontHandle h = Select(1000, FM_STYLE_REGULAR | FM_CASE_REDUCED);
  FontSlot* s = FmSlotOf(h);
  // The linked slot belongs to h and goes when h is released, so it gets no release of its own
  // here.
  FontHandle link = s->linked;
  LONG mixed = 0, lower = 0, aReduced = 0, reduced = 0;
  WORD a = 'a';
  ASSERT_TRUE(FmGetTextAdvance(h, &a, 1, &aReduced));
  ASSERT_TRUE(FmMeasureRun(h, 'a', 'V', &mixed));
  EXPECT_EQ(mixed, aReduced);  // two fonts: no kerning
  ASSERT_TRUE(FmMeasureRun(h, 'a', 'v', &lower));
  ASSERT_TRUE(FmMeasureRun(link, 'A', 'V', &reduced));
  EXPECT_EQ(lower, reduced);
  EXPECT_LT(lower, aReduced);  // kerned by the reduced font's pair
  FmReleaseFont(h);
}

TEST_F(Metrics, FactorScalesAdvances) {
  XfMatrix twice;
  XfSetIdentity(&twice);
  XfScaleAbout(&twice, 2, 2, 0, 0);
  FontHandle plain = Select(1000);
  FontHandle scaled = Select(500, FM_STYLE_REGULAR, &twice);  // realised at 1000, factor 0.5
  WORD c = 'W';
  LONG p = 0, s = 0;
  ASSERT_TRUE(FmGetTextAdvance(plain, &c, 1, &p));
  ASSERT_TRUE(FmGetTextAdvance(scaled, &c, 1, &s));
  // The cast drops the fraction: an advance of 989 would give 494, not 495.
  EXPECT_EQ(s, static_cast<LONG>(p * 0.5));
  FmReleaseFont(plain);
  FmReleaseFont(scaled);
}

TEST_F(Metrics, CharBoxesAndLeading) {
  FontHandle h = Select(1000, FM_STYLE_REGULAR | FM_POS_SUPERSCRIPT);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(surface_->hdc, &tm));
  const WORD codes[] = {'x', 'y'};
  FmCharBox boxes[2];
  ASSERT_TRUE(FmGetCharBoxes(h, codes, 2, boxes));
  EXPECT_EQ(boxes[0].left, 0);
  EXPECT_EQ(boxes[0].advance, Width('x'));
  // The metrics describe the font as realised, already at superscript size. The raise of 500 is
  // added to the ascent only; the descent below stays unshifted.
  EXPECT_EQ(boxes[0].ascent, tm.tmAscent + 500);
  EXPECT_EQ(boxes[1].descent, tm.tmDescent);
  EXPECT_EQ(FmGetLeading(h, TRUE), tm.tmInternalLeading);
  EXPECT_EQ(FmGetLeading(h, FALSE), tm.tmExternalLeading);
  EXPECT_EQ(FmGetLeading(0, TRUE), 0);
  FmReleaseFont(h);
}

TEST_F(Metrics, CodeOutsideTheRange) {
  FontHandle h = Select(100);
  EXPECT_TRUE(FmIsCharInFont(h, 'A'));
  EXPECT_FALSE(FmIsCharInFont(h, 0x1234));
  WORD codes[] = {'A', 5};
  // Preset to -1 so that an entry left unwritten cannot pass for a zero advance.
  LONG adv[2] = {-1, -1};
  ASSERT_TRUE(FmGetTextAdvance(h, codes, 2, adv));
  EXPECT_GT(adv[0], 0);
  WORD first = 0;
  FmGetCharRange(h, &first, nullptr, nullptr);
  // The face may define code 5, so the zero advance is required only when the range starts above
  // it.
  if (first > 5) {
    EXPECT_EQ(adv[1], 0);
  }
  FmReleaseFont(h);
}

}  // namespace
