// The trackball's 3D kit: quaternions, the viewport, arcs, lights, boxes and
// the ring.
#include "suite/controls/arckit.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "platform/gdi/wingdi.h"
#include "platform/kernel/globalmem.h"
#include "suite/runtime/dib.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A double cut towards zero into the int range (NaN gives 0), so that a
// stray value never makes an undefined conversion.
int32_t Trunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int32_t(v);
}

// A COLORREF channel on the 0..256 scale.
int32_t Scale256(int c) { return c * 256 / 255; }

// Clamps a channel sum: anything outside 0..256 (compared as unsigned, so a
// negative sum too) becomes 256.
int32_t ClampSum(int32_t s) { return uint32_t(s) > 256u ? 256 : s; }

}  // namespace

// ---------------------------------------------------------------------------
// Vectors and quaternions

double ArcDot(const ArcVector& a, const ArcVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

ArcVector ArcCross(const ArcVector& a, const ArcVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double ArcLength(const ArcVector& v) { return std::sqrt(ArcDot(v, v)); }

// The clamp matters because rounding can push a quotient such as z / length slightly past 1, and
// std::acos would then return NaN.
double ArcAcos(double x) {
  if (x > 1.0) x = 1.0;
  if (x < -1.0) x = -1.0;
  return std::acos(x);
}

// Hamilton product. Used with ArcQuatRotate, the result turns a vector by q first and then by p,
// so the operands can't be swapped.
ArcQuat ArcQuatMultiply(const ArcQuat& p, const ArcQuat& q) {
  return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
          p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

// Expects a unit quaternion; any other length also distorts the vector. With q = (0, 0, 0.7071,
// 0.7071) and v = (1, 0, 0), t is (0, 1.4142, 0) and c is (-1, 0, 0), giving (0, 1, 0): a quarter
// turn about z.
void ArcQuatRotate(const ArcQuat& q, ArcVector* v) {
  if (!v) return;
  // q v q* written out: t = 2 (q.xyz x v), v' = v + w t + q.xyz x t.
  const ArcVector u{q.x, q.y, q.z};
  ArcVector t = ArcCross(u, *v);
  t = {2 * t.x, 2 * t.y, 2 * t.z};
  const ArcVector c = ArcCross(u, t);
  *v = {v->x + q.w * t.x + c.x, v->y + q.w * t.y + c.y, v->z + q.w * t.z + c.z};
}

// For unit vectors at angle t the cross product has length sin t and the dot product is cos t, so
// the result is a unit quaternion that turns by 2t, twice the angle between the points. Opposite
// points give w = -1 with a zero axis, which leaves vectors unmoved.
ArcQuat ArcQuatFromBallPoints(const ArcVector& a, const ArcVector& b) {
  const ArcVector c = ArcCross(a, b);
  return {c.x, c.y, c.z, ArcDot(a, b)};
}

// Zeroes rounding noise only; the quaternion isn't normalised again afterwards.
void ArcQuatClean(ArcQuat* q) {
  if (!q) return;
  ArcQuatCleanScaled(q, 1.0);
  if (std::fabs(q->w) < ARC_EPSILON) q->w = 0;
}

// Leaves w alone; ArcQuatClean handles it with its own, separate limit.
void ArcQuatCleanScaled(ArcQuat* q, double scale) {
  if (!q) return;
  const double limit = 2.220446049250313e-13 * scale;
  if (std::fabs(q->x) < limit) q->x = 0;
  if (std::fabs(q->y) < limit) q->y = 0;
  if (std::fabs(q->z) < limit) q->z = 0;
}

// Writes 16.16 fixed point, three rows of four with the fourth entry zero; row r is the image of
// axis r. Products are cut to integers before doubling, so entries can be a few units off. For q =
// (0, 0, 0.6, 0.8), zz is 23592 and zw is 31457, so m[0] is 18352 and m[1] is 62914.
void ArcQuatToFixedMatrix(const ArcQuat& q, int32_t m[12]) {
  auto T = [](double v) { return Trunc(v * 65536.0); };
  const int32_t xx = T(q.x * q.x), yy = T(q.y * q.y), zz = T(q.z * q.z);
  const int32_t xy = T(q.x * q.y), xz = T(q.x * q.z), yz = T(q.y * q.z);
  const int32_t xw = T(q.x * q.w), yw = T(q.y * q.w), zw = T(q.z * q.w);
  m[0] = 65536 - 2 * yy - 2 * zz;
  m[1] = 2 * xy + 2 * zw;
  m[2] = 2 * xz - 2 * yw;
  m[3] = 0;
  m[4] = 2 * xy - 2 * zw;
  m[5] = 65536 - 2 * xx - 2 * zz;
  m[6] = 2 * xw + 2 * yz;
  m[7] = 0;
  m[8] = 2 * yw + 2 * xz;
  m[9] = 2 * yz - 2 * xw;
  m[10] = 65536 - 2 * xx - 2 * yy;
  m[11] = 0;
}

// Inverse of ArcQuatToFixedMatrix, for rotation matrices. Each branch first finds a component that
// can't be near zero, then divides by s, four times that component. The sign is a free choice, as
// q and -q are the same rotation, so the component found first comes out positive.
void ArcQuatFromFixedMatrix(const int32_t m[12], ArcQuat* q) {
  if (!q) return;
  auto M = [&](int r, int c) { return m[r * 4 + c] / 65536.0; };
  const double trace = M(0, 0) + M(1, 1) + M(2, 2);
  // The trace equals 4w² - 1, so a positive trace means |w| is above one half and is fit to divide
  // by. The matrix with m[0] = 18352 and m[1] = 62914 has a trace of about 1.56, so s is 3.2, w is
  // 0.8 and z is 0.6.
  if (trace > ARC_EPSILON) {
    const double s = std::sqrt(trace + 1.0) * 2;
    q->w = s / 4;
    q->x = (M(1, 2) - M(2, 1)) / s;
    q->y = (M(2, 0) - M(0, 2)) / s;
    q->z = (M(0, 1) - M(1, 0)) / s;
  } else if (M(0, 0) >= M(1, 1) && M(0, 0) >= M(2, 2)) {
    // With x the largest of the three axis components, the root's argument stays at about 1 or
    // more. The next two branches do the same for y and z.
    const double s = std::sqrt(1.0 + M(0, 0) - M(1, 1) - M(2, 2)) * 2;
    q->x = s / 4;
    q->y = (M(0, 1) + M(1, 0)) / s;
    q->z = (M(0, 2) + M(2, 0)) / s;
    q->w = (M(1, 2) - M(2, 1)) / s;
  } else if (M(1, 1) >= M(2, 2)) {
    const double s = std::sqrt(1.0 + M(1, 1) - M(0, 0) - M(2, 2)) * 2;
    q->y = s / 4;
    q->x = (M(0, 1) + M(1, 0)) / s;
    q->z = (M(1, 2) + M(2, 1)) / s;
    q->w = (M(2, 0) - M(0, 2)) / s;
  } else {
    const double s = std::sqrt(1.0 + M(2, 2) - M(0, 0) - M(1, 1)) * 2;
    q->z = s / 4;
    q->x = (M(0, 2) + M(2, 0)) / s;
    q->y = (M(1, 2) + M(2, 1)) / s;
    q->w = (M(0, 1) - M(1, 0)) / s;
  }
}

// Rounds to the nearest multiple of pi / n. Half a step is added with the angle's own sign before
// truncation, so positive and negative angles round alike. With n = 24 the step is 7.5 degrees: 10
// degrees becomes 1.83 steps, cut to 1, hence 7.5. An n of zero or less returns the angle
// unchanged.
double ArcRoundAngle(double angle, int n) {
  if (angle == 0 || n <= 0) return angle;
  const double s = angle > 0 ? 1.0 : -1.0;
  const double k = std::trunc((angle / kPi + s / (2.0 * n)) * n);
  return k / n * kPi;
}

// Snaps both spherical angles to 7.5 degree steps and rebuilds the vector from them, so the result
// has unit length whatever the input's length. A zero vector gives (0, 0, 1).
ArcVector ArcSnapDirection(const ArcVector& v) {
  // On the z axis the azimuth is fixed at 0; atan2 of two zeros would depend on their signs.
  double azimuth = (v.x == 0 && v.y == 0) ? 0 : std::atan2(v.y, v.x);
  const double length = ArcLength(v);
  double polar = length > ARC_EPSILON ? ArcAcos(v.z / length) : 0;
  azimuth = ArcRoundAngle(azimuth, 24);
  polar = ArcRoundAngle(polar, 24);
  return {std::sin(polar) * std::cos(azimuth), std::sin(polar) * std::sin(azimuth), std::cos(polar)};
}

double ArcDistance2D(const double a[2], const double b[2]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]));
}

