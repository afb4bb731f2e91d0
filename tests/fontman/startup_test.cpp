// Start-up's caches, the fallback faces of requests, faces of other formats
// and the kerning and escapement the platform reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fontman/fmcache.h"
#include "fontman/fmmatch.h"
#include "fontman/fmmetrics.h"
#include "fontman/fmoutbuf.h"
#include "fontman/fmoutline.h"
#include "fontman/fmslot.h"
#include "suite/runtime/btnface.h"
#include "tests/fontman/fmfixture.h"

namespace {

class Startup : public FontManagerTest {};

// Owns the two arrays it is handed, which must come from the malloc family because the destructor
// gives them to std::free. Null is fine there, so an ASSERT that leaves the test early still
// cleans up. A copy would free the same arrays twice, so keep it to one owner.
struct Outline {
  POINT* points = nullptr;
  BYTE* flags = nullptr;
  int count = 0;
  ~Outline() {
    std::free(points);
    std::free(flags);
  }
  // Counts marked points, not contours: the caller has to divide by the marks one contour carries.
  int Closed() const {
    int n = 0;
    for (int i = 0; i < count; ++i) n += (flags[i] & FM_PT_CLOSED) != 0;
    return n;
  }
};

TEST_F(Startup, CachesLiveFromTheFirstStartToTheLastShutDown) {
  HmHandle cache = FmGlyphCacheHandle();
  ASSERT_NE(cache, 0u);
  auto* block = static_cast<FmGlyphCacheBlock*>(HmLock(cache, 0));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->count, 0u);
  HmUnlock(cache);
  EXPECT_EQ(BtnUserCount(), 1);
  // Two start-ups and one shut-down leave the manager running, caches kept.
  ASSERT_TRUE(FmStartup());
  // One start is already in force when the body begins, so FmStartup above is the second. This
  // stop leaves one start standing; only the stop further down ends the manager and drops the
  // cache handle to 0.
  EXPECT_TRUE(FmShutdown());
  EXPECT_TRUE(FmIsRunning());
  EXPECT_EQ(FmGlyphCacheHandle(), cache);
  EXPECT_EQ(BtnUserCount(), 1);
  // The face refresh tells the matching glue its list of faces is stale.
  FmMatchClearDropped();
  EXPECT_TRUE(FmRefreshFaces());
  // The mark was cleared just before the refresh, so finding it set can only come from
  // FmRefreshFaces.
  EXPECT_TRUE(FmMatchWasDropped());
  EXPECT_FALSE(FmMatchIsOpen());
  EXPECT_TRUE(FmShutdown());
  EXPECT_FALSE(FmIsRunning());
  EXPECT_EQ(FmGlyphCacheHandle(), 0u);
  EXPECT_EQ(BtnUserCount(), 0);
}

TEST_F(Startup, RequestsForMissingFacesTakeTheFallbackOfTheirFamily) {
  struct Case {
    BYTE family;
    LONG weight;
    const char* face;
    // Weight alone does not settle the style: 700 gives 0x1000 under FF_SWISS but 0x40 under
    // FF_DONTCARE, and FF_SWISS at 900 also gives 0x40. At 300, FF_SWISS changes the face as well.
    FM_STYLE style;
  } cases[] = {
      {FF_ROMAN, 700, "DejaVu Serif", 0x1000},      {FF_MODERN, 700, "DejaVu Sans Mono", 0x1000},
      {FF_SWISS, 300, "DejaVu Sans Light", 0x4},    {FF_SWISS, 0, "DejaVu Sans", 0x40},
      {FF_SWISS, 900, "DejaVu Sans", 0x40},         {FF_SWISS, 700, "DejaVu Sans", 0x1000},
      {FF_DECORATIVE, 400, "DejaVu Sans", 0x40},    {FF_DONTCARE, 700, "DejaVu Sans", 0x40},
      {FF_SCRIPT, 400, "Z003", 0x40},  // the request record is realised as given
  };
  for (const Case& c : cases) {
    LOGFONTA request{};
    // In GDI a negative height asks for the character height, a positive one for the whole cell.
    request.lfHeight = -100;
    request.lfWeight = c.weight;
    request.lfPitchAndFamily = c.family;
    std::strcpy(request.lfFaceName, "No Such Face");
    FontHandle h = FmSelectFont(surface_, &request, FALSE);
    ASSERT_NE(h, 0) << c.face;
    FontSlot* s = FmSlotOf(h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->faceIndex, FmFindFaceExact(c.face)) << c.face << " " << c.weight;
    EXPECT_EQ(s->style & FM_STYLE_BITS, c.style) << c.face << " " << c.weight;
    EXPECT_TRUE(s->flags & FM_SF_LOGFONT);
    FmReleaseFont(h);
  }
}

