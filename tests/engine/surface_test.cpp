/*
 * Exercises surfaces from creation to stored bytes: the sorted list and its default, comparison,
 * copying, the scratch surface and the 616-byte record. A Surface is a handle, so the tests reach
 * the record through (*s) and often change its fields directly. Surfaces left on the list are
 * disposed by the fixture's reset, while those detached or never added must be disposed by the
 * test.
 */
#include "engine/surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/contour.h"
#include "tests/engine/scene_fixtures.h"

using namespace scenefx;

namespace {

class SurfaceTest : public SceneTest {
 protected:
  static Surface Single(const std::string& name) {
    Surface s = EngNewSurface();
    EngInitSurface(s, kSurfaceSingle);
    SetName((*s)->name, name);
    return s;
  }
  static std::vector<std::string> ListNames() {
    std::vector<std::string> v;
    for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) v.push_back(Name((*s)->name));
    return v;
  }
};

TEST_F(SurfaceTest, ListIsSortedAndTheFirstIsTheDefault) {
  Surface b = Single("b"), a = Single("a"), c = Single("c"), b2 = Single("b");
  // Arrival order is b, a, c, b2, so a has to be inserted ahead of the first entry and b2 behind
  // its equal b.
  for (Surface s : {b, a, c, b2}) EngAddSurface(s);
  EXPECT_EQ(ListNames(), (std::vector<std::string>{"a", "b", "b", "c"}));
  EXPECT_EQ((*a)->next, b);  // equal names keep their arrival order
  EXPECT_EQ((*b)->next, b2);
  Str255 name;
  SetName(name, "c");
  EngSetCurrentSurfaceName(name);
  EXPECT_EQ(EngGetCurrentSurface(), c);
  EngDetachSurface(c);
  EXPECT_EQ(EngGetCurrentSurface(), a);  // the name is gone: the default
  EXPECT_EQ(EngFindSurface(name), nullptr);
  EXPECT_EQ(EngSurfaceNameFree(name, nullptr), 1);
  SetName(name, "a");
  // The second argument is exempt from the check: "a" is free for surface a itself but taken for
  // b.
  EXPECT_EQ(EngSurfaceNameFree(name, a), 1);
  EXPECT_EQ(EngSurfaceNameFree(name, b), 0);
  EngSetAutoSurface(0);
  EXPECT_EQ(EngNewObjectSurface(), nullptr);
  EngSetAutoSurface(1);
  EXPECT_EQ(EngNewObjectSurface(), a);
  // c was detached above, so the reset's walk over the list would not reach it.
  EngDisposeSurface(c);
}

TEST_F(SurfaceTest, Defaults) {
  Surface s = Single("x");
  const SurfaceRecord* r = *s;
  EXPECT_EQ(r->type, kSurfaceSingle);
  EXPECT_FLOAT_EQ(r->params.diffuse, 1.0f);
  EXPECT_FLOAT_EQ(r->params.highlight, 0.5f);
  EXPECT_FLOAT_EQ(r->params.highlightExponent, 80.0f);
  EXPECT_FLOAT_EQ(r->params.refraction, 1.0f);
  FloatColor c;
  EngGetSurfaceColor(s, &c);
  EXPECT_FLOAT_EQ(c.green, 1.0f);
  EngDisposeSurface(s);
}

