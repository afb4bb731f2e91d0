// The trackball's small 3D kit: points and rotations (unit quaternions),
// the mapping between window pixels and ball coordinates, flat-shaded boxes,
// the ring of seven boxes the trackball shows, lights and lighting models,
// and polygon and arc output with plain GDI calls.
//
// Ball coordinates: x to the right, y upwards, z towards the viewer; the
// ball has radius 1.  Depth ordering is a painter's algorithm on z (no depth
// buffer): the greatest z is nearest and drawn last.
#pragma once

#include <cstdint>

#include "platform/base/windef.h"
#include "platform/gdi/gdidef.h"

// The double the drag code treats as "no length".
#define ARC_EPSILON 2.220446049250313e-16

struct ArcVector {
  double x, y, z;
};

// A rotation: the vector part (x, y, z) and the scalar w.  Identity: w = 1.
struct ArcQuat {
  double x, y, z, w;
};

inline constexpr ArcQuat kArcIdentity{0, 0, 0, 1};

// The Hamilton product p q: turning by it turns first by q, then by p.
ArcQuat ArcQuatMultiply(const ArcQuat& p, const ArcQuat& q);
// Replaces v by q v q* (q a unit quaternion).
void ArcQuatRotate(const ArcQuat& q, ArcVector* v);
// The rotation carrying unit point a to unit point b, twice the arc: vector
// part a x b, w = a . b.
ArcQuat ArcQuatFromBallPoints(const ArcVector& a, const ArcVector& b);
// x, y, z below 2.22e-13 in magnitude become 0, then w below 2.22e-16.
void ArcQuatClean(ArcQuat* q);
// x, y, z below 2.22e-13 * scale in magnitude become 0.
void ArcQuatCleanScaled(ArcQuat* q, double scale);
// The rotation as twelve 16.16 fixed-point numbers, row by row (three rows
// of four, the last of each row 0), and back.
void ArcQuatToFixedMatrix(const ArcQuat& q, int32_t m[12]);
void ArcQuatFromFixedMatrix(const int32_t m[12], ArcQuat* q);

double ArcDot(const ArcVector& a, const ArcVector& b);
ArcVector ArcCross(const ArcVector& a, const ArcVector& b);
double ArcLength(const ArcVector& v);
// acos with its argument clamped into [-1, 1] first: a dot product of two
// unit vectors that rounding put just past 1 gives 0, not NaN.
double ArcAcos(double x);

// The nearest multiple of pi / n, halves away from zero; exactly 0 stays.
double ArcRoundAngle(double angle, int n);
// Snaps a direction to azimuths and polar angles that are multiples of 7.5
// degrees (pi / 24); the result is a unit vector.
ArcVector ArcSnapDirection(const ArcVector& v);

double ArcDistance2D(const double a[2], const double b[2]);
// The intersection of the line through a1, a2 with the line through b1, b2
// (slope and intercept of each: neither vertical, not parallel; the caller
// guarantees it).
void ArcIntersectLines2D(const double a1[2], const double a2[2], const double b1[2], const double b2[2],
                         double out[2]);

// Window pixels <-> ball coordinates.  A window point maps to
// ((px - cx) / sx, (py - cy) / sy, 0); a ball point to
// (trunc(sx x) + cx, trunc(sy y) + cy).
class ArcballViewport {
 public:
  double m_scaleX = 1.0;
  double m_scaleY = 1.0;
  int32_t m_centreX = 0;
  int32_t m_centreY = 0;

  void SetScale(double sx, double sy) {
    m_scaleX = sx;
    m_scaleY = sy;
  }
  void SetCentre(int32_t x, int32_t y) {
    m_centreX = x;
    m_centreY = y;
  }
  ArcVector ToBall(POINT p) const;
  POINT ToWindow(const ArcVector& v) const;
  void ToBall(int count, const POINT* in, ArcVector* out) const;
  void ToWindow(int count, const ArcVector* in, POINT* out) const;
};

// The most points a polygon or an arc is drawn with.
#define ARC_MAX_POINTS 65

