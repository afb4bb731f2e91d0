// 2D affine transforms.
#include "suite/runtime/xform.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "suite/runtime/drawround.h"

// Two rows of three: x' = m0\*x + m1\*y + m2 and y' = m3\*x + m4\*y + m5.
static const XfMatrix kIdentity = {{1.0, 0.0, 0.0, 0.0, 1.0, 0.0}};

// Angles are whole millionths of a degree, so 90000000 is a quarter turn.
double XfAngleToRadians(LONG angle) { return static_cast<double>(angle) * 0.000001 * XF_RAD_PER_DEG; }

XfMatrix* XfSetIdentity(XfMatrix* x) {
  *x = kIdentity;
  return x;
}

// The bytes are compared, translation included, so an entry of -0.0 already makes the matrix count
// as different.
BOOL XfIsIdentity(const XfMatrix* x) { return std::memcmp(x->m, kIdentity.m, sizeof kIdentity.m) == 0; }

void XfGetLinear(const XfMatrix* x, double* m0, double* m3, double* m1, double* m4) {
  if (m0) *m0 = x->m[0];
  if (m3) *m3 = x->m[3];
  if (m1) *m1 = x->m[1];
  if (m4) *m4 = x->m[4];
}

XfMatrix* XfSetLinear(XfMatrix* x, double m0, double m3, double m1, double m4) {
  x->m[0] = m0;
  x->m[3] = m3;
  x->m[1] = m1;
  x->m[4] = m4;
  return x;
}

// Drops the fraction (-2.7 gives -2). NaN becomes 0 and large values stop at the limits, because
// casting them straight to an integer is undefined.
static LONG Trunc32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT_MAX;
  if (v <= -2147483648.0) return INT_MIN;
  return static_cast<LONG>(v);
}

void XfGetTranslation(const XfMatrix* x, LONG* tx, LONG* ty) {
  if (tx) *tx = Trunc32(x->m[2]);
  if (ty) *ty = Trunc32(x->m[5]);
}

XfMatrix* XfSetTranslation(XfMatrix* x, LONG tx, LONG ty) {
  x->m[2] = tx;
  x->m[5] = ty;
  return x;
}

XfMatrix* XfTranslate(XfMatrix* x, LONG dx, LONG dy) { return XfTranslateD(x, dx, dy); }

// Adding to the last column moves the result of the existing transform, not its input.
XfMatrix* XfTranslateD(XfMatrix* x, double dx, double dy) {
  x->m[2] += dx;
  x->m[5] += dy;
  return x;
}

// Returning early on whole turns keeps the entries exact; the sine of a computed full turn is not
// quite 0.
static bool WholeTurns(LONG angle) { return angle % XF_FULL_TURN == 0; }

XfMatrix* XfRotate(XfMatrix* x, LONG angle) {
  if (WholeTurns(angle)) return x;
  double r = XfAngleToRadians(angle);
  double c = std::cos(r), s = std::sin(r);
  // Multiplies the rotation in from the left, translation column included, so it acts after the
  // existing transform. Both old values are read first because each new one needs both.
  for (int col = 0; col < 3; ++col) {
    double top = x->m[col], bottom = x->m[col + 3];
    x->m[col] = c * top - s * bottom;
    x->m[col + 3] = s * top + c * bottom;
  }
  return x;
}

// Shifts the centre to the origin, turns, and shifts back. A quarter turn about (10, 0) takes (20,
// 0) through (10, 0) and (0, 10) to (10, 10).
XfMatrix* XfRotateAbout(XfMatrix* x, LONG angle, LONG cx, LONG cy) {
  if (WholeTurns(angle)) return x;
  XfTranslateD(x, -static_cast<double>(cx), -static_cast<double>(cy));
  XfRotate(x, angle);
  return XfTranslateD(x, cx, cy);
}

XfMatrix* XfScaleAbout(XfMatrix* x, double sx, double sy, LONG cx, LONG cy) {
  XfTranslateD(x, -static_cast<double>(cx), -static_cast<double>(cy));
  if (sx != 1.0) {
    x->m[0] *= sx;
    x->m[1] *= sx;
    x->m[2] *= sx;
  }
  if (sy != 1.0) {
    x->m[3] *= sy;
    x->m[4] *= sy;
    x->m[5] *= sy;
  }
  return XfTranslateD(x, cx, cy);
}

