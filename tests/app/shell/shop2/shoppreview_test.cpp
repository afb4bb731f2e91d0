// The workshop's 3D preview: its defaults, the mesh it builds, the view drag
// by tool and the tracking steps of the rollup and the lens commands.
#include "app/shell/shoppreview.h"

#include "engine/box.h"
#include "engine/matrix.h"
#include "mac/memory.h"
#include "tests/app/shell/shop2/shopfix.h"

namespace {

using shoptest::MouseState;
using shoptest::ShopTest;

// Checks the 3D preview through its display settings and the pixels of its headless window.
// OpenSkin opens a skinned box, builds its mesh and draws it; a test then turns or zooms the view,
// either with a scripted mouse through ShopPreviewMouseDown or by calling the tracking steps
// directly. Turned works out the expected angles separately with engine matrices. A script has to
// be installed before the press, because the drag loop polls the mouse until it sees the release.
constexpr float kPi = 3.14159265358979f;

class ShopPreviewTest : public ShopTest {
 protected:
  // The workshop closes the object before it is disposed of, and ShopTest shuts the workshop down
  // last. Tests that never call OpenSkin leave object_ null and skip this part.
  void TearDown() override {
    if (object_) {
      ShopSetCancelled(true);
      ShopClose(object_);
      ScnDisposeObjectTree(object_);
    }
    ShopTest::TearDown();
  }
  // Opens the workshop in skin mode on an object whose every list has
  // length; the preview is built and drawn.
  void OpenSkin() {
    object_ = shoptest::SkinObject();
    ASSERT_NE(object_, nullptr);
    ShopOpen(object_, kShopModeSkin);
    ASSERT_EQ(ShopRebuildPreview(), kShopPreviewOk);
    ASSERT_NE(ShopPreviewMesh(), nullptr);
    ShopDrawPreview(Port(kShopWinPreview));
  }
  // The angles the preview should have after turning by `angle` about the
  // axis carried through the orientation `from`.
  static Vec3 Turned(Vec3 from, Vec3 axis, float angle) {
    Mat4 m;
    Mat4Rotation(&m, from.x, from.y, from.z);
    Point4 a;
    Vec3TransformPoint(&axis, &m, &a);
    Mat4 r;
    Mat4AxisAngle(&r, Vec3{a.x, a.y, a.z}, angle);
    Mat4 p;
    // Rotations do not commute, so the operand order is part of the expectation: the existing
    // orientation first, the new turn second.
    Mat4Multiply(&m, &r, &p);
    Vec3 out;
    EngMatrixToAngles(&p, &out);
    return out;
  }
  // Compares number by number without wrapping, so the same orientation written with other angles,
  // such as one a full turn away, counts as a failure.
  static void ExpectAngles(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
  }
  POINT PreviewScreen(int h, int v) const { return Screen(kShopWinPreview, h, v); }

