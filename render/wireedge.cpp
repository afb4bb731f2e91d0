// Wireframe mesh drawing and segment clipping.
#include "render/wireedge.h"

#include <cfloat>

#include "engine/window2d.h"
#include "mac/memory.h"
#include "render/camera.h"
#include "render/driver.h"

namespace {

// The transformed-vertex cache, kept between drawings.
Point4* gPoints = nullptr;
float* gScreen = nullptr;  // x, y and a spare float per vertex
uint8_t* gMarks = nullptr;
// Vertices that all three arrays have room for. It is above 0 only while all three are allocated.
uint16_t gCapacity = 0;

// The running clip's entering and leaving parameters.
double gEnter = 0.0;
// Both parameters run along the segment, 0 at its first end and 1 at its second. What survives the
// planes tested so far lies between gEnter and gLeave.
double gLeave = 1.0;

enum : int32_t { kFacesPerSlice = 21 };

// Pointers and capacity are cleared together, so that a failed allocation afterwards leaves an
// empty cache and not a capacity with no arrays behind it.
void FreeArrays() {
  if (gPoints) DisposePtr(reinterpret_cast<Ptr>(gPoints));
  if (gScreen) DisposePtr(reinterpret_cast<Ptr>(gScreen));
  if (gMarks) DisposePtr(reinterpret_cast<Ptr>(gMarks));
  gPoints = nullptr;
  gScreen = nullptr;
  gMarks = nullptr;
  gCapacity = 0;
}

// Fills the cache with the mesh's vertices through the matrix; screen
// points divided by w unless parallel.
void TransformVertices(const Mesh* mesh, const Mat4* matrix, int32_t divide) {
  for (uint16_t i = 0; i < mesh->vertexCount; ++i) {
    Point4* p = &gPoints[i];
    EngProjectVertex(&mesh->positions[i], matrix, p);
    // The clip tests x, y and w only and merely interpolates z, so z can be flattened here.
    p->z = 0.0f;
    float* s = &gScreen[3 * i];
    if (!divide) {
      s[0] = p->x;
      s[1] = p->y;
    } else if (p->w != 0.0f) {
      s[0] = p->x / p->w;
      s[1] = p->y / p->w;
    } else {
      // A point with w 0 has no finite projection. It goes to the end of the float range on the
      // side its sign gives, and a coordinate of exactly 0 counts as positive.
      s[0] = p->x < 0.0f ? -FLT_MAX : FLT_MAX;
      s[1] = p->y < 0.0f ? -FLT_MAX : FLT_MAX;
    }
    s[2] = 0.0f;
    gMarks[i] = 1;
  }
}

// Nothing is clipped here, and the indices are trusted: callers test the edge with EdgeUsable
// first, after TransformVertices has filled gScreen.
void DrawScreenSegment(uint16_t a, uint16_t b) {
  Vec2 p = {gScreen[3 * a], gScreen[3 * a + 1]};
  Vec2 q = {gScreen[3 * b], gScreen[3 * b + 1]};
  EngDrawLine2D(p, q);
}

// Perspective: the homogeneous segment is clipped; an inside one is drawn
// between the cached screen points, a clipped one between its clipped ends.
void DrawClippedSegment(uint16_t a, uint16_t b) {
  // Copies, because EngClipSegment4 moves the ends in place and the cached points are shared with
  // the other edges at these vertices.
  Point4 p0 = gPoints[a];
  Point4 p1 = gPoints[b];
  int32_t clip = EngClipSegment4(&p0, &p1);
  if (clip == kClipInside) {
    DrawScreenSegment(a, b);
  } else if (clip == kClipClipped && p0.w != 0.0f && p1.w != 0.0f) {
    // A moved end has no cached screen point, so the division by w is done again here.
    Vec2 p = {p0.x / p0.w, p0.y / p0.w};
    Vec2 q = {p1.x / p1.w, p1.y / p1.w};
    EngDrawLine2D(p, q);
  }
}

// An edge index that names an existing edge with existing vertices.
bool EdgeUsable(const Mesh* mesh, uint16_t e) {
  if (e >= mesh->edgeCount) return false;
  const MeshEdge& edge = mesh->edges[e];
  return edge.v0 < mesh->vertexCount && edge.v1 < mesh->vertexCount;
}

// A count of 0 excuses a null array. A mesh without vertices, edges or faces is therefore usable,
// and drawing it simply finishes with kWireDone.
bool MeshUsable(const Mesh* mesh) {
  if (!mesh) return false;
  if (mesh->vertexCount && !mesh->positions) return false;
  if (mesh->edgeCount && !mesh->edges) return false;
  if (mesh->faceCount && !mesh->faces) return false;
  return true;
}

}  // namespace