TEST_F(SurfaceTest, Comparison) {
  struct Case {
    const char* what;
    void (*change)(Surface);
    // The results are 0 for equal, 2 when only the names differ and 1 for the other differences
    // tried here.
    int32_t want;
  } cases[] = {
      {"same", [](Surface) {}, 0},
      {"name only", [](Surface s) { SetName((*s)->name, "other"); }, 2},
      {"evaluated colour only", [](Surface s) { (*s)->params.colour.red = 0.3f; }, 0},
      {"constant colour", [](Surface s) { EngSetSurfaceColor(s, 0, 1, 1); }, 1},
      {"glow", [](Surface s) { (*s)->params.glow = 0.1f; }, 1},
      {"second channel kind 4", [](Surface s) { (*s)->channel[1].kind = 4; }, 1},
      {"mix", [](Surface s) { (*s)->type = kSurfaceMix; }, 1},
  };
  for (const Case& c : cases) {
    Surface a = Single("s"), b = Single("s");
    c.change(b);
    if (std::string(c.what) == "mix") c.change(a);  // both mixes: still never equal
    EXPECT_EQ(EngCompareSurfaces(a, b), c.want) << c.what;
    EngDisposeSurface(a);
    EngDisposeSurface(b);
  }
  Surface a = Single("p"), b = Single("p");
  for (Surface s : {a, b}) {
    (*s)->type = kSurfacePicture;
    (*s)->channel[0].kind = kMapPicture;
    // A name with its length in front: the byte 4 and then "tile", five bytes in all.
    memcpy((*s)->channel[0].params, "\x04" "tile", 5);
  }
  EXPECT_EQ(EngCompareSurfaces(a, b), 0);
  (*b)->channel[0].params[kParamPictureSampling] = 1;  // sampling word differs
  EXPECT_EQ(EngCompareSurfaces(a, b), 1);
  EngAddSurface(a);
  // Only a is on the list and its sampling word still differs from b's, so nothing matches until a
  // gets the same word.
  EXPECT_EQ(EngFindEqualSurface(b), nullptr);
  (*a)->channel[0].params[kParamPictureSampling] = 1;
  EXPECT_EQ(EngFindEqualSurface(b), a);
  EngDisposeSurface(b);
}

TEST_F(SurfaceTest, LayeredSurfacesAreNeitherCopiedNorDisposed) {
  Surface s = EngNewSurface();
  EngInitSurface(s, kSurfaceLayered);
  EXPECT_EQ(EngCopySurface(s), nullptr);
  // The refusal returns 2 and leaves the handle alive, so the type is changed afterwards to let
  // the surface be released.
  EXPECT_EQ(EngDisposeSurface(s), 2);
  EXPECT_EQ((*s)->type, kSurfaceLayered);  // still valid
  (*s)->type = kSurfaceSingle;
  EXPECT_EQ(EngDisposeSurface(s), kEngOK);
}

TEST_F(SurfaceTest, CopiesOwnTheirContourMapAndPicture) {
  Surface s = Single("m");
  (*s)->channel[0].kind = kMapContours;
  Contour* list = EngNewContour();
  EngAddPoint(list, 0, 0);
  EngAddPoint(list, 1, 0);
  (*s)->channel[0].mapContours = list;
  Surface c = EngCopySurface(s);
  ASSERT_NE(c, nullptr);
  ASSERT_NE((*c)->channel[0].mapContours, nullptr);
  EXPECT_NE((*c)->channel[0].mapContours, list);
  EXPECT_EQ((*c)->channel[0].mapContours->pointCount, 2);
  EXPECT_EQ((*c)->next, nullptr);
  EngDisposeSurface(s);  // each frees its own list once
  EngDisposeSurface(c);

  Surface p = Single("pic");
  (*p)->type = kSurfacePicture;
  (*p)->channel[0].kind = kMapPicture;
  // Only the address is used, to show that a copy starts without a loaded picture. It is cleared
  // before disposal because it points to a local variable, which the engine does not own.
  int image;
  (*p)->channel[0].loadedPicture = &image;
  Surface pc = EngCopySurface(p);
  EXPECT_EQ((*pc)->channel[0].loadedPicture, nullptr);
  (*p)->channel[0].loadedPicture = nullptr;
  EngDisposeSurface(p);
  EngDisposeSurface(pc);
  EngPurgePointPool();
}