  SceneObject* object_ = nullptr;
};

TEST_F(ShopPreviewTest, DisplayDefaults) {
  DisplaySettings* d = ShopPreviewDisplay();
  // Values unlike the defaults go in first, so that the checks below can only pass if the reset
  // wrote them.
  d->lens = 12.0f;
  d->angles.x = 3.0f;
  d->projection = 1;
  ShopResetPreviewView();
  d = ShopPreviewDisplay();
  EXPECT_EQ(d->projection, 0);
  EXPECT_FLOAT_EQ(d->angles.x, 0.8f);
  EXPECT_FLOAT_EQ(d->angles.y, -0.4f);
  EXPECT_FLOAT_EQ(d->angles.z, -0.4f);
  EXPECT_FLOAT_EQ(d->lens, 70.0f);
  EXPECT_FLOAT_EQ(d->eyeDistance, 11.0f);
  EXPECT_FLOAT_EQ(d->windowSize, 6.0f);
  EXPECT_EQ(d->origin.x, 0.0f);
  for (uint8_t b : d->reserved40) EXPECT_EQ(b, 0);
  EXPECT_TRUE(ShopGetPreviewShown());
  EXPECT_EQ(ShopGetPreviewTool(), kShopPreviewTurnX);
}

TEST_F(ShopPreviewTest, MeshIsTheEnginesMeshOfTheConvertedOutline) {
  OpenSkin();
  Outline copy = nullptr;
  // The expected mesh comes from a copy, so that marking the kind does not touch the outline the
  // workshop is working on.
  ASSERT_EQ(EngCopyOutline(ShopWorkingOutline(), &copy), kEngOK);
  (*copy)->kind = kOutlineSkinned;
  Mesh* expected = nullptr;
  ASSERT_EQ(EngBuildOutlineMesh(copy, &expected), kEngOK);
  const Mesh* mesh = ShopPreviewMesh();
  EXPECT_EQ(mesh->vertexCount, expected->vertexCount);
  EXPECT_EQ(mesh->faceCount, expected->faceCount);
  Box3 a, b, box;
  EngMeshBounds(mesh, &a);
  EngMeshBounds(expected, &b);
  EngMeshBounds(ShopPreviewBoxMesh(), &box);
  for (auto [x, y] : {std::pair{a.xMin, b.xMin}, {a.xMax, b.xMax}, {a.yMin, b.yMin}, {a.yMax, b.yMax},
                      {a.zMin, b.zMin}, {a.zMax, b.zMax}})
    EXPECT_FLOAT_EQ(x, y);
  EXPECT_FLOAT_EQ(box.xMin, a.xMin);
  EXPECT_FLOAT_EQ(box.zMax, a.zMax);
  EXPECT_EQ(mesh->twoSided, 1);
  EXPECT_EQ(mesh->keepFirstFace, 0);
  EngDisposeOutline(copy);
  // The drawn preview shows white edges on black.
  int white = 0;
  // A pixel counts as light when its red channel is above 128, which lets in edge colours short of
  // pure white. The limit of 20 pixels only proves that edges were drawn, not where they lie.
  for (COLORREF c : Pixels(kShopWinPreview)) white += c == RGB(255, 255, 255) || (GetRValue(c) > 128) ? 1 : 0;
  EXPECT_GT(white, 20);
}

TEST_F(ShopPreviewTest, FailedConversionKeepsTheWorkingOutline) {
  OpenSkin();
  Outline working = ShopWorkingOutline();
  // One more point in each profile than the lists hold, so the conversion
  // must allocate.
  for (ShopShape* s : {ShopGetProfileShape(), ShopGetProfilePartner(), ShopGetSecondShape(), ShopGetSecondPartner()})
    ShopShapeAddPointA(s, 0.5f, -2.0f, false);
  // Pooled points could serve the conversion without any allocation, so the pool is emptied before
  // the limit is set.
  EngPurgePointPool();
  TbLimitAllocations(0);
  // The result is kept and checked only after the limit is lifted, so that the checks themselves
  // run with memory available.
  const int32_t failed = ShopRebuildPreview();
  TbLimitAllocations(-1);
  EXPECT_EQ(failed, kShopPreviewNoMemory);
  EXPECT_EQ(ShopPreviewMesh(), nullptr);
  EXPECT_EQ(ShopWorkingOutline(), working);
  // The next conversion refills it.
  EXPECT_EQ(ShopRebuildPreview(), kShopPreviewOk);
  EXPECT_NE(ShopPreviewMesh(), nullptr);
  // Each profile began with two points and gained one, so a count of 3 shows that the retry
  // carried the added point into the same outline.
  EXPECT_EQ(EngContourPointCount(EngOutlineChain(working, kChainMinusY)), 3);
}

TEST_F(ShopPreviewTest, NoWorkingOutlineBuildsNothing) {
  ShopOpen(nullptr, kShopModeSkin);
  ASSERT_EQ(ShopWorkingOutline(), nullptr);
  // Every shape gets a line with length, so the missing outline is the only reason left for
  // building no mesh. The status is still kShopPreviewOk: a caller has to test the mesh pointer as
  // well.
  for (ShopShape* s : {ShopGetProfileShape(), ShopGetProfilePartner(), ShopGetSecondShape(), ShopGetSecondPartner(),
                       ShopGetSectionShape()})
    shoptest::Fill(s, {{1, 1}, {1, -1}});
  EXPECT_EQ(ShopRebuildPreview(), kShopPreviewOk);
  EXPECT_EQ(ShopPreviewMesh(), nullptr);
  ShopSetCancelled(true);
  ShopClose(nullptr);
}

TEST_F(ShopPreviewTest, DegenerateSectionBlanksThePreviewAndIgnoresDrags) {
  OpenSkin();
  // Two points at the same place give a section of no length, which is what makes the shapes
  // degenerate.
  shoptest::Fill(ShopGetSectionShape(), {{0.5f, 0.5f}, {0.5f, 0.5f}});
  ASSERT_TRUE(ShopShapesDegenerate());
  ShopDrawPreview(Port(kShopWinPreview));
  // ASSERT rather than EXPECT, so that a wrong picture stops at its first pixel instead of
  // reporting up to 215 * 215 failures.
  for (COLORREF c : Pixels(kShopWinPreview)) ASSERT_EQ(c, RGB(0, 0, 0));
  const Vec3 angles = ShopPreviewDisplay()->angles;
  const POINT a = PreviewScreen(100, 100), b = PreviewScreen(100, 200);
  shoptest::Script({{a.x, a.y, true}, {b.x, b.y, true}, {b.x, b.y, false}});
  ShopPreviewMouseDown(100, 100);
  ShopPreviewTrack(5, 0, 0, 17);
  ShopPreviewTrack(5, 0, 1, 17);
  ExpectAngles(ShopPreviewDisplay()->angles, angles);
  for (COLORREF c : Pixels(kShopWinPreview)) ASSERT_EQ(c, RGB(0, 0, 0));
  // TearDown closes the workshop before ShopTest removes the hook, so an unplayed script is taken
  // away here and cannot feed input into the closing.
  HeadlessSetPollHook(nullptr, nullptr);
  HeadlessClearInput();
}

TEST_F(ShopPreviewTest, TurningAboutXByAHundredPixelsDown) {
  OpenSkin();
  const std::vector<COLORREF> before = Pixels(kShopWinPreview);
  const Vec3 from = ShopPreviewDisplay()->angles;
  ShopSetPreviewTool(kShopPreviewTurnX);
  const POINT a = PreviewScreen(100, 50), b = PreviewScreen(100, 150);
  shoptest::Script({{a.x, a.y, true}, {b.x, b.y, true}, {b.x, b.y, false}});
  ShopPreviewMouseDown(100, 50);
  EXPECT_TRUE(shoptest::ScriptDone());
  // A drag turns the view by pi/200 a pixel: 100 pixels down make 100 * pi/200 = pi/2, with a
  // negative sign about X.
  ExpectAngles(ShopPreviewDisplay()->angles, Turned(from, Vec3{1, 0, 0}, -kPi / 2));
  // The drag's drawing is taken away again; only the redraw is left to do.
  EXPECT_EQ(Pixels(kShopWinPreview), before);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(Window(kShopWinPreview), &update, FALSE));
}