// Uses the slope and intercept of each line, so neither pair may share an x and the slopes must
// differ. For (0,0)-(1,1) and (0,2)-(1,1) the slopes are 1 and -1, the intercepts 0 and 2, and the
// result is (1, 1).
void ArcIntersectLines2D(const double a1[2], const double a2[2], const double b1[2], const double b2[2],
                         double out[2]) {
  const double ma = (a2[1] - a1[1]) / (a2[0] - a1[0]);
  const double mb = (b2[1] - b1[1]) / (b2[0] - b1[0]);
  const double ca = a1[1] - ma * a1[0];
  const double cb = b1[1] - mb * b1[0];
  out[0] = (cb - ca) / (ma - mb);
  out[1] = ma * out[0] + ca;
}

// ---------------------------------------------------------------------------
// Viewport and drawing

ArcVector ArcballViewport::ToBall(POINT p) const {
  return {(p.x - m_centreX) / m_scaleX, (p.y - m_centreY) / m_scaleY, 0};
}

// Drops z, so the projection is parallel. The scaled offset is truncated before the centre is
// added, which keeps shapes symmetric about the centre: at scale 100, 0.456 and -0.456 land 45
// pixels either side.
POINT ArcballViewport::ToWindow(const ArcVector& v) const {
  return {LONG(Trunc(m_scaleX * v.x) + m_centreX), LONG(Trunc(m_scaleY * v.y) + m_centreY)};
}