int32_t EngEnsureVertexCache(uint16_t count) {
  // With a capacity of 100, a request for 80 returns here, while one for 120 frees everything and
  // allocates exactly 120. Growing loses the old contents, so pointers fetched from the accessors
  // before the call must not be kept. A count of 0 succeeds without allocating.
  if (gCapacity >= count && (count == 0 || gPoints)) return 1;
  FreeArrays();
  Ptr points = nullptr, screen = nullptr, marks = nullptr;
  if (NewPtr((int32_t)count * (int32_t)sizeof(Point4), &points) != noErr ||
      NewPtr((int32_t)count * 3 * (int32_t)sizeof(float), &screen) != noErr ||
      NewPtr((int32_t)count, &marks) != noErr) {
    if (points) DisposePtr(points);
    if (screen) DisposePtr(screen);
    if (marks) DisposePtr(marks);
    return 0;
  }
  // The globals are set only after all three allocations succeeded, so no caller sees a partly
  // built cache.
  gPoints = reinterpret_cast<Point4*>(points);
  gScreen = reinterpret_cast<float*>(screen);
  gMarks = reinterpret_cast<uint8_t*>(marks);
  gCapacity = count;
  return 1;
}

uint16_t EngVertexCacheCapacity() { return gCapacity; }
Point4* EngVertexCachePoints() { return gPoints; }
float* EngVertexCacheScreen() { return gScreen; }
void EngFreeVertexCache() { FreeArrays(); }

int32_t EngDrawMeshEdges(Mesh* mesh, const Mat4* matrix, float eyeX, float eyeY, float eyeZ) {
  if (!MeshUsable(mesh) || !EngEnsureVertexCache(mesh->vertexCount)) return kWireFailed;
  int32_t perspective = EngProjectionKind() != kProjectionParallel;
  TransformVertices(mesh, matrix, perspective);
  // The marks live in the mesh and survive from the previous drawing, even one stopped by the time
  // slice. Without this reset those edges would be left out.
  for (uint16_t e = 0; e < mesh->edgeCount; ++e) mesh->edges[e].drawn = 0;

  for (uint16_t f = 0; f < mesh->faceCount; ++f) {
    MeshFace* face = &mesh->faces[f];
    const uint16_t* edges = EngFaceEdges(face);
    bool drawn = mesh->twoSided != 0 || (f == 0 && mesh->keepFirstFace != 0);
    if (!drawn && face->edgeCount > 0 && EdgeUsable(mesh, edges[0])) {
      // Any point in the face's plane serves the test, so the first edge's first vertex is taken.
      // A face whose first edge is unusable stays undrawn unless it was forced above.
      const Vec3& v = mesh->positions[mesh->edges[edges[0]].v0];
      // The normal's dot product with the direction from the face to the eye. For a normal of (0,
      // 0, 1), a vertex at z 2 and an eye at z 5, d is 3 and the face is drawn. With the eye at z
      // 2, d is 0: the face is seen edge-on and is skipped.
      float d = face->normal.x * (eyeX - v.x) + face->normal.y * (eyeY - v.y) +
                face->normal.z * (eyeZ - v.z);
      drawn = d > 0.0f;
    }
    if (drawn) {
      for (uint16_t i = 0; i < face->edgeCount; ++i) {
        uint16_t e = edges[i];
        if (!EdgeUsable(mesh, e) || mesh->edges[e].drawn) continue;
        MeshEdge& edge = mesh->edges[e];
        // Marked before clipping, so an edge found outside the window is not clipped again for the
        // neighbouring face.
        edge.drawn = 1;
        if (perspective)
          DrawClippedSegment(edge.v0, edge.v1);
        else
          DrawScreenSegment(edge.v0, edge.v1);
      }
    }
    // Skipped faces count too, so the first check comes after face index 20. An answer other than
    // 1 abandons the drawing, and a later call starts again at face 0.
    if ((f + 1) % kFacesPerSlice == 0) {
      int32_t answer = RndYieldIfDue();
      if (answer != 1) return answer;
    }
  }
  return kWireDone;
}

int32_t EngDrawMeshEdgesB(const Mat4* matrix, Mesh* mesh) {
  if (!MeshUsable(mesh) || !EngEnsureVertexCache(mesh->vertexCount)) return kWireFailed;
  TransformVertices(mesh, matrix, 1);
  for (uint16_t e = 0; e < mesh->edgeCount; ++e) {
    const MeshEdge& edge = mesh->edges[e];
    if (!EdgeUsable(mesh, e)) continue;
    // Ends in front of the eye are drawn as they project; a segment reaching
    // behind the eye is clipped first so that it is never drawn through it.
    if (gPoints[edge.v0].w > 0.0f && gPoints[edge.v1].w > 0.0f)
      DrawScreenSegment(edge.v0, edge.v1);
    else
      DrawClippedSegment(edge.v0, edge.v1);
    // Unusable edges jump past this check through the continue above.
    int32_t answer = RndYieldIfDue();
    if (answer != 1) return answer;
  }
  return kWireDone;
}