// One Polygon of the mapped points with the DC's pen and brush; at most 65
// points (more are refused: FALSE).
BOOL ArcDrawPolygon(HDC dc, const ArcballViewport& viewport, const ArcVector* points, int count);
// A two-point Polyline with the DC's pen.
BOOL ArcDrawLine(HDC dc, const ArcballViewport& viewport, const ArcVector& a, const ArcVector& b);
// The points of the arc from p about the unit axis a by the angle: one
// segment per 5.625 degrees (32 / pi a radian, rounded up past a whole),
// at most 64, so at most 65 points; 0 points for an angle of 0 or one that
// is not finite.  `out` holds ARC_MAX_POINTS.
int ArcArcPoints(const ArcVector& p, const ArcVector& a, double angle, ArcVector* out);
// The arc's points through the viewport as one Polyline; nothing for 0.
void ArcDrawArc(HDC dc, const ArcballViewport& viewport, const ArcVector& p, const ArcVector& a, double angle);

// ---------------------------------------------------------------------------
// Lights and lighting models.  Channels are on a 0..256 scale: a COLORREF
// channel c is stored as c * 256 / 255, read back as v * 255 >> 8.

struct ArcAmbientLight {
  int32_t r = 256, g = 256, b = 256;
  void SetColour(COLORREF c);
  void AddTo(int32_t sum[3]) const;
  int Translate(const ArcVector*) { return 1; }
  int Rotate(const ArcQuat*) { return 1; }
};

struct ArcDirLight {
  int32_t r = 256, g = 256, b = 256;
  ArcVector direction{-0.57735, 0.57735, 0.57735};  // towards the light
  int32_t fixed[3] = {int32_t(-0.57735 * 128), int32_t(0.57735 * 128), int32_t(0.57735 * 128)};

  void SetColour(COLORREF c);
  // Kept as given (not normalised); the fixed direction follows.
  void SetDirection(const ArcVector& d);
  int Rotate(const ArcQuat* q);
  // The diffuse term of a normal: channels gain trunc(d * colour) for
  // d = direction . n above 0.
  void AddDiffuse(const ArcVector& n, int32_t sum[3]) const;
  // The same with a fixed-point normal: d = (fixed . n) >> shift, channels
  // gain d * colour / 128.
  void AddDiffuseFixed(const int32_t n[3], int shift, int32_t sum[3]) const;
};

// A lighting model: the colour of white, or of a base colour, lit from a
// normal.  The position is passed by every caller and used by no model.
class ArcLighting {
 public:
  virtual ~ArcLighting() = default;
  virtual COLORREF Colour(const ArcVector* position, const ArcVector* normal) const;
  virtual COLORREF ColourFixed(const ArcVector* position, const int32_t normal[3], int shift) const;
  virtual COLORREF Shade(COLORREF base, const ArcVector* position, const ArcVector* normal) const;
  virtual COLORREF ShadeFixed(COLORREF base, const ArcVector* position, const int32_t normal[3], int shift) const;

 protected:
  // The channel sums of a normal (ambient plus the lights), each outside
  // 0..256 made 256.  Models without sums answer 0 for every call.
  virtual bool Sums(const ArcVector* normal, const int32_t* fixed, int shift, int32_t sum[3]) const;
};

class ArcLightingAmbient : public ArcLighting {
 public:
  ArcAmbientLight ambient;

 protected:
  bool Sums(const ArcVector* normal, const int32_t* fixed, int shift, int32_t sum[3]) const override;
};

class ArcLightingOneLight : public ArcLighting {
 public:
  ArcAmbientLight ambient;
  ArcDirLight light;

 protected:
  bool Sums(const ArcVector* normal, const int32_t* fixed, int shift, int32_t sum[3]) const override;
};

class ArcLightingThreeLights : public ArcLighting {
 public:
  ArcAmbientLight ambient;
  ArcDirLight lights[3];

 protected:
  bool Sums(const ArcVector* normal, const int32_t* fixed, int shift, int32_t sum[3]) const override;
};

// ---------------------------------------------------------------------------
// Shapes.  Every operation answers -1 when the shape must be updated before
// it can be drawn (from Draw: nothing was drawn), 1 otherwise.