// Every result has z = 0; points aren't lifted onto the sphere here. The out array must hold count
// entries.
void ArcballViewport::ToBall(int count, const POINT* in, ArcVector* out) const {
  for (int i = 0; i < count; ++i) out[i] = ToBall(in[i]);
}

void ArcballViewport::ToWindow(int count, const ArcVector* in, POINT* out) const {
  for (int i = 0; i < count; ++i) out[i] = ToWindow(in[i]);
}

// The count check guards the fixed stack array. The fill and outline come from the brush and pen
// selected in dc.
BOOL ArcDrawPolygon(HDC dc, const ArcballViewport& viewport, const ArcVector* points, int count) {
  if (!points || count <= 0 || count > ARC_MAX_POINTS) return FALSE;
  POINT p[ARC_MAX_POINTS];
  viewport.ToWindow(count, points, p);
  return Polygon(dc, p, count);
}

BOOL ArcDrawLine(HDC dc, const ArcballViewport& viewport, const ArcVector& a, const ArcVector& b) {
  POINT p[2] = {viewport.ToWindow(a), viewport.ToWindow(b)};
  return Polyline(dc, p, 2);
}

// Steps from p around the axis a and returns the number of points written, or 0 for a zero or
// non-finite angle. The step formula is a true rotation only if a has unit length and is
// perpendicular to p. The out array needs room for 65 points.
int ArcArcPoints(const ArcVector& p, const ArcVector& a, double angle, ArcVector* out) {
  if (angle == 0 || !std::isfinite(angle) || !out) return 0;
  // The factor is 32 / pi, so a segment spans at most about 5.6 degrees until the cap of 64
  // applies. An angle of 1 radian gives 11.19, hence 11 segments and 12 points.
  const double segments = std::trunc(std::fabs(angle) * 10.18591635788063 + 1);
  // The cap is tested while the value is still a double, so a huge angle never reaches the int
  // conversion.
  const int n = segments > 64 ? 64 : int(segments);
  // Keeps the sign of the angle, which sets the direction of travel.
  const double step = angle / n;
  const double s = std::sin(step), w = std::cos(step);
  const ArcVector r{s * a.x, s * a.y, s * a.z};
  out[0] = p;
  for (int i = 1; i <= n; ++i) {
    const ArcVector& q = out[i - 1];
    const ArcVector c = ArcCross(r, q);
    out[i] = {w * q.x + c.x, w * q.y + c.y, w * q.z + c.z};
  }
  return n + 1;
}

void ArcDrawArc(HDC dc, const ArcballViewport& viewport, const ArcVector& p, const ArcVector& a, double angle) {
  // ArcArcPoints can fill 65 entries, so ARC_MAX_POINTS must not be smaller than that.
  ArcVector points[ARC_MAX_POINTS];
  const int n = ArcArcPoints(p, a, angle, points);
  if (n < 2) return;
  POINT window[ARC_MAX_POINTS];
  viewport.ToWindow(n, points, window);
  Polyline(dc, window, n);
}

// ---------------------------------------------------------------------------
// Lights

