// The wireframe camera's module state and the matrices built from it.
#include "render/camera.h"

#include <cmath>

namespace {

// Holds one camera for the module in gCam: three axes, an origin, a window on the plane through
// the origin and an eye behind it. Setters change that state in place, and the matrix builders
// compute from it at each call, so a matrix fetched earlier does not follow later changes. Points
// are row vectors: EngGetViewMatrix applies the camera matrix first and then, unless the
// projection is parallel, the perspective one.
struct WireCamera {
  int16_t kind;
  Vec3 u, v, n;
  Vec3 origin;
  CameraWindow window;
  float eyeH, eyeV;
  float eyeDepth;
};

constexpr WireCamera kStart = {kProjectionPerspective,
                               {1, 0, 0},
                               {0, 1, 0},
                               {0, 0, -1},
                               {0, 0, 5},
                               {-0.5f, 0.5f, 0.5f, -0.5f},
                               0,
                               0,
                               -1};

WireCamera gCam = kStart;

// The depth at which a parallel camera's eye is placed behind the plane.
constexpr float kParallelEyeDepth = -1000.0f;

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
  Vec3 out;
  Vec3Cross(&out, a.x, a.y, a.z, b.x, b.y, b.z);
  return out;
}

Vec3 Mix(float ca, const Vec3& a, float cb, const Vec3& b) {
  return {ca * a.x + cb * b.x, ca * a.y + cb * b.y, ca * a.z + cb * b.z};
}

Vec3 Turn(const Vec3& axis, const Mat4& r) {
  Point4 p;
  Vec3TransformVector(&axis, &r, &p);
  return {p.x, p.y, p.z};
}

}  // namespace

void EngResetWireCamera() { gCam = kStart; }

void EngSetProjectionKind(int16_t kind) { gCam.kind = kind; }
int16_t EngProjectionKind() { return gCam.kind; }

void EngSetViewOrigin(float x, float y, float z) { gCam.origin = {x, y, z}; }
void EngGetViewOrigin(Vec3* out) {
  if (out) *out = gCam.origin;
}

// Angles are absolute: the axes of kStart are turned, not the present ones, which discards earlier
// rolls, yaws and pitches.
void EngSetViewAngles(float ax, float ay, float az) {
  Mat4 r;
  Mat4Rotation(&r, ax, ay, az);
  gCam.u = Turn(kStart.u, r);
  gCam.v = Turn(kStart.v, r);
  gCam.n = Turn(kStart.n, r);
}

// A roll by 90 degrees from the start gives u = (0, -1, 0) and v = (1, 0, 0). The cross product
// keeps v perpendicular to both other axes; its operand order matters, since u x v is -n here.
void EngRollView(float a) {
  Vec3 u = Mix(std::cos(-a), gCam.u, std::sin(-a), gCam.v);
  gCam.u = u;
  gCam.v = Cross(u, gCam.n);
}

void EngYawView(float a) {
  Vec3 u = Mix(std::cos(-a), gCam.u, std::sin(-a), gCam.n);
  gCam.u = u;
  gCam.n = Cross(gCam.v, u);
}

void EngPitchView(float a) {
  Vec3 n = Mix(std::cos(-a), gCam.n, std::sin(-a), gCam.v);
  gCam.n = n;
  gCam.v = Cross(gCam.u, n);
}

void EngDollyView(float d) { gCam.origin = Mix(1, gCam.origin, d, gCam.n); }

void EngNormalizeCameraAxes() {
  Vec3Normalize(&gCam.u);
  Vec3Normalize(&gCam.v);
  Vec3Normalize(&gCam.n);
}

void EngSetViewDistance(float d) {
  gCam.eyeDepth = -d;
  gCam.eyeH = gCam.eyeV = 0;
}
float EngGetViewDistance() { return -gCam.eyeDepth; }

void EngSetSquareWindow(float a) { gCam.window = {-a, a, a, -a}; }

void EngSetViewWindow(float w, float h) { gCam.window = {-w / 2, h / 2, w / 2, -h / 2}; }

// With distance 1 and lens 50 the half-width is 25 * 1 / 50 = 0.5, the start window. The distance
// has to be set first; changing it later leaves the window as it was.
void EngSetLensWindow(float lens) { EngSetSquareWindow(25.0f * EngGetViewDistance() / lens); }

