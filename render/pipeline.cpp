// The polygon pipeline: transform, back faces, clipping, projection.
#include "render/pipeline.h"

#include <cmath>

#include "engine/object.h"
#include "mac/memory.h"
#include "render/camera.h"
#include "render/driver.h"
#include "render/polyclip.h"
#include "render/scan.h"
#include "render/wireedge.h"

namespace {

// Both cache arrays are indexed by mesh vertex number and are fetched again where needed rather
// than kept.
Point4* CachePoints() { return EngVertexCachePoints(); }
Vec3* CacheProjected() { return (Vec3*)EngVertexCacheScreen(); }

// Divides out w; the caller has made sure a vertex used from here has a
// usable w.
void Project(const Point4& h, Vec3* out) {
  *out = {h.x / h.w, h.y / h.w, h.z / h.w};
}

// 1 when the vertex must go through the clipper: w below 0.1 (also NaN), a
// negative depth (-0.0 does not count), or x / w or y / w outside -1..1.
bool NeedsClip(const Point4& h, const Vec3& p) {
  // Written as a negated >= so that a NaN w also goes to the clipper; line order matters little,
  // but p means something only once w has passed.
  if (!(h.w >= 0.1f)) return true;
  if (p.z < 0.0f) return true;
  return !(std::fabs(p.x) <= 1.0f) || !(std::fabs(p.y) <= 1.0f);
}

// Room for count elements without running constructors, null for a count of 0 or less; release it
// with DisposePtr.
template <typename T>
T* NewArray(int32_t count) {
  Ptr p = nullptr;
  if (count <= 0 || NewPtr((int32_t)(count * sizeof(T)), &p) != noErr) return nullptr;
  return (T*)p;
}

}  // namespace

void RndTransformVertex(const Mesh* mesh, uint16_t vertex, const Mat4* toClip) {
  Point4* h = CachePoints();
  Vec3* p = CacheProjected();
  // A vertex beyond the cache's capacity is ignored; the cache is not grown here.
  if (!h || !p || vertex >= EngVertexCacheCapacity()) return;
  Vec3TransformPoint(&mesh->positions[vertex], toClip, &h[vertex]);
  Project(h[vertex], &p[vertex]);
}

int32_t RndRenderMesh(SceneObject* object, Mesh* mesh, const Mat4* toClip, const Vec3* eye,
                      int16_t shading) {
  if (!mesh || mesh->vertexCount == 0 || mesh->faceCount == 0) return kRndMeshDone;
  // The cache is sized before its pointers are fetched, so they refer to storage that holds every
  // vertex.
  if (!EngEnsureVertexCache(mesh->vertexCount)) return kRndMeshNoMemory;
  Point4* h = CachePoints();
  Vec3* p = CacheProjected();
  bool front = false, clip = false;
  for (uint16_t v = 0; v < mesh->vertexCount; ++v) {
    Vec3TransformPoint(&mesh->positions[v], toClip, &h[v]);
    Project(h[v], &p[v]);
    // One vertex with w above 0.1 keeps the whole mesh, and one vertex that fails NeedsClip sends
    // all its faces through the clipper.
    if (h[v].w > 0.1f) front = true;
    if (!clip && NeedsClip(h[v], p[v])) clip = true;
  }
  if (!front) return kRndMeshDone;
  if (object && object->screenValid == 0) clip = true;

  const uint16_t first = mesh->keepFirstFace ? 1 : 0;
  // Faces that are culled or clipped away add their share too: an object share of 0.5 over 100
  // faces adds 0.005 for each face visited.
  const float faceShare = RndGetObjectShare() / (float)mesh->faceCount;
  RndBeginMeshShading(object, mesh);
  // The faces' checks and their rows' are counted in one run.
  const bool wasOpen = RndOpenCheckRun();
  for (uint16_t f = first; f < mesh->faceCount; ++f) {
    // Any nonzero face status ends the mesh as out of memory. Each exit from this loop closes the
    // check run and then the mesh shading.
    if (RndRenderFace(object, mesh, f, eye, shading, clip ? 1 : 0) != 0) {
      RndCloseCheckRun(wasOpen);
      RndEndMeshShading();
      return kRndMeshNoMemory;
    }
    RndAddProgress(faceShare);
    const int32_t answer = RndCheck();
    if (answer != 1) {
      RndCloseCheckRun(wasOpen);
      RndEndMeshShading();
      return answer;
    }
  }
  RndCloseCheckRun(wasOpen);
  RndEndMeshShading();
  return kRndMeshDone;
}