XfMatrix* XfSkewAbout(XfMatrix* x, LONG a, LONG b, LONG cx, LONG cy) {
  XfTranslateD(x, -static_cast<double>(cx), -static_cast<double>(cy));
  double ta = std::tan(XfAngleToRadians(a)), tb = std::tan(XfAngleToRadians(b));
  // Two shears in one step: x loses ta times y, then y gains tb times the new x, which is where
  // the 1 - ta\*tb comes from. The determinant is unchanged.
  for (int col = 0; col < 3; ++col) {
    double top = x->m[col], bottom = x->m[col + 3];
    x->m[col] = top - ta * bottom;
    x->m[col + 3] = (1.0 - ta * tb) * bottom + tb * top;
  }
  return XfTranslateD(x, cx, cy);
}

// The result applies p first and q second: p moving by 5 and q doubling gives a translation of 10.
// Building it in r lets q be the same matrix as p.
XfMatrix* XfConcat(XfMatrix* p, const XfMatrix* q) {
  const double* P = p->m;
  const double* Q = q->m;
  XfMatrix r;
  r.m[0] = Q[0] * P[0] + Q[1] * P[3];
  r.m[1] = Q[0] * P[1] + Q[1] * P[4];
  r.m[2] = Q[0] * P[2] + Q[1] * P[5] + Q[2];
  r.m[3] = Q[3] * P[0] + Q[4] * P[3];
  r.m[4] = Q[3] * P[1] + Q[4] * P[4];
  r.m[5] = Q[3] * P[2] + Q[4] * P[5] + Q[5];
  *p = r;
  return p;
}

BOOL XfInvert(XfMatrix* x) {
  double* m = x->m;
  double det = m[4] * m[0] - m[1] * m[3];
  // A determinant this small counts as singular, which includes a uniform scale of 0.00005. The
  // matrix is then zeroed, so a caller ignoring the 0 result maps every point to the origin.
  if (det > -0.00000001 && det < 0.00000001) {
    for (int i = 0; i < 6; ++i) m[i] = 0.0;
    return 0;
  }
  XfMatrix r;
  r.m[0] = m[4] / det;
  r.m[1] = -m[1] / det;
  r.m[3] = -m[3] / det;
  r.m[4] = m[0] / det;
  // The new translation is the old one sent through the inverted linear part and negated: scale 2
  // with m2 = 10 gives -20 / 4 = -5.
  r.m[2] = (m[1] * m[5] - m[4] * m[2]) / det;
  r.m[5] = -(m[0] * m[5] - m[3] * m[2]) / det;
  *x = r;
  return 1;
}

void XfTransformPoints(POINT* pts, const XfMatrix* x, int count) {
  if (!pts) return;
  const double* m = x->m;
  for (int i = 0; i < count; ++i) {
    double px = pts[i].x, py = pts[i].y;
    pts[i].x = DrawRoundHalfAway32(m[0] * px + m[1] * py + m[2]);
    pts[i].y = DrawRoundHalfAway32(m[3] * px + m[4] * py + m[5]);
  }
}

void XfTransformPointsClamped(POINT* pts, const XfMatrix* x, int count) { XfTransformPoints(pts, x, count); }

void XfTransformPointsFloor(POINT* pts, const XfMatrix* x, int count) {
  if (!pts) return;
  const double* m = x->m;
  for (int i = 0; i < count; ++i) {
    double px = pts[i].x, py = pts[i].y;
    pts[i].x = DrawFloor(m[0] * px + m[1] * py + m[2]);
    pts[i].y = DrawFloor(m[3] * px + m[4] * py + m[5]);
  }
}