// r is height over width; the longer side is kept and the window centred again. A 2 x 1 window
// with r = 2 becomes 1 x 2.
void EngFitWindow(float r) {
  float w = gCam.window.right - gCam.window.left;
  float h = gCam.window.top - gCam.window.bottom;
  float s = w > h ? w : h;
  if (r < 1)
    EngSetViewWindow(s, s * r);
  else
    EngSetViewWindow(s / r, s);
}

void EngGetViewWindow(CameraWindow* out) {
  if (out) *out = gCam.window;
}

void EngSetViewWindowRect(const CameraWindow* window) {
  if (window) gCam.window = *window;
}

void EngGetViewAxes(Vec3* u, Vec3* v, Vec3* n) {
  if (u) *u = gCam.u;
  if (v) *v = gCam.v;
  if (n) *n = gCam.n;
}

void EngGetViewNormal(Vec3* out) {
  if (out) *out = gCam.n;
}

void EngGetEyePosition(Vec3* out) {
  if (!out) return;
  Vec3 eye = {gCam.eyeH, gCam.eyeV,
              gCam.kind == kProjectionParallel ? kParallelEyeDepth : gCam.eyeDepth};
  Mat4 m;
  EngCameraAxesMatrix(&m);
  Point4 p;
  Vec3TransformPoint(&eye, &m, &p);
  *out = {p.x, p.y, p.z};
}

// This inverts EngCameraAxesMatrix as long as the axes are perpendicular unit vectors; the dot
// products in the last row send the view origin to (0, 0, 0).
void EngCameraMatrix(Mat4* out) {
  if (!out) return;
  float* m = out->m;
  const Vec3* axes[3] = {&gCam.u, &gCam.v, &gCam.n};
  for (int c = 0; c < 3; ++c) {
    m[c] = axes[c]->x;
    m[4 + c] = axes[c]->y;
    m[8 + c] = axes[c]->z;
    m[12 + c] = -Dot(gCam.origin, *axes[c]);
  }
  m[3] = m[7] = m[11] = 0;
  m[15] = 1;
}

void EngCameraAxesMatrix(Mat4* out) {
  if (!out) return;
  float* m = out->m;
  const Vec3* rows[4] = {&gCam.u, &gCam.v, &gCam.n, &gCam.origin};
  for (int r = 0; r < 4; ++r) {
    m[4 * r] = rows[r]->x;
    m[4 * r + 1] = rows[r]->y;
    m[4 * r + 2] = rows[r]->z;
    m[4 * r + 3] = r == 3 ? 1.0f : 0.0f;
  }
}

void EngPerspectiveMatrix(Mat4* out) {
  if (!out) return;
  Mat4Identity(out);
  // This makes w = 1 + z / distance: 1 on the view plane, 0 at the eye, 6 at depth 5 with distance
  // 1.
  out->m[11] = 1.0f / EngGetViewDistance();
}

void EngInversePerspective(Mat4* out) {
  if (!out) return;
  Mat4Identity(out);
  out->m[11] = -1.0f / EngGetViewDistance();
}

void EngObliqueMatrix(Mat4* out) {
  if (!out) return;
  Mat4Identity(out);
  float d = EngGetViewDistance();
  out->m[8] = gCam.eyeH / d;
  out->m[9] = gCam.eyeV / d;
}

void EngGetViewMatrix(Mat4* out) {
  if (!out) return;
  EngCameraMatrix(out);
  if (gCam.kind != kProjectionParallel) {
    Mat4 p;
    EngPerspectiveMatrix(&p);
    Mat4Multiply(out, &p, out);
  }
}

void EngGetInverseViewMatrix(Mat4* out) {
  if (!out) return;
  EngCameraAxesMatrix(out);
  if (gCam.kind != kProjectionParallel) {
    Mat4 ip;
    EngInversePerspective(&ip);
    // The perspective has to be undone first, so the operands stand the other way round from
    // EngGetViewMatrix.
    Mat4Multiply(&ip, out, out);
  }
}

void EngProjectVertex(const Vec3* p, const Mat4* mat, Point4* out) {
  if (!p || !mat || !out) return;
  const float* m = mat->m;
  out->x = p->x * m[0] + p->y * m[4] + p->z * m[8] + m[12];
  out->y = p->x * m[1] + p->y * m[5] + p->z * m[9] + m[13];
  // Depth is dropped, and x and y are left undivided; the caller divides by w.
  out->z = 0;
  out->w = p->x * m[3] + p->y * m[7] + p->z * m[11] + m[15];
}