void ArcAmbientLight::SetColour(COLORREF c) {
  r = Scale256(GetRValue(c));
  g = Scale256(GetGValue(c));
  b = Scale256(GetBValue(c));
}

void ArcAmbientLight::AddTo(int32_t sum[3]) const {
  sum[0] += r;
  sum[1] += g;
  sum[2] += b;
}

void ArcDirLight::SetColour(COLORREF c) {
  r = Scale256(GetRValue(c));
  g = Scale256(GetGValue(c));
  b = Scale256(GetBValue(c));
}

void ArcDirLight::SetDirection(const ArcVector& d) {
  direction = d;
  fixed[0] = Trunc(d.x * 128);
  fixed[1] = Trunc(d.y * 128);
  fixed[2] = Trunc(d.z * 128);
}

// Turns the double form and derives the integers from it again, so truncation errors don't build
// up over many small rotations.
int ArcDirLight::Rotate(const ArcQuat* q) {
  if (!q) return 1;
  ArcVector d = direction;
  ArcQuatRotate(*q, &d);
  SetDirection(d);
  return 1;
}

void ArcDirLight::AddDiffuse(const ArcVector& n, int32_t sum[3]) const {
  const double d = ArcDot(direction, n);
  // Skips surfaces turned away from the light; written this way, the test rejects NaN too.
  if (!(d > 0)) return;
  sum[0] += Trunc(d * r);
  sum[1] += Trunc(d * g);
  sum[2] += Trunc(d * b);
}

// The normal is scaled by 2^shift and the light by 128, so the shift leaves the cosine on a scale
// of 128. A normal of (0, 0, 32) with shift 5 and a light of (0, 0, 128) gives 4096 >> 5 = 128,
// and a channel of 256 adds its full 256.
void ArcDirLight::AddDiffuseFixed(const int32_t n[3], int shift, int32_t sum[3]) const {
  // The 64-bit arithmetic keeps the products and their sum from overflowing int32_t.
  const int64_t dot = int64_t(fixed[0]) * n[0] + int64_t(fixed[1]) * n[1] + int64_t(fixed[2]) * n[2];
  const int64_t d = shift >= 0 && shift < 63 ? dot >> shift : dot;
  if (d <= 0) return;
  sum[0] += int32_t(d * r / 128);
  sum[1] += int32_t(d * g / 128);
  sum[2] += int32_t(d * b / 128);
}

// Returning false is what makes the colour methods below give black.
bool ArcLighting::Sums(const ArcVector*, const int32_t*, int, int32_t*) const { return false; }

// Gives the light's own colour, as if on a white surface. Sums are on a scale of 0 to 256, so 256
// * 255 >> 8 is 255 and fits a channel. The position argument isn't used.
COLORREF ArcLighting::Colour(const ArcVector*, const ArcVector* normal) const {
  int32_t s[3] = {0, 0, 0};
  if (!normal || !Sums(normal, nullptr, 0, s)) return 0;
  return RGB((s[0] * 255) >> 8, (s[1] * 255) >> 8, (s[2] * 255) >> 8);
}

COLORREF ArcLighting::ColourFixed(const ArcVector*, const int32_t normal[3], int shift) const {
  int32_t s[3] = {0, 0, 0};
  if (!normal || !Sums(nullptr, normal, shift, s)) return 0;
  return RGB((s[0] * 255) >> 8, (s[1] * 255) >> 8, (s[2] * 255) >> 8);
}

// Scales each base channel by the light: a base of 128 stays 128 at a sum of 256 and falls to 32
// at a sum of 64.
COLORREF ArcLighting::Shade(COLORREF base, const ArcVector*, const ArcVector* normal) const {
  int32_t s[3] = {0, 0, 0};
  if (!normal || !Sums(normal, nullptr, 0, s)) return 0;
  return RGB((s[0] * GetRValue(base)) >> 8, (s[1] * GetGValue(base)) >> 8, (s[2] * GetBValue(base)) >> 8);
}

COLORREF ArcLighting::ShadeFixed(COLORREF base, const ArcVector*, const int32_t normal[3], int shift) const {
  int32_t s[3] = {0, 0, 0};
  if (!normal || !Sums(nullptr, normal, shift, s)) return 0;
  return RGB((s[0] * GetRValue(base)) >> 8, (s[1] * GetGValue(base)) >> 8, (s[2] * GetBValue(base)) >> 8);
}