TEST_F(SurfaceTest, ScratchSurfaceIsReinitialisedOnEveryCall) {
  Surface s = EngScratchSurface();
  ASSERT_NE(s, nullptr);
  (*s)->params.glow = 0.9f;
  // The second call gives the same handle with glow back at 0, so a caller cannot keep values in
  // it across calls.
  EXPECT_EQ(EngScratchSurface(), s);
  EXPECT_FLOAT_EQ((*s)->params.glow, 0.0f);
  EXPECT_EQ(EngGetSurfaceList(), nullptr);
}

TEST_F(SurfaceTest, StoredFormIs616BytesAndRoundTrips) {
  Surface s = Single("Brass");
  SurfaceRecord* r = *s;
  r->refNumber = 12;
  r->params.metal = 0.75f;
  r->params.seeThrough = 0.25f;
  r->params.runtime[3] = 99;  // run-time: cleared after reading
  EngSetSurfaceColor(s, 0.1f, 0.2f, 0.3f);
  r->channel[1].kind = 2;
  r->channel[1].params[239] = 0xAB;
  int cb;
  r->channel[0].shade = &cb;
  // The eight extra bytes hold 0xEE, and the first of them must still do so after the write, which
  // shows that the writer stops at the end of the record.
  uint8_t bytes[kSurfaceStoredSize + 8];
  memset(bytes, 0xEE, sizeof bytes);
  EngWriteSurfaceRecord(r, bytes);
  EXPECT_EQ(bytes[kSurfaceStoredSize], 0xEE);
  EXPECT_EQ(bytes[4], 5);
  EXPECT_EQ(memcmp(bytes + 5, "Brass", 5), 0);
  EXPECT_EQ(bytes[40], 12);
  EXPECT_EQ(bytes[124], 1);  // the callback as a mark
  EXPECT_EQ(bytes[368], 2);
  // The last parameter byte of the second channel is also the last byte of the record: 615 - 239
  // puts the start of those parameters at 376.
  EXPECT_EQ(bytes[615], 0xAB);
  SurfaceRecord back;
  SurfaceStoredWords w;
  ASSERT_EQ(EngReadSurfaceRecord(bytes, kSurfaceStoredSize, &back, &w), kEngOK);
  // A pointer means nothing in stored form, so the mark comes back in the separate words and the
  // record's own pointer is null.
  EXPECT_EQ(w.shade[0], 1u);
  EXPECT_EQ(back.channel[0].shade, nullptr);
  EXPECT_EQ(Name(back.name), "Brass");
  EXPECT_EQ(back.refNumber, 12);
  EXPECT_FLOAT_EQ(back.params.metal, 0.75f);
  EXPECT_FLOAT_EQ(back.params.seeThrough, 0.25f);
  EXPECT_EQ(back.params.runtime[3], 0);
  // Offset 8 reads back the blue value, the third float given to EngSetSurfaceColor.
  EXPECT_FLOAT_EQ(EngChannelFloat(&back.channel[0], 8), 0.3f);
  EXPECT_EQ(back.channel[1].kind, 2);
  EXPECT_EQ(back.channel[1].params[239], 0xAB);
  EXPECT_EQ(EngReadSurfaceRecord(bytes, kSurfaceStoredSize - 1, &back, &w), 0x10000);
  // A stored name length beyond the field is cut to the field; 255 is the
  // mark of a temporary blend and stays.
  bytes[4] = 200;
  ASSERT_EQ(EngReadSurfaceRecord(bytes, kSurfaceStoredSize, &back, nullptr), kEngOK);
  EXPECT_EQ(back.name[0], 31);
  bytes[4] = 255;
  ASSERT_EQ(EngReadSurfaceRecord(bytes, kSurfaceStoredSize, &back, nullptr), kEngOK);
  EXPECT_EQ(back.name[0], 255);
  // The pointer leads to a local variable, so it is taken out before the surface is disposed.
  r->channel[0].shade = nullptr;
  EngDisposeSurface(s);
}

}  // namespace