int XfInverseTransformPoints(POINT* pts, const XfMatrix* x, int count) {
  if (!pts || !x) return 0;
  const double* m = x->m;
  // A singular matrix has no inverse: the points stay as they are.
  if (std::fabs(m[0] * m[4] - m[1] * m[3]) < 1e-8) return 0;
  double a = m[0], b = m[1], c = m[3], d = m[4];
  // With m0 near zero the sum of both rows stands in for the first, so the
  // solve rarely divides by a value close to zero.
  bool sums = std::fabs(m[0]) < 0.001;
  if (sums) {
    a = m[0] + m[3];
    b = m[1] + m[4];
  }
  // Adding the second row to the first leaves the determinant as it was, so the singular test
  // above still holds for these coefficients.
  double det = d * a - b * c;
  // When the first row's pivot is smaller than the second's (0 when
  // m0 + m3 cancels), X comes from the second row instead.
  bool second = std::fabs(a) < std::fabs(c);
  for (int i = 0; i < count; ++i) {
    double dx = pts[i].x - m[2], dy = pts[i].y - m[5];
    // The right-hand side needs the same row addition as the coefficients. For a quarter turn, (0,
    // 1) gives dx = 1, dy = 1, then Y = 0 and X = 1.
    if (sums) dx += dy;
    double Y = (dy * a - dx * c) / det;
    double X = second ? (dy - Y * d) / c : (dx - Y * b) / a;
    pts[i].x = DrawRoundHalfAway32(X);
    pts[i].y = DrawRoundHalfAway32(Y);
  }
  return 1;
}

int XfInverseTransformPointsClamped(POINT* pts, const XfMatrix* x, int count) {
  return XfInverseTransformPoints(pts, x, count);
}

void XfGetTranslationRounded(POINT* out, const XfMatrix* x) {
  out->x = DrawRoundHalfAway32(x->m[2]);
  out->y = DrawRoundHalfAway32(x->m[5]);
}

void XfGetTranslationRoundedClamped(POINT* out, const XfMatrix* x) { XfGetTranslationRounded(out, x); }

