/*
 * Checks how keys become live values at a given time, from the helpers for easing, spline weights
 * and angles up to whole objects and a parent with its child. The tests store keys by setting the
 * engine's current time and an object's live fields, then evaluate at other times and read those
 * fields back. Evaluation overwrites what was edited, and the current time is shared state that
 * must be set before a key is stored or an object evaluated.
 */
#include "engine/interp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/evaluate.h"
#include "tests/engine/scene_fixtures.h"

using namespace scenefx;

namespace {

TEST(InterpTest, EasedSegmentParameter) {
  for (double u : {0.0, 0.25, 0.5, 0.9, 1.0}) {
    EXPECT_DOUBLE_EQ(EngEaseSegment(u, 0, 0), u);
    // Full ease out gives a cubic with control values 0, 0, 0.6666 and 1. The factor is not 2/3, a
    // difference the 1e-12 tolerance would show. At u = 0.5 the sum is 0.249975 + 0.125 =
    // 0.374975.
    double slow = 3 * u * u * (1 - u) * 0.6666 + u * u * u;
    EXPECT_NEAR(EngEaseSegment(u, 1.0, 0), slow, 1e-12) << u;
  }
  EXPECT_LT(EngEaseSegment(0.2, 1.0, 0), 0.2);  // ease out starts slowly
}

TEST(InterpTest, HermiteBasis) {
  float h[4];
  struct Case {
    float t, h0, h1, h2, h3;
  } cases[] = {{0, 1, 0, 0, 0}, {1, 0, 1, 0, 0}, {0.5f, 0.5f, 0.5f, 0.125f, -0.125f}};
  for (const Case& c : cases) {
    // The engine keeps the parameter between the two calls, so it must be set before the basis is
    // read. h[0] and h[1] weigh the end values, h[2] and h[3] the end tangents.
    EngSplineSetT(c.t);
    EngSplineBasis(h);
    EXPECT_FLOAT_EQ(h[0], c.h0);
    EXPECT_FLOAT_EQ(h[1], c.h1);
    EXPECT_FLOAT_EQ(h[2], c.h2);
    EXPECT_FLOAT_EQ(h[3], c.h3);
  }
}

TEST(InterpTest, AngleUnwrapping) {
  const float deg = (float)(kEngPi / 180);
  // The second angle is moved by a whole turn to lie near the first. From 350 degrees, 10 becomes
  // 370, a step of 20 forward instead of 340 back.
  EXPECT_NEAR(EngUnwrapAngle(350 * deg, 10 * deg), 370 * deg, 1e-5);
  EXPECT_NEAR(EngUnwrapAngle(10 * deg, 350 * deg), -10 * deg, 1e-5);
  EXPECT_EQ(EngUnwrapAngle(1.0f, 1.0f + kEngTwoPi), 1.0f);  // a whole turn is the reference
  EXPECT_NEAR(EngWrapAngle(4.0f), 4.0f - kEngTwoPi, 1e-6);
  EXPECT_NEAR(EngWrapAngle(-4.0f), -4.0f + kEngTwoPi, 1e-6);
}

class EvaluateTest : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    obj = Make(kObjSphere, "S");
    EngAppendTopLevel(obj);
  }
  // The live transform is the input: the clock and the object are left at the key's values. The
  // handle is looked up by time because setting returns only a status.
  AnimKey Key(SceneObject* o, float t, Vec3 pos, Vec3 rot = {0, 0, 0}, bool smooth = false) {
    EngSetCurrentTime(t);
    o->transform.position = pos;
    o->transform.rotation = rot;
    EXPECT_EQ(EngSetKeyAtCurrentTime(o, kKeyAllChannels), 0);
    AnimKey k = EngFindKeyAtTime(o->keys, t);
    EngSetKeySmooth(k, smooth);
    return k;
  }
  void At(float t, int32_t skip = 0) {
    EngSetCurrentTime(t);
    ASSERT_EQ(EngEvaluateObject(obj, skip), kEngOK);
  }
  SceneObject* obj = nullptr;
};

