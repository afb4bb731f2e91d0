// The trackball's 3D kit without windows: rotations, snapping, arcs,
// lighting, the boxes and the ring, and their pixels in a memory bitmap.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gdi/wingdi.h"
#include "suite/controls/arckit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void ExpectVector(const ArcVector& v, double x, double y, double z, double tolerance = 1e-12) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

TEST(ArcKit, ProductTurnsFirstByTheRightFactor) {
  const double h = std::sqrt(0.5);
  const ArcQuat aboutZ{0, 0, h, h};  // 90 degrees about z
  const ArcQuat aboutX{h, 0, 0, h};  // 90 degrees about x
  ArcVector v{1, 0, 0};
  ArcQuatRotate(ArcQuatMultiply(aboutX, aboutZ), &v);
  // z first: x -> y; then x: y -> z.
  ExpectVector(v, 0, 0, 1);
  v = {1, 0, 0};
  ArcQuatRotate(ArcQuatMultiply(aboutZ, aboutX), &v);
  ExpectVector(v, 0, 1, 0);
}

TEST(ArcKit, BallPointsGiveTwiceTheirArc) {
  // Points 30 degrees apart on the horizontal diameter: 60 degrees about y.
  const double t = kPi / 6;
  const ArcQuat q = ArcQuatFromBallPoints({0, 0, 1}, {std::sin(t), 0, std::cos(t)});
  ArcVector v{0, 0, 1};
  ArcQuatRotate(q, &v);
  ExpectVector(v, std::sin(2 * t), 0, std::cos(2 * t));
}

TEST(ArcKit, CleanDropsOnlyTinyParts) {
  ArcQuat q{1e-13, -2e-13, 3e-13, 1e-16};
  ArcQuatClean(&q);
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.y, 0);
  EXPECT_EQ(q.z, 3e-13);
  EXPECT_EQ(q.w, 0);
  ArcQuat r{0.5, 0, 0, 3e-16};
  ArcQuatClean(&r);
  EXPECT_EQ(r.x, 0.5);
  EXPECT_EQ(r.w, 3e-16);
}

TEST(ArcKit, RoundAngleToTheNearestStepHalvesAwayFromZero) {
  const double step = kPi / 24;
  struct Case {
    double angle, want;
  } cases[] = {
      {0, 0},
      {0.4 * step, 0},
      {0.6 * step, step},
      {-0.6 * step, -step},
      {-0.4 * step, 0},
      {2.5 * step + 1e-9, 3 * step},
      {-2.5 * step - 1e-9, -3 * step},
      {kPi, kPi},
  };
  for (const Case& c : cases) EXPECT_NEAR(ArcRoundAngle(c.angle, 24), c.want, 1e-12) << c.angle;
}

TEST(ArcKit, SnappedDirectionsAreUnitAndOnTheGrid) {
  const ArcVector inputs[] = {{0.3, 0.2, 0.9}, {-0.8, 0.1, 0.2}, {0, 0, 2}, {0, 0, 0}, {0.01, -0.99, 0}};
  for (const ArcVector& in : inputs) {
    const ArcVector s = ArcSnapDirection(in);
    EXPECT_NEAR(ArcLength(s), 1.0, 1e-12);
    const double polar = std::acos(s.z) / (kPi / 24);
    EXPECT_NEAR(polar, std::round(polar), 1e-9);
    if (std::fabs(s.z) < 1 - 1e-12) {
      const double azimuth = std::atan2(s.y, s.x) / (kPi / 24);
      EXPECT_NEAR(azimuth, std::round(azimuth), 1e-9);
    }
  }
  // No length: the polar angle is 0, straight at the viewer.
  ExpectVector(ArcSnapDirection({0, 0, 0}), 0, 0, 1);
}

TEST(ArcKit, AcosOfADotRoundedPastOneIsClamped) {
  // A unit vector whose dot product with itself rounds to just above 1.
  const ArcVector v{-0.7362252645985665, 0.29321923613837136, -0.6099137966345743};
  const double dot = ArcDot(v, v);
  ASSERT_GT(dot, 1.0);
  EXPECT_EQ(ArcAcos(dot), 0.0);
  EXPECT_EQ(ArcAcos(-dot), std::acos(-1.0));
  // The arc of that angle has no points, and neither has one of NaN.
  ArcVector points[ARC_MAX_POINTS];
  EXPECT_EQ(ArcArcPoints(v, {0, 0, 1}, ArcAcos(dot), points), 0);
  EXPECT_EQ(ArcArcPoints(v, {0, 0, 1}, std::nan(""), points), 0);
}