TEST_F(ShopPreviewTest, TurnToolsByAxis) {
  OpenSkin();
  struct Case {
    int16_t tool;
    int dh, dv;
    Vec3 axis;
    float angle;
  };
  // Both tools read the horizontal movement. Y turns against the drag, so 40 pixels right give -36
  // degrees; Z turns with it, so 30 pixels left give -27 degrees.
  const Case cases[] = {{kShopPreviewTurnY, 40, 0, {0, 1, 0}, -40 * kPi / 200},
                        {kShopPreviewTurnZ, -30, 0, {0, 0, 1}, -30 * kPi / 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    // Read anew for each case, since the second drag starts from the orientation the first one
    // left.
    const Vec3 from = ShopPreviewDisplay()->angles;
    ShopSetPreviewTool(c.tool);
    const POINT a = PreviewScreen(100, 100), b = PreviewScreen(100 + c.dh, 100 + c.dv);
    shoptest::Script({{a.x, a.y, true}, {b.x, b.y, true}, {b.x, b.y, false}});
    ShopPreviewMouseDown(100, 100);
    ExpectAngles(ShopPreviewDisplay()->angles, Turned(from, c.axis, c.angle));
  }
}

TEST_F(ShopPreviewTest, LensToolHeldStillChangesTheLensEvery50ms) {
  OpenSkin();
  ShopSetPreviewTool(kShopPreviewLensTool);
  struct Case {
    UINT key;
    float step;
  };
  const Case cases[] = {{0, 0.025f}, {VK_CONTROL, 0.05f}, {VK_MENU, 0.01f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Puts the lens back to 70, the base that the step count below is worked out from.
    ShopResetPreviewDisplay();
    const std::vector<COLORREF> before = Pixels(kShopWinPreview);
    const POINT a = PreviewScreen(100, 100);
    // Held still for 1000 reads, the clock moving 1 ms a read.
    MouseState held{a.x, a.y, true, 0, 1, c.key};
    MouseState up{a.x, a.y, false, 0, 0, 0};
    shoptest::Script({held, up}, 1000);
    // The script has already used some reads by now, so the elapsed time is measured rather than
    // taken to be 1000 ms.
    const DWORD start = GetTickCount();
    ShopPreviewMouseDown(100, 100);
    const DWORD elapsed = GetTickCount() - start;
    // Each step multiplies the lens by 1 + step, so n steps give 70 * (1 + step)^n and the
    // logarithms recover n. With no key, 1000 ms would make 1000 / 50 + 1 = 21 steps and a lens of
    // about 117.6.
    const double steps = std::log(ShopPreviewDisplay()->lens / 70.0) / std::log(1.0 + c.step);
    // A whole number of steps of the key's size, one at the press and one
    // after each 50 ms.
    EXPECT_NEAR(steps, std::round(steps), 1e-2);
    EXPECT_NEAR(steps, elapsed / 50.0 + 1.0, 2.0);
    EXPECT_GE(steps, 10.0);
    EXPECT_EQ(Pixels(kShopWinPreview), before);
  }
}

TEST_F(ShopPreviewTest, LensStepsOfTheTracking) {
  OpenSkin();
  struct Case {
    int32_t a;
    float factor;
  };
  // Opposite steps are reciprocal, so they cancel: 3 gives 70 * 1.15 = 80.5, and -3 gives 70 /
  // 1.15, about 60.87, not 70 * 0.85.
  const Case cases[] = {{3, 1.15f}, {-3, 1.0f / 1.15f}, {0, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    ShopResetPreviewDisplay();
    ShopPreviewTrack(c.a, 0, 0, 11);
    EXPECT_NEAR(ShopPreviewDisplay()->lens, 70.0f * c.factor, 1e-3);
    // Ends the tracking, so that the next case begins a sequence of its own.
    ShopPreviewTrack(0, 0, 1, 11);
  }
}

TEST_F(ShopPreviewTest, RotateStepTurnsTwentyDegreesAboutTheTurnedNegativeY) {
  OpenSkin();
  const Vec3 from = ShopPreviewDisplay()->angles;
  // A movement of 5 is expected to turn the view 20 degrees, about 0.349 radians; the call with 1
  // as its last argument then ends the tracking.
  ShopPreviewRotateCb(5, 0, 0);
  ExpectAngles(ShopPreviewDisplay()->angles, Turned(from, Vec3{0, -1, 0}, 20.0f * kPi / 180.0f));
  ShopPreviewRotateCb(0, 0, 1);
}

TEST_F(ShopPreviewTest, TrackingSequenceLeavesThePixelsAndEndsWithARedraw) {
  OpenSkin();
  // Clears any pending update, so that the update region found at the end can only come from this
  // sequence.
  ValidateRect(Window(kShopWinPreview), nullptr);
  const std::vector<COLORREF> before = Pixels(kShopWinPreview);
  // The frame's lens command: no change, three steps longer, no change.
  ShopPreviewTrack(0, 0, 0, 11);
  ASSERT_NE(ShopPreviewTrackPicture(), nullptr);
  // The step's drawing is on screen until the next step takes it away.
  EXPECT_NE(Pixels(kShopWinPreview), before);
  // The third argument is the phase of the tracking: 0 opens it, 2 continues it and 1 closes it,
  // after which the track picture is gone.
  ShopPreviewTrack(3, 0, 2, 11);
  const Vec3 turned = ShopPreviewDisplay()->angles;
  ShopPreviewTrack(0, 0, 2, 17);  // no movement: nothing
  ExpectAngles(ShopPreviewDisplay()->angles, turned);
  ShopPreviewRollCb(2, 0, 2);
  ShopPreviewTrack(0, 0, 1, 11);
  EXPECT_EQ(ShopPreviewTrackPicture(), nullptr);
  EXPECT_EQ(Pixels(kShopWinPreview), before);
  RECT update;
  EXPECT_TRUE(GetUpdateRect(Window(kShopWinPreview), &update, FALSE));
}

}  // namespace