namespace {

// The normal pointer selects the arithmetic; when it is null, fixed must point to three values.
void AddLight(const ArcDirLight& light, const ArcVector* normal, const int32_t* fixed, int shift, int32_t s[3]) {
  if (normal)
    light.AddDiffuse(*normal, s);
  else
    light.AddDiffuseFixed(fixed, shift, s);
}

void Clamp(int32_t s[3]) {
  for (int i = 0; i < 3; ++i) s[i] = ClampSum(s[i]);
}

}  // namespace

// Ignores the normal, so all faces get the same light and shapes look flat.
bool ArcLightingAmbient::Sums(const ArcVector*, const int32_t*, int, int32_t s[3]) const {
  ambient.AddTo(s);
  Clamp(s);
  return true;
}

// Adds to what s already holds, so callers pass it in zeroed. Clamping comes last, once the whole
// sum is known.
bool ArcLightingOneLight::Sums(const ArcVector* normal, const int32_t* fixed, int shift, int32_t s[3]) const {
  ambient.AddTo(s);
  AddLight(light, normal, fixed, shift, s);
  Clamp(s);
  return true;
}

bool ArcLightingThreeLights::Sums(const ArcVector* normal, const int32_t* fixed, int shift, int32_t s[3]) const {
  ambient.AddTo(s);
  // The lights add up unclamped: three contributions of 100 make 300, which Clamp then cuts to
  // 256.
  for (const ArcDirLight& l : lights) AddLight(l, normal, fixed, shift, s);
  Clamp(s);
  return true;
}

// ---------------------------------------------------------------------------
// Shapes

int ArcShape::Translate(const ArcVector*) { return 1; }
// Shape methods return 1 when nothing needs recomputing and -1 when Update must run before Draw;
// this default changes nothing, hence 1.
int ArcShape::Rotate(const ArcQuat*) { return 1; }