TEST_F(EvaluateTest, EndsTakeTheKeysExactlyOnBothPaths) {
  for (bool smooth : {false, true}) {
    EngFreeKeyList(&obj->keys);
    Key(obj, 1, {1, 2, 3}, {0, 0, 0}, smooth);
    Key(obj, 2, {5, 0, 0}, {0, 0, 0}, smooth);
    Key(obj, 3, {0, 7, 0}, {0, 0, 0}, smooth);
    // Outside the track nothing is extrapolated: time 0 gives the key at 1 and time 9 the key at
    // 3.
    At(0.0f);
    EXPECT_FLOAT_EQ(obj->transform.position.x, 1);
    EXPECT_FLOAT_EQ(obj->transform.position.z, 3);
    At(9.0f);
    EXPECT_FLOAT_EQ(obj->transform.position.y, 7);
    At(2.0f);
    EXPECT_NEAR(obj->transform.position.x, 5, 1e-5) << smooth;
  }
}

TEST_F(EvaluateTest, LinearSegmentAndEase) {
  AnimKey a = Key(obj, 0, {0, 0, 0});
  Key(obj, 2, {10, 0, 0});
  At(0.5f);
  EXPECT_NEAR(obj->transform.position.x, 2.5f, 1e-5);
  EXPECT_NEAR(EngSegmentWeight1(), 0.25, 1e-9);
  (*a)->easeOut = 100;
  // An easeOut of 100 acts as a weight of 1.0. The eased parameter for 0.25 is about 0.109, so x
  // is about 1.09 where the linear segment gave 2.5.
  At(0.5f);
  EXPECT_NEAR(obj->transform.position.x, 10 * EngEaseSegment(0.25, 1.0, 0), 1e-4);
}

TEST_F(EvaluateTest, ZeroLengthSegmentTakesThePreviousKey) {
  Key(obj, 0, {1, 0, 0});
  AnimKey b = Key(obj, 1, {9, 0, 0});
  (*b)->time = 0.00005f;  // closer than keys are normally set
  // Two fifths of the way along, plain interpolation would give 1 + 0.4 * 8 = 4.2; so short a
  // segment gives the earlier key's 1 instead.
  At(0.00002f);
  EXPECT_FLOAT_EQ(obj->transform.position.x, 1);
}

TEST_F(EvaluateTest, RotationTakesTheShortWayOnBothPaths) {
  const float deg = (float)(kEngPi / 180);
  for (bool smooth : {false, true}) {
    EngFreeKeyList(&obj->keys);
    Key(obj, 0, {0, 0, 0}, {0, 0, 350 * deg - (float)(2 * kEngPi)}, smooth);  // -10 degrees
    Key(obj, 1, {0, 0, 0}, {0, 0, 10 * deg}, smooth);
    At(0.5f);
    EXPECT_NEAR(obj->transform.rotation.z, 0.0f, 1e-3) << smooth;
    At(0.25f);
    if (smooth) {  // the spline eases: within the short arc, not on its midpoint
      EXPECT_GT(obj->transform.rotation.z, -10 * deg);
      EXPECT_LT(obj->transform.rotation.z, 0.0f);
    } else {
      EXPECT_NEAR(obj->transform.rotation.z, -5 * deg, 1e-3);
    }
  }
}

TEST_F(EvaluateTest, SpareScaleIsNeverTouched) {
  Key(obj, 0, {0, 0, 0});
  AnimKey b = Key(obj, 1, {1, 1, 1});
  (*b)->transform.reserved = {4, 4, 4};
  // Key and object hold different spare scales, so a copy or a blend would show at one of the
  // times below.
  obj->transform.reserved = {-2, 3, 5};
  for (float t : {-1.0f, 0.5f, 1.0f, 3.0f}) {
    At(t);
    EXPECT_FLOAT_EQ(obj->transform.reserved.x, -2);
    EXPECT_FLOAT_EQ(obj->transform.reserved.z, 5);
  }
}

Surface ColourSurface(const std::string& name, float r, float g, float b) {
  Surface s = EngNewSurface();
  EngInitSurface(s, kSurfaceSingle);
  SetName((*s)->name, name);
  EngSetSurfaceColor(s, r, g, b);
  EngAddSurface(s);
  return s;
}