class ArcShape {
 public:
  virtual ~ArcShape() = default;
  virtual int Translate(const ArcVector* v);
  virtual int Rotate(const ArcQuat* q);
  virtual int Draw(HDC dc, const ArcballViewport* viewport) = 0;
  virtual int Update(const ArcLighting& lighting) = 0;
};

// A flat-shaded cube.  Faces: 0 +z, 1 -z, 2 +y, 3 -y, 4 +x, 5 -x before any
// rotation.  Only the three faces turned most towards the viewer are drawn.
class ArcBox : public ArcShape {
 public:
  enum : int32_t { kOrderStale = 1, kShadeStale = 2 };
  struct Sorted {
    int32_t face;
    double depth;
  };

  ArcBox();
  explicit ArcBox(double size);
  ArcBox(const ArcBox&) = default;
  ArcBox& operator=(const ArcBox&) = default;

  int SetSize(double size);
  int SetAllColours(COLORREF colour);
  int SetFaceColour(COLORREF colour, int face);
  int Translate(const ArcVector* v) override;
  int Rotate(const ArcQuat* q) override;
  int Draw(HDC dc, const ArcballViewport* viewport) override;
  int Update(const ArcLighting& lighting) override;
  // Corner k: centre + half size (n_z + n_y + n_x), the faces chosen by the
  // bits 0, 1, 2 of k.
  ArcVector Corner(int k) const;

  int32_t m_flags;
  ArcVector m_normals[6];
  ArcVector m_centre;
  double m_half;
  Sorted m_sorted[6];
  COLORREF m_shaded[6];
  COLORREF m_base[6];
};

// The trackball's picture: seven boxes on seven of the eight corners of an
// octagon, alternately square and turned 45 degrees; the gap at +x shows
// which way the ring is turned.
class ArcRing : public ArcShape {
 public:
  struct Sorted {
    int32_t point;
    double depth;
  };

  ArcRing();
  explicit ArcRing(double size);
  ArcRing(const ArcRing& other);
  ArcRing& operator=(const ArcRing& other);

  int Build(double size);
  int SetColours(COLORREF all, COLORREF face1);
  int Translate(const ArcVector* v) override;
  int Rotate(const ArcQuat* q) override;
  int Draw(HDC dc, const ArcballViewport* viewport) override;
  int Update(const ArcLighting& lighting) override;

  int32_t m_stale;
  ArcVector m_points[7];
  ArcBox* m_boxes[7];  // point k: box B when k is even, box A when odd
  Sorted m_sorted[7];
  ArcBox m_boxA;  // axis-aligned
  ArcBox m_boxB;  // turned 45 degrees about z

 private:
  void LinkBoxes();
  void SortPoints();
};

// A shaded sphere drawn from a 24-bit DIB of side 2^(e+1) rendered once per
// Update (the trackball does not use it).  The size exponent is kept within
// 1..9 (a DIB of at most 1024 pixels a side).
class ArcSphere : public ArcShape {
 public:
  ArcSphere();
  ~ArcSphere() override;
  ArcSphere(const ArcSphere&) = delete;
  ArcSphere& operator=(const ArcSphere&) = delete;

  // A new exponent replaces the picture and updates it with the lighting.
  int SetSizeExponent(int e, const ArcLighting& lighting);
  // The radius keeps the stale flag; the colour sets it.
  void SetRadius(double r) { m_radius = r; }
  int SetColour(COLORREF c);
  int Translate(const ArcVector* v) override;
  int Rotate(const ArcQuat* q) override;
  int Draw(HDC dc, const ArcballViewport* viewport) override;
  int Update(const ArcLighting& lighting) override;
  // The picture's pixel at column k, row j (-R..R-1, y up); 0 outside.
  COLORREF PixelAt(int k, int j) const;

  int32_t m_stale;
  double m_radius;
  int32_t m_exponent;
  ArcVector m_centre;
  HGLOBAL m_dib;
  uint8_t* m_bits;  // the DIB's rows, kept locked
  COLORREF m_colour;

 private:
  bool MakePicture(int e);
  void FreePicture();
};