TEST(ArcKit, ArcsHaveAtMost65PointsOnTheirCircle) {
  struct Case {
    double angle;
    int points;
  } cases[] = {
      // trunc(|angle| 32 / pi + 1) segments, one point more.
      {1e-9, 2}, {0.1, 3}, {1.5, 17}, {3.0, 32}, {-3.0, 32}, {6.2, 65}, {100, 65},
  };
  const ArcVector axis{0, 1, 0}, start{1, 0, 0};
  for (const Case& c : cases) {
    ArcVector p[ARC_MAX_POINTS];
    const int n = ArcArcPoints(start, axis, c.angle, p);
    EXPECT_EQ(n, c.points) << c.angle;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(ArcLength(p[i]), 1.0, 1e-9);
      EXPECT_NEAR(p[i].y, 0, 1e-12);
    }
  }
  // The last point is the start turned by the angle: (1, 0, 0) about +y by
  // 90 degrees is (0, 0, -1).
  ArcVector p[ARC_MAX_POINTS];
  const int n = ArcArcPoints(start, axis, kPi / 2, p);
  ExpectVector(p[n - 1], 0, 0, -1, 1e-9);
}

TEST(ArcKit, ViewportTruncatesTowardsZero) {
  ArcballViewport v;
  v.SetScale(40, -40);
  v.SetCentre(50, 60);
  const POINT p = v.ToWindow({0.5, 0.5, 0});
  EXPECT_EQ(p.x, 70);
  EXPECT_EQ(p.y, 40);
  const POINT q = v.ToWindow({-0.0374, -0.0374, 0});  // -1.496 and 1.496
  EXPECT_EQ(q.x, 49);
  EXPECT_EQ(q.y, 61);
  const ArcVector b = v.ToBall({70, 40});
  ExpectVector(b, 0.5, 0.5, 0);
}

// The trackball's lighting: ambient 96, one light of 160 from the upper left.
ArcLightingOneLight TrackballLighting() {
  ArcLightingOneLight l;
  l.ambient.SetColour(RGB(0x60, 0x60, 0x60));
  l.light.SetColour(RGB(0xA0, 0xA0, 0xA0));
  return l;
}

TEST(ArcKit, LightingAmbientShareAndClamp) {
  ArcLightingOneLight l = TrackballLighting();
  EXPECT_EQ(l.ambient.r, 96);
  EXPECT_EQ(l.light.r, 160);
  const ArcVector away{0.57735, -0.57735, -0.57735}, facing{-0.57735, 0.57735, 0.57735};
  // Turned away from the light: the ambient share only, 255 -> 95.
  EXPECT_EQ(l.Shade(RGB(255, 255, 255), nullptr, &away), RGB(95, 95, 95));
  EXPECT_EQ(l.Shade(RGB(255, 0, 128), nullptr, &away), RGB(95, 0, 48));
  // Facing it: 96 + trunc(0.99999 * 160) = 255.
  EXPECT_EQ(l.Shade(RGB(255, 255, 255), nullptr, &facing), RGB(254, 254, 254));
  // A brighter light: the sum is clamped at 256, the base never exceeded.
  l.light.SetColour(RGB(255, 255, 255));
  EXPECT_EQ(l.Shade(RGB(200, 100, 50), nullptr, &facing), RGB(200, 100, 50));
  EXPECT_EQ(l.Colour(nullptr, &facing), RGB(255, 255, 255));
  // A negative ambient (outside 0..256 as unsigned) is clamped to 256 too.
  ArcLightingAmbient dark;
  dark.ambient.r = -5;
  dark.ambient.g = 0;
  dark.ambient.b = 128;
  EXPECT_EQ(dark.Shade(RGB(100, 100, 100), nullptr, &away), RGB(100, 0, 50));
  // The base model answers 0.
  ArcLighting none;
  EXPECT_EQ(none.Shade(RGB(255, 255, 255), nullptr, &facing), 0u);
}

TEST(ArcKit, FixedPointLightingMatchesTheDoubleOne) {
  ArcLightingOneLight l = TrackballLighting();
  EXPECT_EQ(l.light.fixed[0], -73);
  EXPECT_EQ(l.light.fixed[1], 73);
  // Towards the light: d = (73 * 64 * 3) >> 7 = 109; each channel adds
  // 109 * 160 / 128 = 136 to the ambient 96.
  const int32_t n[3] = {-64, 64, 64};
  EXPECT_EQ(l.ShadeFixed(RGB(255, 255, 255), nullptr, n, 7), RGB(((96 + 136) * 255) >> 8, ((96 + 136) * 255) >> 8,
                                                                  ((96 + 136) * 255) >> 8));
  const int32_t back[3] = {64, -64, -64};
  EXPECT_EQ(l.ColourFixed(nullptr, back, 7), RGB(95, 95, 95));
}

