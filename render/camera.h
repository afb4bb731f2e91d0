// The wireframe camera: one module-wide camera through which the view being
// drawn is seen.  The views load it from their display settings before they
// draw; the wireframe drawer, the screen bounds, the scan-line renderer's
// set-up and the ray camera read the matrices below.
//
// The camera has three orthonormal axes U (screen right), V (screen up) and
// N (the viewing direction, from the eye into the scene), an origin (the
// point of the projection plane at the centre of the view), a window on the
// projection plane (left, top, right, bottom, y up), an eye offset across
// the viewing axis and the eye depth (minus the eye distance: the eye lies
// at depth -distance in camera coordinates, the plane at depth 0).
//
// Matrices are row-vector Mat4s with the translation in the last row, as in
// engine/matrix.h.
#pragma once

#include <cstdint>

#include "engine/matrix.h"
#include "engine/vector.h"

enum : int16_t { kProjectionPerspective = 0, kProjectionParallel = 1 };

// The camera window: four floats, x from left to right, y from bottom to top.
struct CameraWindow {
  float left, top, right, bottom;
};

// Every item back to its start value: perspective, U (1,0,0), V (0,1,0),
// N (0,0,-1), origin (0,0,5), window (-0.5, 0.5, 0.5, -0.5), eye offset 0,
// eye depth -1.
void EngResetWireCamera();

void EngSetProjectionKind(int16_t kind);
int16_t EngProjectionKind();
void EngSetViewOrigin(float x, float y, float z);
void EngGetViewOrigin(Vec3* out);
// The axes from their start values turned by Rx(ax)*Ry(ay)*Rz(az).
void EngSetViewAngles(float ax, float ay, float az);
// U' = cos(-a)U + sin(-a)V; V = U' x N.
void EngRollView(float angle);
// U' = cos(-a)U + sin(-a)N; N = V x U'.
void EngYawView(float angle);
// N' = cos(-a)N + sin(-a)V; V = U x N'.
void EngPitchView(float angle);
// origin += distance * N.
void EngDollyView(float distance);
void EngNormalizeCameraAxes();
// The eye lies `distance` in front of the plane; the eye offset is cleared.
void EngSetViewDistance(float distance);
float EngGetViewDistance();
// window = (-a, a, a, -a).
void EngSetSquareWindow(float half);
// window = (-w/2, h/2, w/2, -h/2).
void EngSetViewWindow(float width, float height);
// A square window of half-size 25 x distance / lens.
void EngSetLensWindow(float lens);
// Fits the window to the picture's ratio height / width: s is the larger of
// the window's width and height; below 1 the window becomes s wide and s*r
// high, else s/r wide and s high (centred on the plane's centre).
void EngFitWindow(float ratio);
void EngGetViewWindow(CameraWindow* out);
// The window as given (a camera view's window widened past its output
// frame, not centred when the frame is not).
void EngSetViewWindowRect(const CameraWindow* window);
void EngGetViewAxes(Vec3* u, Vec3* v, Vec3* n);
void EngGetViewNormal(Vec3* out);
// The eye in world coordinates: the camera point (offset h, offset v, eye
// depth), with depth -1000 for parallel projection.
void EngGetEyePosition(Vec3* out);

// World to camera: columns U, V, N; last row -(origin.U), -(origin.V),
// -(origin.N), 1.
void EngCameraMatrix(Mat4* out);
// Camera to world: rows U, V, N and the origin.
void EngCameraAxesMatrix(Mat4* out);
// Identity with element (2,3) = 1 / distance: w = 1 + z / distance.
void EngPerspectiveMatrix(Mat4* out);
// Identity with element (2,3) = -1 / distance.
void EngInversePerspective(Mat4* out);
// Identity with row 2 holding h / distance and v / distance in columns 0
// and 1: the shear of the eye offset.
void EngObliqueMatrix(Mat4* out);
// World to projection: the camera matrix, times the perspective matrix
// unless the projection is parallel.
void EngGetViewMatrix(Mat4* out);
// Projection to world: the inverse perspective (perspective only) times the
// camera-to-world matrix.
void EngGetInverseViewMatrix(Mat4* out);
// x' = p.column 0 + m[12], y' = p.column 1 + m[13], w' = p.column 3 +
// m[15]; z' = 0.
void EngProjectVertex(const Vec3* point, const Mat4* m, Point4* out);
