/*
 * Checks how surfaces are turned into shading values, from whole surfaces down to the map channels
 * and projections beneath them. The surface tests build handles through small builders, edit the
 * records directly, call the evaluator and compare what lands in a caller-owned output with values
 * worked out by hand. Outputs are often filled with a marker first, so an untouched field can be
 * told from a written one. The picture-map test swaps in fake hooks that record their arguments in
 * globals, and teardown resets those hooks. The later tests check the projection table, the stored
 * form of a channel, its matrices and its list links.
 */
#include "render/surfeval.h"

#include <cmath>
#include <cstring>

#include "platform/base/byteorder.h"
#include "render/surfevalchan.h"
#include "render/surfhooks.h"
#include "tests/render/types/types_fixture.h"

namespace {

// Keeps the handles its builders create in made_, so a test can fail half way and still have its
// surfaces disposed. A test that changes a surface's type or links has to leave it in a state that
// disposal can handle.
class SurfaceEval : public typesfx::TypesTest {
 protected:
  // The hooks are process-wide, so they are reset here or the fakes of one test would still be
  // installed in the next. Surfaces go before the base class takes the scene down.
  void TearDown() override {
    gRndSurfaceHooks = RndSurfaceHooks{};
    for (Surface s : made_) EngDisposeSurface(s);
    made_.clear();
    typesfx::TypesTest::TearDown();
  }
  Surface Single(float r, float g, float b, float diffuse) {
    Surface s = EngNewSurface();
    EngInitSurface(s, kSurfaceSingle);
    EngSetSurfaceColor(s, r, g, b);
    (*s)->params.diffuse = diffuse;
    made_.push_back(s);
    return s;
  }
  Surface Of(int16_t type) {
    Surface s = EngNewSurface();
    EngInitSurface(s, type);
    made_.push_back(s);
    return s;
  }
  // The components were put in made_ by their own builders, so the mix, a and b are separate
  // entries there. Null components are accepted here because the pointers are just stored.
  Surface Mix(Surface a, Surface b, float f) {
    Surface s = Of(kSurfaceMix);
    (*s)->mix[0] = a;
    (*s)->mix[1] = b;
    (*s)->mixFactor = f;
    return s;
  }
  std::vector<Surface> made_;
};

void ExpectColour(const FloatColor& c, float r, float g, float b) {
  EXPECT_NEAR(c.red, r, 1e-6f);
  EXPECT_NEAR(c.green, g, 1e-6f);
  EXPECT_NEAR(c.blue, b, 1e-6f);
}

TEST_F(SurfaceEval, SingleMapCopiesTheStoredParametersAndRunsItsCallback) {
  Surface s = Single(0.2f, 0.4f, 0.6f, 0.7f);
  (*s)->params.highlightExponent = 12.0f;
  EXPECT_EQ((*s)->channel[0].shade, (void*)&RndShadeConstant);  // installed through the hooks
  SurfaceParams p;
  // A non-zero fill makes a parameter that was never copied show up as garbage instead of a
  // believable zero.
  std::memset(&p, 0xCD, sizeof p);
  ASSERT_EQ(RndSurfaceParamsAt(s, &p), kEngOK);
  ExpectColour(p.colour, 0.2f, 0.4f, 0.6f);
  EXPECT_EQ(p.diffuse, 0.7f);
  EXPECT_EQ(p.highlightExponent, 12.0f);
  FloatColor c;
  ASSERT_EQ(EngSurfaceBaseColor(s, &c), kEngOK);
  ExpectColour(c, 0.2f, 0.4f, 0.6f);
}

TEST_F(SurfaceEval, LayeredAndUnknownTypesWriteNothing) {
  for (int16_t type : {(int16_t)kSurfaceLayered, (int16_t)-1, (int16_t)9}) {
    // The surface is initialised as a single one and its type is overwritten afterwards, so the
    // odd type reaches just the evaluator. The loop puts the old type back before teardown
    // disposes the handle.
    Surface s = Of(kSurfaceSingle);
    (*s)->type = type;
    SurfaceParams p;
    std::memset(&p, 0x5A, sizeof p);
    SurfaceParams before = p;
    // Writing nothing still counts as success, so the return code cannot tell a caller whether its
    // parameters were filled in. The caller has to set them beforehand.
    EXPECT_EQ(RndSurfaceParamsAt(s, &p), kEngOK);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    (*s)->type = kSurfaceSingle;
  }
}

TEST_F(SurfaceEval, MixBlendsItsComponentsByTheFactor) {
  Surface a = Single(1, 0, 0, 1.0f);
  Surface b = Single(0, 0, 1, 0.5f);
  (*a)->params.transparency = 0.8f;
  (*a)->params.seeThrough = 0.5f;
  struct Case {
    float f;
    float red, blue, diffuse, seeThrough;
  };
  // At 0.25 the diffuse is 0.75 x 1 + 0.25 x 0.5 = 0.875. See-through is limited after blending:
  // at 0, 0.8 + 0.5 exceeds 1 and it drops to 0.2, while at 0.25 the share from a is 0.6 + 0.375 =
  // 0.975, so 0.375 stays. Limiting a before the blend would give 0.15 instead.
  const Case cases[] = {
      {0.0f, 1, 0, 1.0f, 0.2f},        // transparency + see-through above 1: lowered
      {1.0f, 0, 1, 0.5f, 0.0f},
      {0.25f, 0.75f, 0.25f, 0.875f, 0.375f},
  };
  for (const Case& c : cases) {
    Surface m = Mix(a, b, c.f);
    SurfaceParams p;
    std::memset(&p, 0, sizeof p);
    ASSERT_EQ(RndSurfaceParamsAt(m, &p), kEngOK);
    ExpectColour(p.colour, c.red, 0, c.blue);
    EXPECT_NEAR(p.diffuse, c.diffuse, 1e-6f);
    EXPECT_NEAR(p.seeThrough, c.seeThrough, 1e-6f) << c.f;
    FloatColor base;
    EngSurfaceBaseColor(m, &base);
    ExpectColour(base, c.red, 0, c.blue);
  }
}

TEST_F(SurfaceEval, MixOfItselfEnds) {
  // The handle has to exist before it can be made its own component, hence the null start. The
  // point is that both calls return at all; the values they leave behind are not checked.
  Surface m = Mix(nullptr, nullptr, 0.5f);
  (*m)->mix[0] = (*m)->mix[1] = m;  // as a damaged file could link it
  SurfaceParams p;
  std::memset(&p, 0, sizeof p);
  EXPECT_EQ(RndSurfaceParamsAt(m, &p), kEngOK);
  float out[3] = {1, 2, 3};
  SurfaceSampleRecord2 r;
  RndInitSampleRecord2(&r);
  r.output = out;
  EXPECT_EQ(RndSurfaceSample(m, &r), kEngOK);
}

TEST_F(SurfaceEval, SecondMapSamplesBlackAndMixesSample) {
  Surface a = Single(1, 1, 1, 1);
  EXPECT_EQ((*a)->channel[1].shade, (void*)&EngShadeBlack);
  // Starting from a non-zero colour shows that black is really written and not merely left over.
  float out[3] = {0.3f, 0.3f, 0.3f};
  SurfaceSampleRecord2 r;
  RndInitSampleRecord2(&r);
  r.output = out;
  ASSERT_EQ(RndSurfaceSample(a, &r), kEngOK);
  EXPECT_EQ(out[0] + out[1] + out[2], 0.0f);
  // A component of a type that writes nothing keeps the caller's value.
  Surface layered = Of(kSurfaceLayered);
  Surface m = Mix(a, layered, 0.25f);
  // The previous sample left black in out, so it is refilled; otherwise the layered part would add
  // 0 and the result could not show that the caller's value was used.
  out[0] = out[1] = out[2] = 0.8f;
  ASSERT_EQ(RndSurfaceSample(m, &r), kEngOK);
  EXPECT_NEAR(out[0], 0.2f, 1e-6f);  // 0.75 x 0 + 0.25 x 0.8
}

TEST_F(SurfaceEval, BaseColourByKind) {
  FloatColor c;
  Surface pic = Of(kSurfacePicture);
  ASSERT_EQ(EngSurfaceBaseColor(pic, &c), kEngOK);
  ExpectColour(c, 1, 1, 1);
  // A contour map stands for the surface its parameters name.
  Surface named = Single(0.1f, 0.2f, 0.3f, 1);
  // Its own colour differs from the named surface's, so returning 0.9 would reveal that the
  // contour map was not followed.
  Surface contours = Single(0.9f, 0.9f, 0.9f, 1);
  (*contours)->channel[0].kind = kMapContours;
  (*contours)->channel[0].mapSurfaces[1] = named;
  ASSERT_EQ(EngSurfaceBaseColor(contours, &c), kEngOK);
  ExpectColour(c, 0.1f, 0.2f, 0.3f);
  (*contours)->channel[0].mapSurfaces[1] = contours;  // a loop ends
  EXPECT_EQ(EngSurfaceBaseColor(contours, &c), kEngOK);
  // The engine's display colour goes through the same call.
  FloatColor shown;
  EngSurfaceDisplayColour(named, &shown);
  ExpectColour(shown, 0.1f, 0.2f, 0.3f);
}

// --- Map kinds ----------------------------------------------------------------------

float gU, gV;
// FakeSample stores the coordinates and mode it was last given in gU, gV and gMode, which lets the
// picture test see what arrives after placement, projection and wrapping.
int16_t gMode;
// Returns 0 for success and fixed values, with colour in the first three entries and alpha in the
// fourth.
int32_t FakeSample(SurfaceChannel*, float u, float v, int16_t mode, float rgba[4]) {
  gU = u;
  gV = v;
  gMode = mode;
  rgba[0] = 0.25f;
  rgba[1] = 0.5f;
  rgba[2] = 0.75f;
  rgba[3] = 0.5f;
  return 0;
}
// The two offsets differ, so a swap of u and v or a skipped wrap would show in the recorded
// coordinates.
void FakeWrap(float* u, float* v, int16_t, int16_t) {
  *u += 10.0f;
  *v += 20.0f;
}

TEST_F(SurfaceEval, PictureMapPlacesProjectsAndSamples) {
  Surface s = Of(kSurfacePicture);
  void* cb = nullptr;
  // The callback is handed back through cb and not installed in the channel, so the next statement
  // has to store it before the map can shade.
  EngInitSurfaceMap(kMapPicture, &cb, &(*s)->channel[0]);
  (*s)->channel[0].shade = cb;
  EXPECT_EQ(cb, (void*)&RndShadePictureMap);
  // The map's settings are packed little-endian at byte offsets, so they are read with the load
  // helpers and not through a struct.
  const uint8_t* params = (*s)->channel[0].params;
  EXPECT_EQ(LoadLE16(params + kPicMapDepth), 8);
  EXPECT_EQ(LoadLE16(params + kPicMapKind), 0);
  EXPECT_EQ(LoadLE32(params + kPicMapFlags), kPicMapDemandLoad);
  EXPECT_EQ(LoadLEFloat(params + kPicMapTint), 0.0f);
  EXPECT_EQ(params[0], 0);  // no file name

  SurfaceParams p;
  std::memset(&p, 0, sizeof p);
  p.colour = {9, 9, 9};
  const float point[3] = {1.0f, 2.0f, 3.0f};
  Mat4 move;
  Mat4Translation(&move, 0.5f, 0.0f, 0.0f);
  SurfaceSampleRecord r;
  RndInitSampleRecord(&r);
  // The sampled colour is delivered into the parameters that output points to, while alpha goes
  // into the record itself.
  r.output = &p;
  r.point = point;
  r.placement = &move;
  r.projection = RndProjectCylinder;
  // Without the picture maps: -108, and no sample reaches the record.
  EXPECT_EQ(RndSurfaceParams(s, &r), -108);
  ASSERT_EQ(r.alpha, 255.0f);

  gRndSurfaceHooks.samplePicture = FakeSample;
  gRndSurfaceHooks.wrapUV = FakeWrap;
  ASSERT_EQ(RndSurfaceParams(s, &r), 0);
  ExpectColour(p.colour, 0.25f, 0.5f, 0.75f);
  EXPECT_EQ(r.alpha, 0.5f);
  EXPECT_EQ(gMode, 255);
  // (1.5, 2, 3) on the cylinder: u = atan2(1.5, -2) / pi, v = 3; then wrapped.
  EXPECT_NEAR(gU, std::atan2(1.5f, -2.0f) / 3.14159265f + 10.0f, 1e-5f);
  // The 3 is the point's z and the 20 comes from FakeWrap. For u, placement moves x from 1 to 1.5
  // first, giving about 0.795, and the wrap makes it 10.795; so the order is place, project, wrap,
  // sample.
  EXPECT_NEAR(gV, 23.0f, 1e-5f);
}

TEST_F(SurfaceEval, MapKindInitialisers) {
  SurfaceChannel c;
  std::memset(&c, 0, sizeof c);
  void* cb = nullptr;
  EngInitSurfaceMap(kMapConstant, &cb, &c);
  EXPECT_EQ(cb, (void*)&RndShadeConstant);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(EngChannelFloat(&c, kParamColour + 4 * i), 0.5f);
  // An address no callback can have, used to prove that an unknown map kind leaves the caller's
  // pointer alone as well as the channel's parameters.
  cb = (void*)1;
  SurfaceChannel before = c;
  EngInitSurfaceMap(5, &cb, &c);
  EXPECT_EQ(cb, (void*)1);
  EXPECT_EQ(std::memcmp(c.params, before.params, sizeof c.params), 0);
  // Here 1 means a shader was supplied and 0 means none was, unlike the calls that report success
  // as kEngOK. On 0 the pointer stays as it was.
  EXPECT_EQ(EngGetBlackShader(0, &cb), 1);
  EXPECT_EQ(cb, (void*)&EngShadeBlack);
  cb = nullptr;
  EXPECT_EQ(EngGetBlackShader(1, &cb), 0);
  EXPECT_EQ(cb, nullptr);
}

TEST_F(SurfaceEval, BlendClearsTheRunTimeWords) {
  SurfaceParams a, b, out;
  std::memset(&a, 0, sizeof a);
  std::memset(&b, 0, sizeof b);
  // The fill makes stale run-time words visible, and the 5 placed in b shows that they are zeroed
  // and neither copied nor blended.
  std::memset(&out, 0x77, sizeof out);
  a.colour = {0, 0, 0};
  b.colour = {1, 0.5f, 0};
  a.diffuse = 0;
  b.diffuse = 1;
  a.metal = 2;
  b.metal = 4;
  b.runtime[3] = 5;
  RndBlendSurfaceParams(&a, &b, &out, 0.5f);
  ExpectColour(out.colour, 0.5f, 0.25f, 0);
  EXPECT_EQ(out.diffuse, 0.5f);
  EXPECT_EQ(out.metal, 3.0f);
  for (int32_t w : out.runtime) EXPECT_EQ(w, 0);
  FloatColor x = {0, 0, 0}, y = {1, 1, 1};
  // Output and first input are the same object, so a component must be read before it is
  // overwritten: 0 + 0.25 x (1 - 0) = 0.25.
  RndBlendColor3(&x, &y, &x, 0.25f);  // in place
  ExpectColour(x, 0.25f, 0.25f, 0.25f);
}

// --- Projections --------------------------------------------------------------------

TEST(MapProjections, Table) {
  struct Case {
    int16_t kind;
    Vec3 in;
    float u, v;
  };
  const float kPi = 3.14159265f;
  // Cylinder u is atan2(x, -y) / pi, so the sign of a zero x picks the side of the seam. Box faces
  // use (y, z) for x, (z, x) for y and (x, y) for z, and a negative face flips the second value:
  // (-2, 0.5, 0.25) gives (0.5, -0.25). The shrink-wrap rows fit a scale of 2 / (1 + z), which is
  // 2 at z = 0 and has no finite value at z = -1, hence the large constant.
  const Case cases[] = {
      {kProjPlanar, {0.3f, -0.4f, 7}, 0.3f, -0.4f},
      {kProjCylinder, {0.0f, 1.0f, 0.5f}, 1.0f, 0.5f},    // the seam, +x side
      {kProjCylinder, {-0.0f, 1.0f, 0.5f}, -1.0f, 0.5f},  // the seam, -x side
      {kProjCylinder, {1.0f, 0.0f, -2.0f}, 0.5f, -2.0f},
      {kProjCylinderCaps, {0.3f, 0.4f, 1.0f}, 0.3f, 0.4f},  // on a cap: planar
      {kProjCylinderCaps, {0.3f, 0.4f, -0.99995f}, 0.3f, 0.4f},
      {kProjCylinderCaps, {1.0f, 0.0f, 0.5f}, 0.5f, 0.5f},
      {kProjBox, {1.0f, 1.0f, 0.5f}, 0.5f, 1.0f},   // |x| = |y|: the y face
      {kProjBox, {1.0f, 1.0f, 1.0f}, 1.0f, 1.0f},   // all equal: the z face
      {kProjBox, {2.0f, 0.5f, 0.25f}, 0.5f, 0.25f},
      {kProjBox, {-2.0f, 0.5f, 0.25f}, 0.5f, -0.25f},
      {kProjBox, {0.5f, -2.0f, 0.25f}, 0.25f, -0.5f},
      {kProjBox, {0.5f, 0.25f, -2.0f}, 0.5f, -0.25f},
      {kProjSphere, {0.0f, -1.0f, 0.0f}, 0.0f, 0.0f},
      {kProjSphere, {1.0f, 0.0f, 1.0f}, 0.5f, 0.5f},
      {kProjShrinkWrap, {0.2f, 0.3f, -1.0f}, 100000.0f, 100000.0f},  // the pole
      {kProjShrinkWrap, {0.2f, 0.3f, 1.0f}, 0.2f, 0.3f},
      {kProjShrinkWrap, {0.2f, 0.3f, 0.0f}, 0.4f, 0.6f},
  };
  for (const Case& c : cases) {
    // Projections overwrite their point, with u in x and v in y, so they run on a copy of the
    // table entry.
    Vec3 p = c.in;
    EngProjectionProc proc = RndGetMapProjection(c.kind);
    ASSERT_NE(proc, nullptr);
    proc(&p, 0);
    EXPECT_NEAR(p.x, c.u, 1e-5f) << "kind " << c.kind << " at " << c.in.x << "," << c.in.y << ","
                                 << c.in.z;
    EXPECT_NEAR(p.y, c.v, 1e-5f) << "kind " << c.kind;
    Vec3 q = c.in;
    proc(&q, 1);  // skip: untouched
    EXPECT_EQ(std::memcmp(&q, &c.in, sizeof q), 0);
  }
  (void)kPi;
  // Kinds outside the table give null and not a default projection, so a caller has to check
  // before calling.
  EXPECT_EQ(RndGetMapProjection(6), nullptr);
  EXPECT_EQ(RndGetMapProjection(-1), nullptr);
}

// --- Map channels -------------------------------------------------------------------

TEST(MapChannels, CreationValuesAndStoredForm) {
  MapChannel c = nullptr;
  ASSERT_EQ(RndNewMapChannel(&c), noErr);
  RndInitMapChannel(c);
  MapChannelRecord* r = *c;
  EXPECT_EQ(r->projection, RndNoProjection);
  EXPECT_EQ(r->repeatU, 1);
  EXPECT_EQ(r->repeatV, 1);
  EXPECT_EQ(r->factors[5], 1.0f);
  EXPECT_NEAR(r->angle, 6.2831853f, 1e-6f);
  // Only the kind is changed; the callback in the record is still RndNoProjection when it is
  // written below.
  r->projectionKind = kProjSphere;
  r->secondWord = -3;
  r->flags = 0x1C0;
  r->placement.position = {1, 2, 3};
  r->factors[2] = 0.25f;
  r->reserved[10] = 0xAB;
  uint8_t bytes[kMapChannelStoredSize];
  RndWriteMapChannel(r, bytes);
  EXPECT_EQ(LoadLE32(bytes + 0), 0u);  // no links
  EXPECT_EQ(LoadLE16(bytes + 8), kProjSphere);
  EXPECT_EQ(LoadLE16(bytes + 10), 0);  // reserved words are zero, not left over
  EXPECT_EQ(LoadLE32(bytes + 12), 1u);  // a callback is written as a mark
  // The loader yields an unsigned word, so the cast is needed to get -3 back instead of 65533.
  EXPECT_EQ((int16_t)LoadLE16(bytes + 16), -3);
  EXPECT_EQ(LoadLEFloat(bytes + 20), 1.0f);  // size x
  EXPECT_EQ(LoadLEFloat(bytes + 80), 1.0f);  // position x
  EXPECT_EQ(LoadLE16(bytes + 92), 1);
  EXPECT_EQ(LoadLE32(bytes + 96), 0x1C0u);
  EXPECT_EQ(LoadLEFloat(bytes + 108), 0.25f);
  EXPECT_EQ(bytes[128 + 10], 0xAB);
  MapChannelRecord back;
  // A buffer one byte short is refused with an error code, not read in part.
  EXPECT_EQ(RndReadMapChannel(bytes, kMapChannelStoredSize - 1, &back), 0x10000);
  ASSERT_EQ(RndReadMapChannel(bytes, kMapChannelStoredSize, &back), kEngOK);
  // The callback comes from the stored kind, not from the mark at byte 12: the record was written
  // with RndNoProjection and returns with the sphere projection.
  EXPECT_EQ(back.projection, RndProjectSphere);
  EXPECT_EQ(back.next, nullptr);
  uint8_t again[kMapChannelStoredSize];
  back.projection = RndProjectSphere;
  RndWriteMapChannel(&back, again);
  EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
  // An unknown kind read back has no callback.
  StoreLE16(bytes + 8, 77);
  RndReadMapChannel(bytes, kMapChannelStoredSize, &back);
  EXPECT_EQ(back.projection, nullptr);
  RndDisposeMapChannel(c);
}

TEST(MapChannels, PlacementMatricesAreInverses) {
  MapChannel c = nullptr;
  ASSERT_EQ(RndNewMapChannel(&c), noErr);
  RndInitMapChannel(c);
  ObjectTransform& t = (*c)->placement;
  t.size = {2, 2, 2};
  t.position = {1, 0, 0};
  // The matrices are not updated by editing the placement, so this call has to follow each change.
  // With size 2 and position 1, the point 3 maps to (3 - 1) / 2 = 1.
  RndMapChannelMatrix(c);
  Vec3 p = {3, 0, 0}, q;
  RndMapPoint(&p, &(*c)->matrix, &q);
  EXPECT_NEAR(q.x, 1.0f, 1e-6f);
  const float cases[][9] = {{0.3f, -1.1f, 2.0f, 1, 2, 3, 0.5f, 2.0f, 1.5f},
                            {3.0f, 0.2f, -0.7f, -4, 0, 8, 1.0f, 0.25f, 3.0f}};
  for (const auto& v : cases) {
    t.rotation = {v[0], v[1], v[2]};
    t.position = {v[3], v[4], v[5]};
    t.size = {v[6], v[7], v[8]};
    RndMapChannelMatrix(c);
    Mat4 product;
    Mat4Multiply(&(*c)->matrix, &(*c)->inverse, &product);
    // In a flat 4 x 4 array the diagonal is at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(product.m[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-5f);
  }
  RndDisposeMapChannel(c);
}

TEST_F(SurfaceEval, ChannelListOfALayeredSurface) {
  Surface s = Of(kSurfaceLayered);
  MapChannel a = nullptr, b = nullptr;
  RndNewMapChannel(&a);
  RndInitMapChannel(a);
  MapChannel c = RndCopyMapChannelHandle(a);
  ASSERT_NE(c, nullptr);
  RndNewMapChannel(&b);
  RndInitMapChannel(b);
  // A null third argument inserts at the front, otherwise the new channel goes right after the one
  // given. The list grows as a, then b a, then b c a.
  RndInsertMapChannel(s, a, nullptr);
  RndInsertMapChannel(s, b, nullptr);  // front
  RndInsertMapChannel(s, c, b);        // between
  MapChannel order[3] = {b, c, a};
  MapChannel at = (MapChannel)(*s)->layers;
  for (int i = 0; i < 3; ++i, at = (*at)->next) {
    ASSERT_EQ(at, order[i]);
    EXPECT_EQ((*at)->prev, i ? order[i - 1] : nullptr);
  }
  EXPECT_EQ(at, nullptr);
  // The engine frees nothing of a layered surface; the test does.
  (*s)->layers = nullptr;
  (*s)->type = kSurfaceSingle;
  // Goes through the local array and not the next links, so no channel is read after it has been
  // disposed.
  for (MapChannel m : order) RndDisposeMapChannel(m);
}

}  // namespace