TEST(ArcKit, BoxNeedsUpdateAfterRotationAndDrawsNothingBefore) {
  ArcBox box(0.5);
  ArcballViewport v;
  v.SetScale(40, -40);
  v.SetCentre(50, 50);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(100, 100, 1, 32, nullptr);  // colour, not the memory DC's monochrome
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

  EXPECT_EQ(box.Draw(dc, &v), -1);  // never updated
  const ArcQuat turn{0, std::sin(0.3), 0, std::cos(0.3)};
  EXPECT_EQ(box.Rotate(&turn), -1);
  EXPECT_EQ(box.Draw(dc, &v), -1);
  EXPECT_EQ(GetPixel(dc, 50, 50), RGB(255, 255, 255)) << "nothing drawn before Update";
  EXPECT_EQ(box.Translate(nullptr), -1);

  ArcLightingOneLight l = TrackballLighting();
  EXPECT_EQ(box.Update(l), 1);
  EXPECT_EQ(box.Translate(nullptr), 1);
  EXPECT_EQ(box.Draw(dc, &v), 1);
  EXPECT_NE(GetPixel(dc, 50, 50), RGB(255, 255, 255)) << "the front face covers the centre";

  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(ArcKit, EqualDepthsKeepTheirOrder) {
  // Unrotated: faces 2-5 all have z 0 and keep face order behind face 0.
  ArcBox box(1);
  box.Update(TrackballLighting());
  const int faces[6] = {0, 2, 3, 4, 5, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(box.m_sorted[i].face, faces[i]) << i;

  // The ring lies in z = 0: its points keep point order.
  ArcRing ring(0.375);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ring.m_sorted[i].point, i);
  // Tilted towards the viewer at the top: the top point comes first.
  const ArcQuat tilt{std::sin(0.2), 0, 0, std::cos(0.2)};
  ring.Rotate(&tilt);
  EXPECT_EQ(ring.m_sorted[0].point, 1);
  EXPECT_EQ(ring.m_sorted[6].point, 5);
}

TEST(ArcKit, RingFitsTheBallAndHasItsGapAtPlusX) {
  ArcRing ring(0.375);
  double farthest = 0;
  for (int k = 0; k < 7; ++k) {
    ArcBox box = *ring.m_boxes[k];
    box.Translate(&ring.m_points[k]);
    for (int c = 0; c < 8; ++c) farthest = std::max(farthest, ArcLength(box.Corner(c)));
    EXPECT_LT(ring.m_points[k].x, 0.5) << "no box on the +x side";
  }
  EXPECT_NEAR(farthest, 0.87, 0.01);
  // Even points use the turned box, odd ones the square one.
  EXPECT_EQ(ring.m_boxes[0], &ring.m_boxB);
  EXPECT_EQ(ring.m_boxes[1], &ring.m_boxA);
  // A copy refers to its own boxes.
  ArcRing copy(ring);
  EXPECT_EQ(copy.m_boxes[0], &copy.m_boxB);
  EXPECT_EQ(copy.m_boxes[3], &copy.m_boxA);
}

TEST(ArcKit, RingDrawsItsFrontFacesInItsColours) {
  ArcRing ring(0.375);
  ring.SetColours(RGB(255, 0, 0), RGB(0, 0, 255));
  ArcLightingOneLight l = TrackballLighting();
  ArcballViewport v;
  v.SetScale(40, -40);
  v.SetCentre(50, 50);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(100, 100, 1, 32, nullptr);  // colour, not the memory DC's monochrome
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(ring.Draw(dc, &v), -1);
  ring.Update(l);
  EXPECT_EQ(ring.Draw(dc, &v), 1);
  // The top box (point 1 at (0, b)): its front face, red lit from the
  // front: 96 + trunc(0.57735 * 160) = 188 of 256.
  const double b = 0.375 + std::sqrt(0.375 * 0.375 * 0.5);
  const COLORREF top = GetPixel(dc, 50, 50 - int(40 * b));
  EXPECT_EQ(top, RGB((188 * 255) >> 8, 0, 0));
  // The gap at +x and the centre stay white.
  EXPECT_EQ(GetPixel(dc, 50 + int(40 * b), 50), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 50, 50), RGB(255, 255, 255));
  // Turned half round about y, the blue back faces come to the front.
  const ArcQuat half{0, 1, 0, 0};
  ring.Rotate(&half);
  ring.Update(l);
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ring.Draw(dc, &v);
  const COLORREF back = GetPixel(dc, 50, 50 - int(40 * b));
  EXPECT_EQ(GetRValue(back), 0);
  EXPECT_GT(GetBValue(back), 0);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(ArcKit, FixedMatrixRoundTrip) {
  const ArcQuat qs[] = {{0, 0, 0, 1}, {0.5, 0.5, 0.5, 0.5}, {1, 0, 0, 0}, {0, 0.6, 0, 0.8}, {0, 0, 1, 0}};
  for (const ArcQuat& q : qs) {
    int32_t m[12];
    ArcQuatToFixedMatrix(q, m);
    EXPECT_EQ(m[3], 0);
    ArcQuat back{};
    ArcQuatFromFixedMatrix(m, &back);
    // The same rotation (q or -q).
    const double s = (back.w * q.w + back.x * q.x + back.y * q.y + back.z * q.z) < 0 ? -1 : 1;
    EXPECT_NEAR(s * back.x, q.x, 1e-4);
    EXPECT_NEAR(s * back.y, q.y, 1e-4);
    EXPECT_NEAR(s * back.z, q.z, 1e-4);
    EXPECT_NEAR(s * back.w, q.w, 1e-4);
  }
  int32_t identity[12];
  ArcQuatToFixedMatrix({0, 0, 0, 1}, identity);
  EXPECT_EQ(identity[0], 65536);
  EXPECT_EQ(identity[5], 65536);
  EXPECT_EQ(identity[10], 65536);
}

TEST(ArcKit, PlaneHelpers) {
  const double a[2] = {0, 0}, b[2] = {3, 4};
  EXPECT_EQ(ArcDistance2D(a, b), 5.0);
  const double a2[2] = {1, 1}, b1[2] = {0, 2}, b2[2] = {2, 0};
  double out[2];
  ArcIntersectLines2D(a, a2, b1, b2, out);
  EXPECT_NEAR(out[0], 1, 1e-12);
  EXPECT_NEAR(out[1], 1, 1e-12);
}

}  // namespace

