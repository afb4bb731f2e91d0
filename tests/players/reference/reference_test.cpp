// The metafile fixtures and their reference pictures: the outside readers
// draw what the scenes say, and the comparison rule tells pictures apart
// the way the player comparisons rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "refpicture.h"
#include "reffixtures.h"

namespace {

using refpicture::Box;
using refpicture::Compare;
using refpicture::CompareOptions;
using refpicture::Picture;
using refpicture::Region;
using namespace reffixtures;

// The fixtures and their pictures are made once per run into the build
// tree, where a failing comparison can be looked at.
class Fixtures : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    folder_ = FixtureFolder(&why);
    if (folder_.empty()) GTEST_SKIP() << why;
  }
  static std::string Path(const std::string& name) { return folder_ + "/" + name; }
  static Picture Reference(Family family, const SceneInfo& scene) {
    return ReferencePicture(Path(FixtureName(family, scene)));
  }
  static std::vector<Family> Families(const SceneInfo& scene) {
    std::vector<Family> f{kWmf, kPlaceable, kEmf};
    if (scene.gdi) f.push_back(kGdiEmf);
    return f;
  }

  static std::string folder_;
};
std::string Fixtures::folder_;

TEST_F(Fixtures, EveryReaderDrawsTheScenesColours) {
  for (const SceneInfo& scene : Scenes())
    for (Family family : Families(scene)) {
      SCOPED_TRACE(FixtureName(family, scene));
      const Picture p = Reference(family, scene);
      ASSERT_EQ(p.width, kWidth);
      ASSERT_EQ(p.height, kHeight);
      long covered = 0;
      for (uint32_t c : p.rgb) covered += refpicture::Covered(c);
      EXPECT_GT(covered, 1000) << "the picture is (almost) empty";
      for (const Sample& s : scene.samples) {
        bool known = false;
        for (const Sample& n : scene.notInWmf) known |= IsWmf(family) && n.x == s.x && n.y == s.y;
        if (known) continue;
        EXPECT_LE(refpicture::ColourDistance(p.At(s.x, s.y), s.rgb), 40)
            << "at (" << s.x << "," << s.y << "): " << std::hex << p.At(s.x, s.y) << " for " << s.rgb;
      }
    }
}

// The placeable header's box is the plain file's window: one reader draws
// both alike, and the records builder's EMF like the GDI-like calls' EMF
// where both place the page the same way.
TEST_F(Fixtures, PlaceableAndPlainFilesDrawAlike) {
  for (const SceneInfo& scene : Scenes()) {
    SCOPED_TRACE(scene.name);
    const auto r = Compare(Reference(kWmf, scene), Reference(kPlaceable, scene), OptionsFor(kWmf, scene));
    EXPECT_TRUE(r.same) << r.why;
  }
}

// The page is bare: a reader shows a white page where nothing is drawn and
// the scenes' shapes cover a good part of it, not all.
TEST_F(Fixtures, ShapesCoverPartOfThePage) {
  for (const SceneInfo& scene : Scenes())
    for (Family family : Families(scene)) {
      SCOPED_TRACE(FixtureName(family, scene));
      const Picture p = Reference(family, scene);
      ASSERT_FALSE(p.rgb.empty());
      long covered = 0;
      for (uint32_t c : p.rgb) covered += refpicture::Covered(c);
      EXPECT_LT(covered, long(p.rgb.size()) * 7 / 10);
      EXPECT_FALSE(refpicture::Covered(p.At(2, 2)));
      EXPECT_FALSE(refpicture::Covered(p.At(kWidth - 3, kHeight - 3)));
    }
}

// Synthetic pictures for the comparison rule.
Picture Blank(int w = 100, int h = 80) {
  Picture p;
  p.width = w;
  p.height = h;
  p.rgb.assign(size_t(w) * size_t(h), 0xFFFFFF);
  return p;
}
void Fill(Picture* p, Box b, uint32_t rgb) {
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) p->rgb[size_t(y) * size_t(p->width) + size_t(x)] = rgb;
}

struct RuleCase {
  const char* what;
  Box candidate;       // where the candidate's square is (the reference's is (20,20)-(220,220))
  uint32_t colour;     // the candidate's colour (the reference's is red)
  Box extra;           // a further candidate mark, empty when left = right
  bool boxOnly;        // the square lies in a box-only region
  bool same;
};

TEST(CompareRule, EdgesAreasColoursAndBoxes) {
  const RuleCase cases[] = {
      {"identical", {20, 20, 220, 220}, 0xFF0000, {0, 0, 0, 0}, false, true},
      {"one pixel right", {21, 20, 221, 220}, 0xFF0000, {0, 0, 0, 0}, false, true},
      {"a pixel smaller at two sides", {21, 21, 220, 220}, 0xFF0000, {0, 0, 0, 0}, false, true},
      {"three pixels smaller at all sides", {23, 23, 217, 217}, 0xFF0000, {0, 0, 0, 0}, false, false},
      {"four pixels right", {24, 20, 224, 220}, 0xFF0000, {0, 0, 0, 0}, false, false},
      {"another colour", {20, 20, 220, 220}, 0x0000FF, {0, 0, 0, 0}, false, false},
      {"a near colour", {20, 20, 220, 220}, 0xF01010, {0, 0, 0, 0}, false, true},
      {"a thin line more", {20, 20, 220, 220}, 0xFF0000, {10, 230, 290, 231}, false, false},
      {"a hole inside", {20, 20, 220, 220}, 0xFF0000, {100, 100, 130, 130}, false, false},
      {"text box moved a little", {23, 22, 225, 215}, 0x0000FF, {0, 0, 0, 0}, true, true},
      {"text box much wider", {20, 20, 290, 220}, 0xFF0000, {0, 0, 0, 0}, true, false},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    Picture ref = Blank(300, 240), cand = Blank(300, 240);
    Fill(&ref, {20, 20, 220, 220}, 0xFF0000);
    Fill(&cand, c.candidate, c.colour);
    if (c.extra.left < c.extra.right) Fill(&cand, c.extra, std::string(c.what) == "a hole inside" ? 0xFFFFFF : 0);
    CompareOptions options;
    if (c.boxOnly) options.regions.push_back({Region::kBoxOnly, {5, 5, 295, 228}});
    const auto r = Compare(ref, cand, options);
    EXPECT_EQ(r.same, c.same) << r.why;
  }
}

// Hatch lines and a filled box agree once the closing fills the gaps.
TEST(CompareRule, ClosingJoinsHatchLines) {
  Picture lines = Blank(), solid = Blank();
  for (int y = 20; y < 60; y += 8) Fill(&lines, {20, y, 60, y + 1}, 0xFF0000);
  Fill(&lines, {20, 59, 60, 60}, 0xFF0000);
  Fill(&solid, {20, 20, 60, 60}, 0xFFCCCC);
  CompareOptions options;
  options.regions.push_back({Region::kNoColour, {0, 0, 100, 80}});
  EXPECT_FALSE(Compare(lines, solid, options).same);
  options.closing = 4;
  const auto r = Compare(lines, solid, options);
  EXPECT_TRUE(r.same) << r.why;
}

TEST(CompareRule, PicturesOfOtherSizesDiffer) {
  const auto r = Compare(Blank(100, 80), Blank(80, 100), CompareOptions{});
  EXPECT_FALSE(r.same);
  EXPECT_NE(r.why.find("sizes"), std::string::npos);
}

}  // namespace
