/*
 * Checks how artwork paths become contours and reach the Shop. The fixture replaces the Shop by
 * small functions in gArtShopHooks that answer from globals and record what they are given, so the
 * import runs without a real Shop. Some tests run the whole import on a pending path, with a
 * scripted filter supplying the paths; others make the begin, move, line, curve and end calls
 * directly, or hand a finished chain to OlsPathsToObjects. A chain that a test gets or makes is
 * its own to dispose of.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/artwork.h"
#include "tests/scene/edit/editfixture.h"

namespace {

using edittest::EditTest;

struct Pt {
  float x, y;
  int32_t kind;
};
using Shape = std::vector<std::vector<Pt>>;

// Copies the chain into plain vectors, which stay valid after the contours are gone. Points are
// counted by pointCount, so it does not matter what the last point's next holds. A null chain
// gives an empty shape.
Shape ShapeOf(const Contour* chain) {
  Shape out;
  for (const Contour* c = chain; c; c = c->next) {
    std::vector<Pt> pts;
    const ContourPoint* p = c->first;
    for (int i = 0; i < c->pointCount; ++i, p = p->next) pts.push_back({p->x, p->y, p->kind});
    out.push_back(pts);
  }
  return out;
}

// Compares the middle of the box around all contours together. With no points the limits keep
// their start values, whose middle is 0, so a test checks the sizes first.
void ExpectBoxCentre(const Shape& s, float cx, float cy) {
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (auto& c : s)
    for (auto& p : c) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  EXPECT_NEAR((x0 + x1) / 2, cx, 1e-4f);
  EXPECT_NEAR((y0 + y1) / 2, cy, 1e-4f);
}

// The Shop as the import sees it: a mode and a store that keeps a copy.
int32_t gMode = 1;
Shape gStored;
// The -1 in the first two means that storeContours was not called.
int32_t gStoredMode = -1, gAppend = -1, gPreview = 0, gInvalidated = 0;
const char* gPending = nullptr;

class ArtworkTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    // gMode is not reset here, so a test that depends on the mode sets it before importing.
    gStored.clear();
    gStoredMode = gAppend = -1;
    gPreview = gInvalidated = 0;
    gPending = nullptr;
    gArtShopHooks = ArtShopHooks{};
    gArtShopHooks.shopMode = [] { return gMode; };
    // Hands the path out once and clears it, so each import needs gPending set again.
    gArtShopHooks.takePendingPath = [] { const char* p = gPending; gPending = nullptr; return p; };
    gArtShopHooks.storeContours = [](const Contour* chain, int32_t mode, int32_t append) -> EngStatus {
      gStored = ShapeOf(chain);
      gStoredMode = mode;
      gAppend = append;
      return 0;
    };
    gArtShopHooks.rebuildPreview = [] { return gPreview; };
    gArtShopHooks.invalidate = [] { ++gInvalidated; };
  }
  void TearDown() override {
    // The hooks are taken out before the base fixture is torn down.
    gArtShopHooks = ArtShopHooks{};
    EditTest::TearDown();
  }
};

TEST_F(ArtworkTest, TwoSquaresInEachShopMode) {
  MakeSuiteKey();
  edittest::InstallScriptedFilter();
  // Two squares of side 100 with a gap of 100, so the pair spans x from 0 to 300.
  edittest::Script() = {edittest::Square(0, 0, 100), edittest::Square(200, 0, 100)};

  gMode = 1;
  gPending = "/tmp/squares.ai";
  ASSERT_EQ(OlsImportArtwork(), 0);
  EXPECT_EQ(gStoredMode, 1);
  EXPECT_EQ(gAppend, 1);
  EXPECT_EQ(gInvalidated, 1);
  ASSERT_EQ(gStored.size(), 2u);
  for (auto& c : gStored) {
    ASSERT_EQ(c.size(), 4u);
    for (auto& p : c) EXPECT_EQ(p.kind, kPointCorner);
  }
  ExpectBoxCentre(gStored, 0, 0);
  // The pair is centred, not each square: 300 points wide.
  EXPECT_NEAR(gStored[0][0].x, -150 * 0.00875f, 1e-4f);
  EXPECT_NEAR(gStored[1][1].x, 150 * 0.00875f, 1e-4f);

  gMode = 0;
  gPending = "/tmp/squares.ai";
  ASSERT_EQ(OlsImportArtwork(), 0);
  EXPECT_EQ(gStoredMode, 0);
  // Mode 0 joins both squares into one contour of 4 + 4 points and centres it on x = -0.82 instead
  // of 0.
  ASSERT_EQ(gStored.size(), 1u);
  EXPECT_EQ(gStored[0].size(), 8u);
  ExpectBoxCentre(gStored, -0.82f, 0);
  // A message box here is unexpected, and its text becomes the failure message.
  for (auto& b : Boxes()) ADD_FAILURE() << b;
}

TEST_F(ArtworkTest, ThousandPointsAreEightPointSevenFiveUnits) {
  OlsArtworkBegin(0);
  EXPECT_EQ(OlsArtworkMoveTo(0, 1000, -1000), 0);
  EXPECT_EQ(OlsArtworkLineTo(1, 0, 0), 0);
  Contour* c = OlsArtworkEnd();
  Shape s = ShapeOf(c);
  ASSERT_EQ(s.size(), 1u);
  ASSERT_EQ(s[0].size(), 2u);
  // 1000 * 0.00875 = 8.75. The point is scaled but not centred, and y keeps its sign.
  EXPECT_FLOAT_EQ(s[0][0].x, 8.75f);
  EXPECT_FLOAT_EQ(s[0][0].y, -8.75f);
  EngDisposeContours(c);
}

TEST_F(ArtworkTest, LoneMovesMakeNoContours) {
  OlsArtworkBegin(0);
  OlsArtworkMoveTo(0, 5, 5);  // a subpath of a move only
  OlsArtworkMoveTo(0, 0, 0);
  OlsArtworkLineTo(1, 10, 0);
  OlsArtworkLineTo(1, 10, 10);
  OlsArtworkMoveTo(0, 50, 50);
  OlsArtworkLineTo(1, 60, 50);
  OlsArtworkMoveTo(0, 99, 99);  // a trailing move
  Contour* c = OlsArtworkEnd();
  Shape s = ShapeOf(c);
  // The moves to (5, 5) and (99, 99) have no line after them and vanish. Left are the three points
  // from (0, 0) and the two from (50, 50).
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].size(), 3u);
  EXPECT_FLOAT_EQ(s[0][0].x, 0);
  EXPECT_EQ(s[1].size(), 2u);
  EngDisposeContours(c);

  OlsArtworkBegin(0);
  OlsArtworkMoveTo(0, 1, 1);
  EXPECT_EQ(OlsArtworkEnd(), nullptr);
}

TEST_F(ArtworkTest, CurvesBecomeSmoothPointsEndingOnTheEnd) {
  OlsArtworkBegin(0);
  OlsArtworkMoveTo(0, 0, 0);
  OlsArtworkCurveTo(2, 0, 100, 100, 100, 100, 0);
  Contour* c = OlsArtworkEnd();
  Shape s = ShapeOf(c);
  ASSERT_EQ(s.size(), 1u);
  ASSERT_GT(s[0].size(), 3u);
  EXPECT_LE(s[0].size(), 17u);  // at most 2^4 pieces and the start
  for (auto& p : s[0]) EXPECT_EQ(p.kind, kPointSmooth);
  EXPECT_FLOAT_EQ(s[0].front().x, 0);
  EXPECT_NEAR(s[0].back().x, 0.875f, 1e-5f);
  EXPECT_NEAR(s[0].back().y, 0, 1e-5f);
  // The arch rises to 3/4 of its control height.
  float top = 0;
  for (auto& p : s[0]) top = std::max(top, p.y);
  // At the middle of the curve y is (3 * 100 + 3 * 100) / 8 = 75 points, or 0.65625 units. The
  // tolerance allows for the highest piece end lying slightly beside the top.
  EXPECT_NEAR(top, 0.75f * 0.875f, 0.02f);
  EngDisposeContours(c);
}

TEST_F(ArtworkTest, EmptyFileShowsAlert201) {
  MakeSuiteKey();
  edittest::InstallScriptedFilter();
  gPending = "/tmp/empty.ai";
  // The filter runs but has no paths scripted. The import fails and nothing reaches the store.
  EXPECT_EQ(OlsImportArtwork(), 0x40000);
  EXPECT_TRUE(gStored.empty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], Text(201));
}

TEST_F(ArtworkTest, NoFilterManagerSaysSo) {
  MakeSuiteKey();
  gPending = "/tmp/squares.ai";
  EXPECT_EQ(OlsImportArtwork(), 0x40000);
  EXPECT_EQ(gStoredMode, -1);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], Text(kTxtBrgNoFilter));
  // Makes sure the comparison above was not between two empty texts.
  EXPECT_FALSE(Text(kTxtBrgNoFilter).empty());
}

// A failed preview changes only the alert: the result stays 0 for codes 1 and 5 too. The chain is
// used for all three cases and disposed of here, so the call leaves it with the caller.
TEST_F(ArtworkTest, PreviewFailuresGiveTheirAlerts) {
  Contour* c = EngNewContour();
  EngAddContourPoint(c, 0, 0, kPointCorner);
  struct Case {
    int32_t preview, alert;
  } cases[] = {{0, 0}, {1, 198}, {5, 199}};
  for (const Case& k : cases) {
    HeadlessClearMessageBoxes();
    gPreview = k.preview;
    EXPECT_EQ(OlsPathsToObjects(c, 1), 0);
    if (k.alert) {
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_EQ(HeadlessMessageBoxes()[0].text, Text(k.alert));
    } else {
      EXPECT_TRUE(Boxes().empty());
    }
  }
  EngDisposeContours(c);
  HeadlessClearMessageBoxes();
  // A null chain shows the same alert as an empty file but returns 0, where the whole import
  // returns 0x40000.
  EXPECT_EQ(OlsPathsToObjects(nullptr, 1), 0);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], Text(201));
}

}  // namespace