namespace {

TEST(ArcKit, SphereShadesItsPictureAndDrawsInsideItsCircle) {
  ArcSphere sphere;
  ArcLightingOneLight l;
  l.ambient.SetColour(RGB(0x60, 0x60, 0x60));
  l.light.SetColour(RGB(0xA0, 0xA0, 0xA0));
  ArcballViewport v;
  v.SetScale(20, -20);
  v.SetCentre(30, 30);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateBitmap(60, 60, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 60, 60};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(sphere.Draw(dc, &v), -1);
  EXPECT_EQ(sphere.Update(l), 1);
  sphere.SetRadius(0.5);
  EXPECT_EQ(sphere.Translate(nullptr), 1) << "the radius keeps the sphere up to date";
  sphere.SetRadius(1.0);
  // The top left of the sphere faces the light, the bottom right only the
  // ambient share; the corners are black.
  const COLORREF lit = sphere.PixelAt(-10, 10), dark = sphere.PixelAt(20, -20);
  EXPECT_GT(GetRValue(lit), GetRValue(dark));
  EXPECT_EQ(dark, RGB((96 * 128) >> 8, (96 * 128) >> 8, (96 * 128) >> 8));
  EXPECT_EQ(sphere.PixelAt(-32, -32), 0u);
  EXPECT_EQ(sphere.Draw(dc, &v), 1);
  EXPECT_NE(GetPixel(dc, 30, 30), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 11, 11), RGB(255, 255, 255)) << "outside the circle nothing is drawn";
  // A colour change makes it stale until the next Update; a new exponent
  // makes a new picture and updates it.
  EXPECT_EQ(sphere.SetColour(RGB(255, 0, 0)), -1);
  EXPECT_EQ(sphere.Draw(dc, &v), -1);
  EXPECT_EQ(sphere.SetSizeExponent(3, l), 1);
  EXPECT_EQ(sphere.m_exponent, 3);
  EXPECT_EQ(GetGValue(sphere.PixelAt(-2, 2)), 0);
  EXPECT_GT(GetRValue(sphere.PixelAt(-2, 2)), 0);
  EXPECT_EQ(sphere.SetSizeExponent(40, l), 1);
  EXPECT_EQ(sphere.m_exponent, 9);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