namespace {

// Opposite directions sit side by side, even index positive and odd negative. ArcBox::Corner and
// kFaceCorners both rely on this order.
const ArcVector kAxes[6] = {{0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
// Corner numbers for each face, in kAxes order. Bits 0, 1 and 2 of a number choose the negative z,
// y and x side. Neighbours in a row differ by one bit, so the outline runs around the face without
// crossing itself.
const int kFaceCorners[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 3, 1}, {4, 6, 7, 5}};

}  // namespace

// Starts with both flags set, so Draw refuses until Update has computed shades and order.
ArcBox::ArcBox() : m_flags(kOrderStale | kShadeStale), m_centre{0, 0, 0}, m_half(0) {
  for (int i = 0; i < 6; ++i) {
    m_normals[i] = kAxes[i];
    m_sorted[i] = {i, 0};
    m_shaded[i] = 0;
    m_base[i] = RGB(128, 128, 128);
  }
}

ArcBox::ArcBox(double size) : ArcBox() { SetSize(size); }

// Also puts the box back at the origin, unrotated; the face colours are kept.
int ArcBox::SetSize(double size) {
  for (int i = 0; i < 6; ++i) m_normals[i] = kAxes[i];
  m_centre = {0, 0, 0};
  m_half = size / 2;
  m_flags |= kOrderStale | kShadeStale;
  return -1;
}

int ArcBox::SetAllColours(COLORREF colour) {
  for (COLORREF& c : m_base) c = colour;
  m_flags |= kShadeStale;
  return -1;
}

// A face outside 0..5 changes no colour, but still marks the shades stale.
int ArcBox::SetFaceColour(COLORREF colour, int face) {
  if (face >= 0 && face < 6) m_base[face] = colour;
  m_flags |= kShadeStale;
  return -1;
}

// Moving sets no flag: the normals, and so the shades and face order, stay the same. The result
// reports whether earlier changes still await Update.
int ArcBox::Translate(const ArcVector* v) {
  if (v) m_centre = {m_centre.x + v->x, m_centre.y + v->y, m_centre.z + v->z};
  return m_flags ? -1 : 1;
}

// Turns about the origin, not the box's own centre, so a box that has been moved also swings
// around. A null q turns nothing but still marks the box stale.
int ArcBox::Rotate(const ArcQuat* q) {
  if (q) {
    for (ArcVector& n : m_normals) ArcQuatRotate(*q, &n);
    ArcQuatRotate(*q, &m_centre);
  }
  m_flags |= kOrderStale | kShadeStale;
  return -1;
}

int ArcBox::Update(const ArcLighting& lighting) {
  if (m_flags & kShadeStale)
    for (int i = 0; i < 6; ++i) m_shaded[i] = lighting.Shade(m_base[i], &m_centre, &m_normals[i]);
  // Sorts by the z of the normals, largest first. An unrotated box has z values 1, -1, 0, 0, 0, 0
  // and gets the order 0, 2, 3, 4, 5, 1.
  if (m_flags & kOrderStale) {
    // Insertion in face order; a face goes in front of an earlier one only
    // when its z is strictly greater, so equal depths keep face order.
    int count = 0;
    for (int f = 0; f < 6; ++f) {
      const double z = m_normals[f].z;
      int at = count;
      while (at > 0 && z > m_sorted[at - 1].depth) {
        m_sorted[at] = m_sorted[at - 1];
        --at;
      }
      m_sorted[at] = {f, z};
      ++count;
    }
  }
  m_flags = 0;
  return 1;
}

// Adds half a side along three of the rotated normals, so no separate rotation is needed. Corner 5
// has bits 0 and 2 set and takes normals 1, 2 and 5: -z, +y and -x before any turn.
ArcVector ArcBox::Corner(int k) const {
  const ArcVector& nz = m_normals[(k & 1) ? 1 : 0];
  const ArcVector& ny = m_normals[(k & 2) ? 3 : 2];
  const ArcVector& nx = m_normals[(k & 4) ? 5 : 4];
  return {m_centre.x + m_half * (nz.x + ny.x + nx.x), m_centre.y + m_half * (nz.y + ny.y + nx.y),
          m_centre.z + m_half * (nz.z + ny.z + nx.z)};
}

// Needs Update first. Drawing three faces is enough, because opposite normals have opposite z and
// at most three can point towards the viewer.
int ArcBox::Draw(HDC dc, const ArcballViewport* viewport) {
  if (m_flags || !viewport) return -1;
  // Without a pen the faces get no outline. The pen is a stock object and needs no deletion.
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  ArcVector corners[8];
  for (int k = 0; k < 8; ++k) corners[k] = Corner(k);
  // The three faces turned most towards the viewer, farthest first.
  for (int e = 2; e >= 0; --e) {
    const int face = m_sorted[e].face;
    HBRUSH brush = CreateSolidBrush(m_shaded[face]);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    ArcVector quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = corners[kFaceCorners[face][i]];
    ArcDrawPolygon(dc, *viewport, quad, 4);
    // The brush must be out of the device context before it is deleted.
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
  }
  SelectObject(dc, oldPen);
  return 1;
}

ArcRing::ArcRing() : m_stale(1) {
  for (int k = 0; k < 7; ++k) {
    m_points[k] = {0, 0, 0};
    m_sorted[k] = {k, 0};
  }
  LinkBoxes();
}

ArcRing::ArcRing(double size) : ArcRing() { Build(size); }

ArcRing::ArcRing(const ArcRing& other) : ArcRing() { *this = other; }

// Copies the stale mark along with the boxes, so a ring that was ready to draw gives a copy that
// is ready too.
ArcRing& ArcRing::operator=(const ArcRing& other) {
  if (this == &other) return *this;
  m_stale = other.m_stale;
  for (int k = 0; k < 7; ++k) {
    m_points[k] = other.m_points[k];
    m_sorted[k] = other.m_sorted[k];
  }
  m_boxA = other.m_boxA;
  m_boxB = other.m_boxB;
  LinkBoxes();  // each ring refers to its own boxes
  return *this;
}

// Points with an even index use box B, the one Build turns by 45 degrees, and odd ones use box A.
// The pointers aim into this object, so they must be set again rather than copied.
void ArcRing::LinkBoxes() {
  for (int k = 0; k < 7; ++k) m_boxes[k] = (k % 2 == 0) ? &m_boxB : &m_boxA;
}

// Orders the points by z, largest first, with equal depths in index order. Draw walks the list
// backwards.
void ArcRing::SortPoints() {
  int count = 0;
  for (int p = 0; p < 7; ++p) {
    const double z = m_points[p].z;
    int at = count;
    while (at > 0 && z > m_sorted[at - 1].depth) {
      m_sorted[at] = m_sorted[at - 1];
      --at;
    }
    m_sorted[at] = {p, z};
    ++count;
  }
}

// Two boxes centred on the origin serve as models for seven places. Resizing resets their
// rotation, so building again starts from a flat ring.
int ArcRing::Build(double s) {
  m_boxA.SetSize(s);
  m_boxB.SetSize(s);
  // A quaternion holds the half angle, so pi / 8 turns box B by 45 degrees about z.
  const ArcQuat turn{0, 0, std::sin(kPi / 8), std::cos(kPi / 8)};
  m_boxB.Rotate(&turn);
  // Places the boxes around an octagon of side s, where neighbours meet at an inner corner. With s
  // = 2, c is 1.414, d is 2.414 and b is 3.414; the diagonal places at (d, d) are as far from the
  // origin as those at b. The eighth place, (b, 0), is left empty.
  const double c = std::sqrt(s * s * 0.5), d = s / 2 + c, b = s + c;
  const ArcVector points[7] = {{d, d, 0}, {0, b, 0}, {-d, d, 0}, {-b, 0, 0}, {-d, -d, 0}, {0, -b, 0}, {d, -d, 0}};
  for (int k = 0; k < 7; ++k) m_points[k] = points[k];
  m_stale = 1;
  SortPoints();
  return -1;
}

int ArcRing::SetColours(COLORREF all, COLORREF face1) {
  for (ArcBox* box : {&m_boxA, &m_boxB}) {
    box->SetAllColours(all);
    box->SetFaceColour(face1, 1);
  }
  m_stale = 1;
  return -1;
}

// Moves only the points; the model boxes stay at the origin. All depths shift equally, so the
// sorted order still holds.
int ArcRing::Translate(const ArcVector* v) {
  if (v)
    for (ArcVector& p : m_points) p = {p.x + v->x, p.y + v->y, p.z + v->z};
  return m_stale ? -1 : 1;
}

// The boxes sit at the origin, so they only change orientation, while the points carry the
// positions around.
int ArcRing::Rotate(const ArcQuat* q) {
  m_boxA.Rotate(q);
  m_boxB.Rotate(q);
  if (q)
    for (ArcVector& p : m_points) ArcQuatRotate(*q, &p);
  SortPoints();
  m_stale = 1;
  return -1;
}

// Shading two boxes covers all seven places, as Draw copies them with their shades.
int ArcRing::Update(const ArcLighting& lighting) {
  m_boxA.Update(lighting);
  m_boxB.Update(lighting);
  m_stale = 0;
  return 1;
}

int ArcRing::Draw(HDC dc, const ArcballViewport* viewport) {
  if (m_stale || !viewport) return -1;
  for (int e = 6; e >= 0; --e) {
    const int p = m_sorted[e].point;
    // Works on a copy so that the shared model stays at the origin. Translate leaves the flags
    // clear, so the copy can be drawn at once.
    ArcBox box = *m_boxes[p];
    box.Translate(&m_points[p]);
    box.Draw(dc, viewport);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// The sphere

namespace {

// DIB rows are padded to a multiple of four bytes: 2 pixels take 6 bytes, stored as 8.
int RowBytes(int side) { return ((side * 3) + 3) & ~3; }

}  // namespace

ArcSphere::ArcSphere()
    : m_stale(1), m_radius(1.0), m_exponent(5), m_centre{0, 0, 0}, m_dib(nullptr), m_bits(nullptr),
      m_colour(RGB(128, 128, 128)) {
  MakePicture(m_exponent);
}

ArcSphere::~ArcSphere() { FreePicture(); }

// Makes a square picture of side 2^(e+1), so e = 5 gives 64 pixels. The old picture is released
// first, so after a failure there is none, and m_exponent keeps its former value. The bits stay
// locked until FreePicture.
bool ArcSphere::MakePicture(int e) {
  FreePicture();
  const int side = 1 << (e + 1);
  m_dib = DibCreate(side, side, 24);
  if (!m_dib) return false;
  m_bits = static_cast<uint8_t*>(DibLockBits(m_dib));
  if (!m_bits) {
    DibFreeHandle(&m_dib);
    return false;
  }
  m_exponent = e;
  // The new bits hold no shading yet, so Draw must wait for Update.
  m_stale = 1;
  return true;
}

void ArcSphere::FreePicture() {
  if (m_dib) {
    if (m_bits) GlobalUnlock(m_dib);
    DibFreeHandle(&m_dib);
  }
  m_bits = nullptr;
}

// Limits e to 1..9, sides of 4 to 1024 pixels, and shades a new picture at once. If the size is
// unchanged, a stale picture isn't redrawn here and -1 is returned.
int ArcSphere::SetSizeExponent(int e, const ArcLighting& lighting) {
  if (e < 1) e = 1;
  if (e > 9) e = 9;
  // The m_dib test lets a repeated call with the same size try again after a failed allocation.
  if (e == m_exponent && m_dib) return m_stale ? -1 : 1;
  if (!MakePicture(e)) return -1;
  return Update(lighting);
}

int ArcSphere::SetColour(COLORREF c) {
  m_colour = c;
  m_stale = 1;
  return -1;
}

int ArcSphere::Translate(const ArcVector* v) {
  if (v) m_centre = {m_centre.x + v->x, m_centre.y + v->y, m_centre.z + v->z};
  return m_stale ? -1 : 1;
}

// A ball of one colour looks the same however it is turned, so only its centre moves and the
// picture stays valid.
int ArcSphere::Rotate(const ArcQuat* q) {
  if (q) ArcQuatRotate(*q, &m_centre);
  return m_stale ? -1 : 1;
}

// Shades every pixel from an integer normal of length about R = 2^m_exponent, which is why the
// exponent is passed as the shift. Black is stored beyond the rim.
int ArcSphere::Update(const ArcLighting& lighting) {
  if (!m_bits) return -1;
  const int R = 1 << m_exponent, side = 2 * R, stride = RowBytes(side);
  const ArcVector position{m_centre.x * R, m_centre.y * R, m_centre.z * R};
  for (int j = -R; j < R; ++j) {
    uint8_t* row = m_bits + size_t(j + R) * size_t(stride);  // bottom-up
    for (int k = -R; k < R; ++k) {
      const int d2 = k * k + j * j;
      COLORREF c = 0;
      if (d2 < R * R) {
        // The z part completes the normal to length R: with R = 32, k = 16 and j = 0 it is the
        // root of 768, cut to 27.
        const int32_t n[3] = {k, j, int32_t(std::sqrt(double(R * R - d2)))};
        c = lighting.ShadeFixed(m_colour, &position, n, m_exponent);
      } else if (d2 <= (R + 2) * (R + 2)) {
        // The two-pixel rim: normals in the picture's plane.
        const int r = int(std::sqrt(double(d2)));
        // Scales the offset to length R; r can't be zero, as d2 is at least R * R here. With R =
        // 32, k = -24 and j = 24, r is 33 and n is (-23, 23, 0); the loop below then moves -23 to
        // -22.
        int32_t n[3] = {k * R / r, j * R / r, 0};
        for (int i = 0; i < 2; ++i)
          if (n[i] < -R / 4) n[i] += 1;
        c = lighting.ShadeFixed(m_colour, &position, n, m_exponent);
      }
      uint8_t* p = row + size_t(k + R) * 3;
      // 24-bit DIB pixels are stored as blue, green, red.
      p[0] = GetBValue(c);
      p[1] = GetGValue(c);
      p[2] = GetRValue(c);
    }
  }
  m_stale = 0;
  return 1;
}

// Takes offsets from the picture's centre, with j growing upwards as in Update. Positions outside
// the picture and a missing picture give 0, the same value as black.
COLORREF ArcSphere::PixelAt(int k, int j) const {
  const int R = 1 << m_exponent;
  if (!m_bits || k < -R || k >= R || j < -R || j >= R) return 0;
  const uint8_t* p = m_bits + size_t(j + R) * size_t(RowBytes(2 * R)) + size_t(k + R) * 3;
  return RGB(p[2], p[1], p[0]);
}

// Stretches the stored picture over the ball's window rectangle, so moving the ball or changing
// the viewport needs no new shading.
int ArcSphere::Draw(HDC dc, const ArcballViewport* viewport) {
  if (m_stale || !viewport || !m_dib) return -1;
  // Adding the radius to y gives the top edge when m_scaleY is negative, that is, with y upwards
  // in the ball's space. The absolute values below keep the width and height positive.
  const POINT at = viewport->ToWindow({m_centre.x - m_radius, m_centre.y + m_radius, 0});
  const int w = std::abs(2 * Trunc(viewport->m_scaleX * m_radius));
  const int h = std::abs(2 * Trunc(viewport->m_scaleY * m_radius));
  const int side = 2 << m_exponent;
  const int saved = SaveDC(dc);
  // The elliptical clip keeps the square picture's black corners off the window.
  HRGN clip = CreateEllipticRgn(at.x, at.y, at.x + w, at.y + h);
  SelectClipRgn(dc, clip);
  DibStretchToDevice(dc, at.x, at.y, w, h, 0, 0, side, side, m_dib, SRCCOPY);
  // Brings back the caller's clipping. SelectClipRgn works with a copy of the region, so the
  // handle is still ours to delete.
  RestoreDC(dc, saved);
  DeleteObject(clip);
  return 1;
}