int32_t RndRenderFace(SceneObject* object, Mesh* mesh, uint16_t faceIndex, const Vec3* eye,
                      int16_t shading, int32_t clip) {
  MeshFace* face = &mesh->faces[faceIndex];
  if (face->edgeCount < 3) return 0;
  const uint16_t* list = EngFaceEdges(face);
  if (!mesh->twoSided) {
    // A single vertex is enough for the facing test, since the face's vertices share its plane.
    const uint16_t v = EngEdgeStartVertex(&mesh->edges[list[0]], &mesh->edges[list[1]]);
    const Vec3& q = mesh->positions[v];
    const Vec3& n = face->normal;
    // Draws only when the eye is strictly on the normal's side. With normal (0,0,1) and q at z =
    // 0, an eye at z = 5 gives 5 and is drawn; at z = 0 the face is edge-on and dropped.
    if (!(n.x * (eye->x - q.x) + n.y * (eye->y - q.y) + n.z * (eye->z - q.z) > 0.0f)) return 0;
  }
  // Decided on the original edge count, before clipping, so a smooth quad that clipping turns into
  // five corners stays smooth.
  if (face->edgeCount > 4) shading = kRndShadeFlat;
  if (!clip) return RndRasterizeFace(object, mesh, face, faceIndex, shading, eye, CachePoints(),
                                     CacheProjected());
  ClippedFace cf;
  // A 0 here counts as nothing to draw, so the mesh carries on with its next face.
  if (!RndClipFace(mesh, face, CachePoints(), shading == kRndShadeSmooth, &cf)) return 0;
  const int32_t r = RndRasterizeFace(object, cf.mesh, &cf.mesh->faces[0], 0, shading, eye,
                                     cf.homogeneous, cf.projected);
  RndFreeClippedFace(&cf);
  return r;
}

void RndFreeClippedFace(ClippedFace* cf) {
  if (cf->mesh) EngDisposeMesh(&cf->mesh);
  if (cf->homogeneous) DisposePtr((Ptr)cf->homogeneous);
  if (cf->projected) DisposePtr((Ptr)cf->projected);
  cf->homogeneous = nullptr;
  cf->projected = nullptr;
}