TEST_F(Startup, OutlineFacesOfOtherFormatsServeThreeDimensionalText) {
  for (const char* name : {"Nimbus Roman", "Nimbus Sans", "URW Bookman"}) {
    SCOPED_TRACE(name);
    int face = FmFindFaceExact(name);
    ASSERT_GE(face, 0);
    FaceInfo info;
    ASSERT_TRUE(FmGetFaceInfo(face, &info));
    EXPECT_EQ(info.kind, static_cast<DWORD>(FM_KIND_GDI));
    EXPECT_TRUE(info.flags & FM_FI_CONFIRMED);
    FontHandle h = FmSelectFace(surface_, face, FM_STYLE_REGULAR, 1000, nullptr, 0, FALSE);
    ASSERT_NE(h, 0);
    Outline o;
    ASSERT_TRUE(FmGetGlyphOutline(h, 'O', &o.points, &o.flags, &o.count));
    // An 'O' has two contours, and each is expected to carry the mark on two points, hence the
    // halving.
    EXPECT_EQ(o.Closed() / 2, 2);
    // The limits start at the wrong ends, so the first point replaces both.
    LONG top = -(1 << 30), bottom = 1 << 30;
    for (int i = 0; i < o.count; ++i) top = std::max(top, o.points[i].y), bottom = std::min(bottom, o.points[i].y);
    // A capital of a 1000-unit font: about 0.7 em tall, resting on the baseline.
    EXPECT_GT(top - bottom, 600);
    EXPECT_LT(top - bottom, 800);
    // Round letters dip slightly below the baseline, so the lowest point is not exactly 0.
    EXPECT_NEAR(bottom, 0, 30);
    FmReleaseFont(h);
  }
}

TEST_F(Startup, DejaVuSansKernsAV) {
  // At a height of one em in font units the pair's amount is the font's.
  FontHandle h = Select(2048);
  ASSERT_NE(h, 0);
  INT a = 0, v = 0;
  // GetCharWidth32A measures the font selected in the hdc, so this depends on Select having left h
  // there. It gives plain advances without kerning, the base for the sums below.
  ASSERT_TRUE(GetCharWidth32A(surface_->hdc, 'A', 'A', &a));
  ASSERT_TRUE(GetCharWidth32A(surface_->hdc, 'V', 'V', &v));
  LONG run = 0;
  ASSERT_TRUE(FmMeasureRun(h, 'A', 'V', &run));
  EXPECT_EQ(run, a - 131);
  const WORD codes[] = {'A', 'V'};
  LONG w[2];
  ASSERT_TRUE(FmGetTextWidths(h, codes, 2, w));
  EXPECT_EQ(w[0], a - 131);
  // The widths are running totals. The pair's 131 units come off 'A', the left letter, and 'V' has
  // no follower, so it adds its plain advance.
  EXPECT_EQ(w[1], a - 131 + v);
  FmReleaseFont(h);
}

TEST_F(Startup, TurnedSelectionsGiveUprightOutlines) {
  // The font is realised turned by the angle; the outline is turned back.
  FontHandle plain = FmSelectFace(surface_, sans_, FM_STYLE_REGULAR, 1000, nullptr, 0, FALSE);
  FontHandle turned = FmSelectFace(surface_, sans_, FM_STYLE_REGULAR, 1000, nullptr, 30000000, FALSE);
  ASSERT_NE(plain, 0);
  ASSERT_NE(turned, 0);
  Outline a, b;
  ASSERT_TRUE(FmGetGlyphOutline(plain, 'E', &a.points, &a.flags, &a.count));
  ASSERT_TRUE(FmGetGlyphOutline(turned, 'E', &b.points, &b.flags, &b.count));
  // Must be an ASSERT: the loop indexes both outlines by a.count.
  ASSERT_EQ(a.count, b.count);
  for (int i = 0; i < a.count; ++i) {
    // Turning there and back rounds the coordinates, so small differences are allowed.
    EXPECT_NEAR(a.points[i].x, b.points[i].x, 3) << i;
    EXPECT_NEAR(a.points[i].y, b.points[i].y, 3) << i;
  }
  FmReleaseFont(plain);
  FmReleaseFont(turned);
}

}  // namespace