TEST_F(EvaluateTest, SurfacesBetweenKeysBlendOrMix) {
  Surface red = ColourSurface("Red", 1, 0, 0);
  Surface blue = ColourSurface("Blue", 0, 0, 1);
  // A key records the surface the object has when it is set, so the assignment comes before Key.
  obj->surface = red;
  Key(obj, 0, {0, 0, 0});
  obj->surface = blue;
  Key(obj, 1, {0, 0, 0});
  At(0.25f);
  ASSERT_NE(obj->surface, nullptr);
  EXPECT_EQ((*obj->surface)->name[0], 255);  // a temporary blend
  FloatColor c;
  EngGetSurfaceColor(obj->surface, &c);
  EXPECT_NEAR(c.red, 0.75f, 1e-5);
  EXPECT_NEAR(c.blue, 0.25f, 1e-5);
  EXPECT_EQ(EngGetSurfaceList(), blue);  // not listed
  At(1.0f);  // at a key: the key's own surface; the blend is disposed (leak check)
  EXPECT_EQ(obj->surface, blue);

  (*blue)->type = kSurfacePicture;
  (*blue)->channel[0].kind = kMapPicture;
  // With blue now a picture surface the colours are no longer blended: the result is a mix surface
  // that points at both keys' surfaces.
  At(0.5f);
  ASSERT_NE(obj->surface, nullptr);
  EXPECT_EQ((*obj->surface)->type, kSurfaceMix);
  EXPECT_EQ((*obj->surface)->mix[0], red);
  EXPECT_EQ((*obj->surface)->mix[1], blue);
  EXPECT_FLOAT_EQ((*obj->surface)->mixFactor, 0.5f);
  // The mask keeps the edited transform while the surface follows the keys.
  obj->transform.position = {8, 8, 8};
  At(0.0f, kKeyTransform);
  EXPECT_FLOAT_EQ(obj->transform.position.x, 8);
  EXPECT_EQ(obj->surface, red);
}

TEST_F(EvaluateTest, LightValuesAreWeightedSums) {
  SceneObject* o = EngNewObject(kObjLight);
  EngAppendTopLevel(o);
  LightBlock* l = EngNewLight(kLightPoint);
  ASSERT_EQ(EngAttachLightBlock(o, l), 1);
  ASSERT_EQ(EngNewLightSurface(l), 1);
  l->colour = {1, 0, 0};
  l->intensity = 1.0f;
  Key(o, 0, {0, 0, 0});
  l->colour = {0, 1, 0};
  l->intensity = 0.0f;
  Key(o, 1, {0, 0, 0});
  EngSetCurrentTime(0.25f);
  ASSERT_EQ(EngEvaluateObject(o, 0), kEngOK);
  // The later key weighs 0.25, so red is 0.75 * 1 + 0.25 * 0.
  EXPECT_NEAR(l->colour.red, 0.75f, 1e-5);
  EXPECT_NEAR(l->colour.green, 0.25f, 1e-5);
  EXPECT_NEAR(l->intensity, 0.75f, 1e-5);
  FloatColor sc;
  EngGetSurfaceColor(o->surface, &sc);
  EXPECT_NEAR(sc.red, 0.75f, 1e-5);
}

TEST_F(EvaluateTest, SceneHierarchyAtATime) {
  static int evaluated;
  evaluated = 0;
  gEngSceneHooks.broadcast = [](int32_t e, void*) -> int32_t {
    if (e == kNtfSceneEvaluated) ++evaluated;
    return 0;
  };
  // The parent moves from x 0 to 10 and turns a quarter about z; its child
  // stands one unit along the parent's x.
  SceneObject* child = Make(kObjSphere, "Child");
  EngAddChild(obj, child);
  Key(obj, 0, {0, 0, 0}, {0, 0, 0});
  Key(obj, 2, {10, 0, 0}, {0, 0, (float)(kEngPi / 2)});
  Key(child, 0, {1, 0, 0});
  EngSetCurrentTime(2.0f);
  ASSERT_EQ(EngPrepareScene(), 0);
  EXPECT_EQ(evaluated, 1);
  EXPECT_NEAR(child->world.m[12], 10, 1e-4);
  EXPECT_NEAR(child->world.m[13], 1, 1e-4);
  EngSetCurrentTime(1.0f);
  ASSERT_EQ(EngPrepareScene(), 0);
  const double a = kEngPi / 4;
  // Halfway the parent is at x 5 and turned 45 degrees, so the child stands at about (5.707,
  // 0.707).
  EXPECT_NEAR(child->world.m[12], 5 + std::cos(a), 1e-4);
  EXPECT_NEAR(child->world.m[13], std::sin(a), 1e-4);
  // An object without keys stops the evaluation.
  EngAddChild(obj, Make(kObjSphere, "Unkeyed"));
  EXPECT_EQ(EngPrepareScene(), kEngOutOfMemory);
  // The failed run sends no evaluated notice, so the count stays at 2.
  EXPECT_EQ(evaluated, 2);
}

}  // namespace
