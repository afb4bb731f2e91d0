// Two-dimensional affine transforms of the drawing libraries.  A point
// (x, y) maps to (m0 x + m1 y + m2, m3 x + m4 y + m5); (m2, m5) is the
// translation.  Coordinates are 32-bit design units, y up; angles are in
// millionths of a degree, positive counter-clockwise (rotating (1000, 0)
// by 90000000 gives (0, 1000)).  Operations that change a matrix return it.
#pragma once

#include "platform/base/windef.h"

struct XfMatrix {
  double m[6];
};

// Angle units: millionths of a degree to radians and radians back.
#define XF_RAD_PER_DEG 0.017453292519943
#define XF_DEG_PER_RAD 57.29577951308329
#define XF_MICRODEG_PER_RAD 57295779.51308329
#define XF_FULL_TURN 360000000

double XfAngleToRadians(LONG angle);

// Building and reading
XfMatrix* XfSetIdentity(XfMatrix* matrix);
// 1 when the matrix is bit for bit the identity (-0.0 differs).
BOOL XfIsIdentity(const XfMatrix* matrix);
// m0, m3, m1, m4 to the outputs given.
void XfGetLinear(const XfMatrix* matrix, double* m0, double* m3, double* m1, double* m4);
XfMatrix* XfSetLinear(XfMatrix* matrix, double m0, double m3, double m1, double m4);
// m2 and m5 truncated toward zero (held in the 32-bit range).
void XfGetTranslation(const XfMatrix* matrix, LONG* x, LONG* y);
XfMatrix* XfSetTranslation(XfMatrix* matrix, LONG x, LONG y);
XfMatrix* XfTranslate(XfMatrix* matrix, LONG dx, LONG dy);
XfMatrix* XfTranslateD(XfMatrix* matrix, double dx, double dy);
// Each of these is applied after the transform.  A whole number of turns
// leaves the matrix untouched.
XfMatrix* XfRotate(XfMatrix* matrix, LONG angle);
XfMatrix* XfRotateAbout(XfMatrix* matrix, LONG angle, LONG cx, LONG cy);
// A factor of exactly 1 leaves its row untouched.
XfMatrix* XfScaleAbout(XfMatrix* matrix, double sx, double sy, LONG cx, LONG cy);
// A horizontal shear by -tan(a) followed by a vertical shear by tan(b).
XfMatrix* XfSkewAbout(XfMatrix* matrix, LONG a, LONG b, LONG cx, LONG cy);
// first becomes second x first: first is applied first, then second.
XfMatrix* XfConcat(XfMatrix* first, const XfMatrix* second);
// In place; 0 and the all-zero matrix when |det| < 1e-8.
BOOL XfInvert(XfMatrix* matrix);

// Applying.  Results are rounded half away from zero and always held in the
// 32-bit range (a value that does not fit saturates rather than wrapping).
void XfTransformPoints(POINT* points, const XfMatrix* matrix, int count);
void XfTransformPointsClamped(POINT* points, const XfMatrix* matrix, int count);
// Rounded down instead.
void XfTransformPointsFloor(POINT* points, const XfMatrix* matrix, int count);
// Solves the matrix for each point without inverting it.  1; a singular
// matrix (|determinant| below 1e-8) leaves the points unchanged and gives 0.
int XfInverseTransformPoints(POINT* points, const XfMatrix* matrix, int count);
int XfInverseTransformPointsClamped(POINT* points, const XfMatrix* matrix, int count);
void XfGetTranslationRounded(POINT* out, const XfMatrix* matrix);
void XfGetTranslationRoundedClamped(POINT* out, const XfMatrix* matrix);
// y-up bounding rectangle; all 0 for no points.
void XfBoundPoints(const POINT* points, int count, RECT* out);

// Analysing
LONG XfGetRotation(const XfMatrix* matrix);
void XfGetScale(const XfMatrix* matrix, float* sx, float* sy);
BOOL XfIsNotIdentity(const XfMatrix* matrix);     // the linear part only
BOOL XfIsIdentityApprox(const XfMatrix* matrix);  // within 0.001, the linear part only
BOOL XfIsAxisAligned(const XfMatrix* matrix);
BOOL XfHasSkew(const XfMatrix* matrix);
BOOL XfIsMirrored(const XfMatrix* matrix);
BOOL XfIsPositiveAxisScale(const XfMatrix* matrix);
BOOL XfIsUniformAxisScale(const XfMatrix* matrix);
// A rotation with uniform scale only (m4 = m0, m3 = -m1 exactly): 1 with
// its angle and scale; 0 for anything else.
BOOL XfGetSimilarity(const XfMatrix* matrix, LONG* angle, float* scale);
// The largest stretch of the linear part (its largest singular value).
double XfGetMaxScale(const XfMatrix* matrix);
// The signed angle from A - O to B - O; 0 when either vector is too short.
LONG XfAngleBetween(LONG ox, LONG oy, LONG ax, LONG ay, LONG bx, LONG by);
// |x|, or 0 within 1e-8 of zero.
void XfAbsFlushed(double x, double* out);