// Gathers the face's corners loop by loop, clips each loop separately, joins the survivors in one
// array and builds a one-face mesh from them. Vertex i of that mesh matches entry i of both
// coordinate arrays.
int32_t RndClipFace(const Mesh* mesh, const MeshFace* face, const Point4* homogeneous,
                    int32_t attributes, ClippedFace* out) {
  *out = ClippedFace{nullptr, nullptr, nullptr};
  const int32_t n = face->edgeCount;
  if (n < 3) return 0;
  CameraWindow win;
  EngGetViewWindow(&win);
  RndSetClipWindow(win.left, win.top, win.right, win.bottom);

  uint16_t* order = EngFaceVertexList(mesh, face);
  if (!order) return 0;
  int16_t loops = 0;
  uint16_t* starts = nullptr;
  if (EngFaceLoops(mesh, face, &loops, &starts) != kEngOK || loops < 1) {
    DisposePtr((Ptr)order);
    return 0;
  }
  ClipVertex* in = NewArray<ClipVertex>(n);
  ClipVertex* all = nullptr;      // the clipped loops, one after the other
  int32_t* loopEnds = nullptr;    // one past each kept loop's last vertex
  int32_t total = 0, kept = 0, room = 0;
  bool failed = !in;
  if (!failed) {
    for (int32_t i = 0; i < n; ++i) {
      const uint16_t v = order[i];
      ClipVertex& c = in[i];
      c = ClipVertex{homogeneous[v].x, homogeneous[v].y, homogeneous[v].z, homogeneous[v].w,
                     0, 0, 0, 0, 0, 0};
      if (attributes) {
        Vec3 nrm;
        // The normal is asked for by corner i as well as vertex v, because it belongs to this
        // face's corner.
        EngFaceVertexNormal(&nrm, v, mesh, face, (uint16_t)i);
        c.px = mesh->positions[v].x;
        c.py = mesh->positions[v].y;
        c.pz = mesh->positions[v].z;
        c.nx = nrm.x;
        c.ny = nrm.y;
        c.nz = nrm.z;
      }
    }
    loopEnds = NewArray<int32_t>(loops);
    failed = !loopEnds;
  }
  for (int16_t l = 0; !failed && l < loops; ++l) {
    // starts is read only when there are several loops. With n = 8 and starts 0, 4 the ranges are
    // 0..4 and 4..8, end excluded.
    const int32_t begin = loops > 1 ? starts[l] : 0;
    const int32_t end = (loops > 1 && l + 1 < loops) ? starts[l + 1] : n;
    ClipVertex* res = nullptr;
    int32_t count = 0;
    if (RndClipPolygon(in + begin, end - begin, &res, &count, attributes, loops == 1) != kEngOK) {
      failed = true;
      break;
    }
    // Fewer than three vertices enclose no area, so that loop leaves no entry in loopEnds.
    if (count >= 3) {
      if (total + count > room) {
        // Grow the collected loops.
        const int32_t newRoom = (total + count) * 2;
        ClipVertex* grown = NewArray<ClipVertex>(newRoom);
        if (!grown) {
          RndFreeClipResult(res);
          failed = true;
          break;
        }
        for (int32_t i = 0; i < total; ++i) grown[i] = all[i];
        if (all) DisposePtr((Ptr)all);
        all = grown;
        room = newRoom;
      }
      for (int32_t i = 0; i < count; ++i) all[total + i] = res[i];
      total += count;
      loopEnds[kept++] = total;
    }
    RndFreeClipResult(res);
  }
  DisposePtr((Ptr)order);
  if (starts) EngFreeShortArray(&starts);
  if (in) DisposePtr((Ptr)in);
  // Vertex and edge numbers are 16-bit, so a larger polygon cannot be stored.
  if (failed || total == 0 || total > 65535) {
    if (all) DisposePtr((Ptr)all);
    if (loopEnds) DisposePtr((Ptr)loopEnds);
    return 0;
  }

  Mesh* m = EngNewMesh((uint16_t)total, (uint16_t)total, 1);
  Point4* h = NewArray<Point4>(total);
  Vec3* p = NewArray<Vec3>(total);
  MeshFace* f = m ? &m->faces[0] : nullptr;
  if (!m || !h || !p || EngSetFaceEdgeCount(f, (uint16_t)total) != kEngOK) {
    if (m) EngDisposeMesh(&m);
    if (h) DisposePtr((Ptr)h);
    if (p) DisposePtr((Ptr)p);
    DisposePtr((Ptr)all);
    DisposePtr((Ptr)loopEnds);
    return 0;
  }
  int32_t begin = 0;
  for (int32_t l = 0; l < kept; ++l) {
    const int32_t end = loopEnds[l];
    for (int32_t i = begin; i < end; ++i) {
      const ClipVertex& c = all[i];
      h[i] = {c.x, c.y, c.z, c.w};
      Project(h[i], &p[i]);
      m->positions[i] = {c.px, c.py, c.pz};
      m->normals[i] = {c.nx, c.ny, c.nz};
      m->vertexFlags[i] = attributes ? kVertexSmooth : kVertexHard;
      m->edges[i].v0 = (uint16_t)i;
      // The last edge of each loop returns to that loop's own start. With loop ends 4 and 7, edge
      // 3 runs to vertex 0 and edge 6 to vertex 4.
      m->edges[i].v1 = (uint16_t)(i + 1 < end ? i + 1 : begin);
      m->edges[i].drawn = 0;
    }
    begin = end;
  }
  // The plane comes from the original face; without attributes the carried positions start as
  // zeros and could not supply it.
  f->flags = face->flags;
  f->centre = face->centre;
  f->normal = face->normal;
  f->planeDistance = face->planeDistance;
  uint16_t* el = EngFaceEdges(f);
  uint16_t* nb = EngFaceNeighbours(f);
  // Edge i starts at vertex i, so the edge list is simply 0, 1, 2 and so on, and no edge has a
  // neighbouring face.
  for (int32_t i = 0; i < total; ++i) {
    el[i] = (uint16_t)i;
    nb[i] = kNoFace;
  }
  m->twoSided = 1;
  DisposePtr((Ptr)all);
  DisposePtr((Ptr)loopEnds);
  // The caller now owns all three and releases them with RndFreeClippedFace.
  out->mesh = m;
  out->homogeneous = h;
  out->projected = p;
  return 1;
}