void XfBoundPoints(const POINT* pts, int count, RECT* out) {
  if (!out) return;
  *out = RECT{0, 0, 0, 0};
  if (!pts || count <= 0) return;
  *out = RECT{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (int i = 1; i < count; ++i) {
    if (pts[i].x < out->left) out->left = pts[i].x;
    if (pts[i].x > out->right) out->right = pts[i].x;
    // Here y grows upwards: top takes the largest y and bottom the smallest, so (0, 0) and (10,
    // 20) give top 20 and bottom 0.
    if (pts[i].y > out->top) out->top = pts[i].y;
    if (pts[i].y < out->bottom) out->bottom = pts[i].y;
  }
}

// The images of (0, 0), (1000, 0) and (0, 1000).
static void UnitImages(const XfMatrix* x, POINT img[3]) {
  // The points are rounded to integers, so vectors 1000 long keep about three decimals of the
  // matrix entries.
  img[0] = POINT{0, 0};
  img[1] = POINT{1000, 0};
  img[2] = POINT{0, 1000};
  XfTransformPoints(img, x, 3);
}

LONG XfGetRotation(const XfMatrix* x) {
  POINT img[3];
  UnitImages(x, img);
  // Subtracting the origin's image removes the translation. Only the x axis is measured, so a
  // mirrored y axis does not show in the angle.
  long long vx = static_cast<long long>(img[1].x) - img[0].x, vy = static_cast<long long>(img[1].y) - img[0].y;
  // The vector's difference may not fit 32 bits; the angle only needs its
  // direction, so a halved vector stands in for it then.
  while (vx > INT_MAX || vx < INT_MIN || vy > INT_MAX || vy < INT_MIN) {
    vx /= 2;
    vy /= 2;
  }
  return XfAngleBetween(0, 0, 1000, 0, static_cast<LONG>(vx), static_cast<LONG>(vy));
}

void XfGetScale(const XfMatrix* x, float* sx, float* sy) {
  POINT img[3];
  UnitImages(x, img);
  double ax = static_cast<double>(img[1].x) - img[0].x, ay = static_cast<double>(img[1].y) - img[0].y;
  double bx = static_cast<double>(img[2].x) - img[0].x, by = static_cast<double>(img[2].y) - img[0].y;
  // The factor 0.001 undoes the length of 1000. These are lengths, so a mirroring scale of -2 is
  // reported as 2.
  if (sx) *sx = static_cast<float>(std::sqrt(ax * ax + ay * ay) * 0.001);
  if (sy) *sy = static_cast<float>(std::sqrt(bx * bx + by * by) * 0.001);
}

// Translation is ignored, so this is not the negation of XfIsIdentity: for a pure move both answer
// 0.
BOOL XfIsNotIdentity(const XfMatrix* x) {
  const double* m = x->m;
  return m[0] != 1.0 || m[3] != 0.0 || m[1] != 0.0 || m[4] != 1.0;
}

BOOL XfIsIdentityApprox(const XfMatrix* x) {
  const double* m = x->m;
  return std::fabs(1.0 - m[0]) < 0.001 && std::fabs(1.0 - m[4]) < 0.001 && std::fabs(m[1]) < 0.001 &&
         std::fabs(m[3]) < 0.001;
}

BOOL XfIsAxisAligned(const XfMatrix* x) {
  const double* m = x->m;
  return m[3] >= -0.001 && m[3] <= 0.001 && m[1] >= -0.001 && m[1] <= 0.001;
}

BOOL XfHasSkew(const XfMatrix* x) { return x->m[3] != 0.0 || x->m[1] != 0.0; }

// Compares only the signs of the diagonal; two negative entries, as in a half turn, cancel out.
BOOL XfIsMirrored(const XfMatrix* x) { return (x->m[0] < 0.0) != (x->m[4] < 0.0); }

BOOL XfIsPositiveAxisScale(const XfMatrix* x) {
  const double* m = x->m;
  return std::fabs(m[3]) < 0.001 && std::fabs(m[1]) < 0.001 && m[0] > 0.0 && m[4] > 0.0;
}

BOOL XfIsUniformAxisScale(const XfMatrix* x) {
  const double* m = x->m;
  return std::fabs(m[3]) <= 0.001 && std::fabs(m[1]) <= 0.001 && std::fabs(m[0] - m[4]) <= 0.001;
}

BOOL XfGetSimilarity(const XfMatrix* x, LONG* angle, float* scale) {
  const double* m = x->m;
  // Only an exact rotation with uniform scale passes; otherwise the outputs stay untouched.
  if (m[4] != m[0] || m[3] != -m[1]) return 0;
  LONG a = 0;
  float s;
  if (m[3] == 0.0) {
    // Without a rotation part the scale keeps its sign, so a half turn stored as -1, -1 with zeros
    // gives angle 0 and scale -1.
    s = static_cast<float>(m[0]);
  } else {
    s = static_cast<float>(std::sqrt(m[0] * m[0] + m[3] * m[3]));
    a = DrawRoundHalfAway32(std::atan2(m[3], m[0]) * XF_MICRODEG_PER_RAD);
  }
  if (angle) *angle = a;
  if (scale) *scale = s;
  return 1;
}

// The largest stretch in any direction, from the larger eigenvalue of the transposed matrix times
// itself. Scales 3 and 2 give e = 2.5, f = 0, g = 6.5, then the root of 9, which is 3.
double XfGetMaxScale(const XfMatrix* x) {
  const double* m = x->m;
  double e = (m[0] * m[0] + m[3] * m[3] - m[4] * m[4] - m[1] * m[1]) / 2.0;
  double f = m[0] * m[1] + m[3] * m[4];
  double g = (m[0] * m[0] + m[3] * m[3] + m[1] * m[1] + m[4] * m[4]) / 2.0;
  return std::sqrt(std::sqrt(e * e + f * f) + g);
}

LONG XfAngleBetween(LONG ox, LONG oy, LONG ax, LONG ay, LONG bx, LONG by) {
  double ux = static_cast<double>(ax) - ox, uy = static_cast<double>(ay) - oy;
  double vx = static_cast<double>(bx) - ox, vy = static_cast<double>(by) - oy;
  double len = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
  // A vector of length 0 has no direction; this also avoids dividing by 0.
  if (len < 0.1) return 0;
  // Rounding can push the cosine of nearly parallel vectors past 1.
  double cosine = (ux * vx + uy * vy) / len;
  if (cosine > 1.0) cosine = 1.0;
  if (cosine < -1.0) cosine = -1.0;
  double degrees = std::acos(cosine) * XF_DEG_PER_RAD;
  // The arc cosine only covers 0 to 180 degrees, so the cross product supplies the sign: from (1,
  // 0) to (0, -1) it is -1, giving -90000000.
  if (ux * vy - uy * vx < 0.0) degrees = -degrees;
  return DrawRoundHalfAway32(degrees * 1000000.0);
}

void XfAbsFlushed(double v, double* out) {
  if (!out) return;
  *out = (v > -0.00000001 && v < 0.00000001) ? 0.0 : std::fabs(v);
}