// Walking the edge list instead of the faces meets a shared edge once, so the drawn marks are
// neither read nor changed.
int32_t EngDrawMeshEdgesC(const Mat4* matrix, Mesh* mesh) {
  if (!MeshUsable(mesh) || !EngEnsureVertexCache(mesh->vertexCount)) return kWireFailed;
  int32_t perspective = EngProjectionKind() != kProjectionParallel;
  TransformVertices(mesh, matrix, perspective);
  for (uint16_t e = 0; e < mesh->edgeCount; ++e) {
    if (!EdgeUsable(mesh, e)) continue;
    const MeshEdge& edge = mesh->edges[e];
    if (perspective)
      DrawClippedSegment(edge.v0, edge.v1);
    else
      DrawScreenSegment(edge.v0, edge.v1);
  }
  return kWireDone;
}

// No object matrix is applied: the mesh's coordinates must already be in the space of the view
// matrix and the eye.
int32_t EngDrawMeshCurrent(Mesh* mesh) {
  Mat4 view;
  EngGetViewMatrix(&view);
  Vec3 eye;
  EngGetEyePosition(&eye);
  return EngDrawMeshEdges(mesh, &view, eye.x, eye.y, eye.z);
}

void EngClipSegmentReset() {
  gEnter = 0.0;
  gLeave = 1.0;
}

void EngClipSegmentParams(double* entering, double* leaving) {
  if (entering) *entering = gEnter;
  if (leaving) *leaving = gLeave;
}

// The plane keeps the parameters t for which denominator * t does not exceed the numerator. A
// negative denominator thus gives a lower bound, which can raise gEnter, and a positive one an
// upper bound, which can lower gLeave. The segment is rejected once the bounds cross. The calls
// for one segment must follow a reset, since each narrows what the last one left.
int32_t EngClipSegmentPlane(double denominator, double numerator) {
  if (denominator < 0.0) {
    double t = numerator / denominator;
    if (t > gLeave) return 0;
    if (t > gEnter) gEnter = t;
  } else if (denominator > 0.0) {
    double t = numerator / denominator;
    if (t < gEnter) return 0;
    if (t < gLeave) gLeave = t;
  } else if (!(numerator > 0.0)) {
    return 0;  // parallel to the side and on it or outside
  }
  return 1;
}

int32_t EngClipSegment4(Point4* p0, Point4* p1) {
  EngClipSegmentReset();
  if (p0->w < 0.0f && p1->w < 0.0f) return kClipOutside;
  CameraWindow win;
  EngGetViewWindow(&win);
  double left = win.left, right = win.right, bottom = win.bottom, top = win.top;
  double x0 = p0->x, y0 = p0->y, w0 = p0->w;
  double dx = (double)p1->x - p0->x, dy = (double)p1->y - p0->y, dz = (double)p1->z - p0->z;
  double dw = (double)p1->w - p0->w;
  // With left -1, w 1 at both ends and x running from -2 to 0, the denominator is -2 and the
  // numerator -1. gEnter becomes 0.5, which is where x reaches -1. No plane for w is needed: while
  // left is below right, a point with negative w cannot satisfy both the left and right tests.
  if (!EngClipSegmentPlane(left * dw - dx, x0 - w0 * left)) return kClipOutside;
  if (!EngClipSegmentPlane(dx - right * dw, w0 * right - x0)) return kClipOutside;
  if (!EngClipSegmentPlane(bottom * dw - dy, y0 - w0 * bottom)) return kClipOutside;
  if (!EngClipSegmentPlane(dy - top * dw, w0 * top - y0)) return kClipOutside;
  // The exact comparison holds because the parameters keep their starting values until a plane
  // really cuts the segment.
  if (gEnter == 0.0 && gLeave == 1.0) return kClipInside;
  Point4 a = *p0, b = *p1;
  if (gEnter > 0.0) {
    p0->x = (float)(a.x + gEnter * dx);
    p0->y = (float)(a.y + gEnter * dy);
    p0->z = (float)(a.z + gEnter * dz);
    p0->w = (float)(a.w + gEnter * dw);
  }
  if (gLeave < 1.0) {
    // Measured back from the second end: a gLeave of 0.75 gives k -0.25, which pulls p1 a quarter
    // of the segment towards p0.
    double k = gLeave - 1.0;
    p1->x = (float)(b.x + k * dx);
    p1->y = (float)(b.y + k * dy);
    p1->z = (float)(b.z + k * dz);
    p1->w = (float)(b.w + k * dw);
  }
  return kClipClipped;
}
