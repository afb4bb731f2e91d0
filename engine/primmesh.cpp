#include "engine/primmesh.h"

#include <cmath>
#include <cstring>

#include "engine/contour.h"
#include "engine/sweep.h"
#include "mac/memory.h"

namespace {

Mesh* gPlaneMesh = nullptr;
Mesh* gSquareMesh = nullptr;

void SetEdge(Mesh* m, int i, int a, int b) { m->edges[i] = {(uint16_t)a, (uint16_t)b, 0}; }

// A flat face in z = 0 facing +z, listed by its edges, with 0 in every
// neighbour slot (the plane and square have nothing to shade across).
EngStatus FlatFace(Mesh* m, int index, int firstEdge, int count) {
  MeshFace* f = &m->faces[index];
  if (EngSetFaceEdgeCount(f, (uint16_t)count) != kEngOK) return kEngOutOfMemory;
  for (int s = 0; s < count; ++s) {
    EngFaceEdges(f)[s] = (uint16_t)(firstEdge + s);
    EngFaceNeighbours(f)[s] = 0;
  }
  f->normal = {0, 0, 1};
  f->planeDistance = 0;
  return kEngOK;
}

// Edges of a closed four-sided loop of vertices first..first+3.
void SquareLoop(Mesh* m, int edge, int first) {
  for (int k = 0; k < 4; ++k) SetEdge(m, edge + k, first + k, first + (k + 1) % 4);
}

Mesh* MakePlane() {
  Mesh* m = EngNewMesh(16, 14, 2);
  if (!m) return nullptr;
  const Vec3 p[16] = {
      {-2, -2, 0}, {-2, 2, 0}, {2, 2, 0}, {2, -2, 0},
      {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
      {0, -3, 0},  {0, 3, 0},  {-3, 0, 0}, {3, 0, 0},
      {-1000000, -1000000, 0}, {1000000, -1000000, 0}, {1000000, 1000000, 0}, {-1000000, 1000000, 0},
  };
  for (int i = 0; i < 16; ++i) m->positions[i] = p[i];
  SquareLoop(m, 0, 0);
  SquareLoop(m, 4, 4);
  SetEdge(m, 8, 8, 9);
  SetEdge(m, 9, 10, 11);
  SquareLoop(m, 10, 12);
  if (FlatFace(m, 0, 0, 10) != kEngOK || FlatFace(m, 1, 10, 4) != kEngOK) {
    EngDisposeMesh(&m);
    return nullptr;
  }
  m->twoSided = 1;
  m->keepFirstFace = 1;
  return m;
}

Mesh* MakeSquare() {
  Mesh* m = EngNewMesh(4, 4, 1);
  if (!m) return nullptr;
  const Vec3 p[4] = {{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}};
  for (int i = 0; i < 4; ++i) m->positions[i] = p[i];
  SquareLoop(m, 0, 0);
  FlatFace(m, 0, 0, 4);  // four edges live in the face: nothing to allocate
  m->twoSided = 1;
  return m;
}

// The box's vertices: column k of the cross-section (xmax, ymax), (xmin,
// ymax), (xmin, ymin), (xmax, ymin) gives vertex 2k at the top and 2k + 1
// at the bottom.
void BoxPositions(Mesh* m, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
  const float cx[4] = {xMax, xMin, xMin, xMax};
  const float cy[4] = {yMax, yMax, yMin, yMin};
  for (int k = 0; k < 4; ++k) {
    m->positions[2 * k] = {cx[k], cy[k], zMax};
    m->positions[2 * k + 1] = {cx[k], cy[k], zMin};
  }
}

// The centre of a face of at most four vertices.
void FaceCentre(Mesh* m, MeshFace* f) {
  uint16_t list[4];
  if (f->edgeCount > 4) return;
  EngFaceVerticesInto(m, f, list);
  Vec3 c = {0, 0, 0};
  for (int i = 0; i < f->edgeCount; ++i) {
    c.x += m->positions[list[i]].x;
    c.y += m->positions[list[i]].y;
    c.z += m->positions[list[i]].z;
  }
  f->centre = {c.x / f->edgeCount, c.y / f->edgeCount, c.z / f->edgeCount};
}

bool IsBoxMesh(const Mesh* m) {
  if (!m || m->vertexCount != 8 || m->edgeCount != 12 || m->faceCount != 6) return false;
  if (!m->positions || !m->edges || !m->faces) return false;
  for (int i = 0; i < 6; ++i)
    if (m->faces[i].edgeCount != 4) return false;
  return true;
}

void Progress(float* counter, int32_t data, TbStackCallbackProc progress) {
  if (!progress) return;
  *counter += 1.0f;
  progress(data, kEngProgressStep, counter);
}

bool GridCounts(int u, int v, uint32_t* vertices, uint32_t* edges, uint32_t* faces) {
  if (u < 1 || v < 1) return false;
  uint64_t U = (uint64_t)u, V = (uint64_t)v;
  uint64_t nv = U * V;
  uint64_t ne = V * (U - 1) + U * (V - 1) + (U - 1) * (V - 1);
  uint64_t nf = 2 * (U - 1) * (V - 1);
  // 0xFFFF is reserved for "no neighbour", so counts stop one short of it.
  if (nv > 0xFFFF || ne > 0xFFFF || nf >= 0xFFFF) return false;
  *vertices = (uint32_t)nv;
  *edges = (uint32_t)ne;
  *faces = (uint32_t)nf;
  return true;
}

}  // namespace

Mesh* EngBuildPlaneMesh() {
  if (!gPlaneMesh) gPlaneMesh = MakePlane();
  return gPlaneMesh;
}

Mesh* EngBuildSquareMesh() {
  if (!gSquareMesh) gSquareMesh = MakeSquare();
  return gSquareMesh;
}

namespace {

// The vertices of the box's faces in walking order, as EngFaceVerticesInto
// lists them for the edges FillBoxMesh gives the faces: side k runs down
// column k, along the bottom and up column k + 1; the caps run round the
// top and the bottom ring.
constexpr uint16_t kBoxFaceVertices[6][4] = {{0, 1, 3, 2}, {2, 3, 5, 4}, {4, 5, 7, 6},
                                              {6, 7, 1, 0}, {0, 2, 4, 6}, {1, 7, 5, 3}};

// Fills a box mesh whose arrays are all zero (as EngNewMesh leaves them).
void FillBoxMesh(Mesh* m, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
  BoxPositions(m, xMin, xMax, yMin, yMax, zMin, zMax);
  // Edges 0-3 the vertical edges of the columns, 4-7 the top ring, 8-11 the
  // bottom ring (edge 4 + k and 8 + k run from column k to column k + 1).
  for (int k = 0; k < 4; ++k) {
    int n = (k + 1) % 4;
    SetEdge(m, k, 2 * k, 2 * k + 1);
    SetEdge(m, 4 + k, 2 * k, 2 * n);
    SetEdge(m, 8 + k, 2 * k + 1, 2 * n + 1);
  }
  // Side k runs down column k, along the bottom, up column k + 1 and back
  // along the top, which faces it outwards.  Sides link to each other; the
  // cap borders are kept sharp.
  for (int k = 0; k < 4; ++k) {
    MeshFace* f = &m->faces[k];
    f->edgeCount = 4;
    const uint16_t edges[4] = {(uint16_t)k, (uint16_t)(8 + k), (uint16_t)((k + 1) % 4), (uint16_t)(4 + k)};
    const uint16_t across[4] = {(uint16_t)((k + 3) % 4), kNoFace, (uint16_t)((k + 1) % 4), kNoFace};
    for (int s = 0; s < 4; ++s) {
      EngFaceEdges(f)[s] = edges[s];
      EngFaceNeighbours(f)[s] = across[s];
    }
  }
  const uint16_t top[4] = {4, 5, 6, 7}, bottom[4] = {11, 10, 9, 8};
  for (int c = 0; c < 2; ++c) {
    MeshFace* f = &m->faces[4 + c];
    f->edgeCount = 4;
    for (int s = 0; s < 4; ++s) {
      EngFaceEdges(f)[s] = c == 0 ? top[s] : bottom[s];
      EngFaceNeighbours(f)[s] = kNoFace;
    }
  }
  m->startCap = m->endCap = 1;
  // What EngMeshFaceNormals and EngMeshSmoothFlags give a box: no face is
  // smooth, so every vertex is hard and keeps its zero normal.
  for (int i = 0; i < 6; ++i) EngLoopFaceNormal(m, &m->faces[i], kBoxFaceVertices[i]);
  std::memset(m->vertexFlags, kVertexHard, 8);
}

}  // namespace

Mesh* EngBuildBoxMesh(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
  Mesh* m = EngNewMesh(8, 12, 6);
  if (!m) return nullptr;
  FillBoxMesh(m, xMin, xMax, yMin, yMax, zMin, zMax);
  return m;
}

static bool IsSharedPrimitiveMesh(const Mesh* m);

int EngRefillBoxMesh(Mesh* m, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
  if (!IsBoxMesh(m) || EngIsSharedMesh(m) || IsSharedPrimitiveMesh(m) || !m->normals || !m->vertexFlags)
    return 0;
  if (m->searchTree && gEngMeshHooks.disposeSearchTree) gEngMeshHooks.disposeSearchTree(m->searchTree);
  m->searchTree = nullptr;
  m->twoSided = m->keepFirstFace = m->startCap = m->endCap = 0;
  std::memset(m->positions, 0, 8 * sizeof(Vec3));
  std::memset(m->normals, 0, 8 * sizeof(Vec3));
  std::memset(m->vertexFlags, 0, 8);
  std::memset(m->edges, 0, 12 * sizeof(MeshEdge));
  std::memset(m->faces, 0, 6 * sizeof(MeshFace));
  FillBoxMesh(m, xMin, xMax, yMin, yMax, zMin, zMax);
  return 1;
}

void EngSetBoxMesh(Mesh* m, float xMin, float xMax, float yMin, float yMax, float zMin, float zMax) {
  if (!IsBoxMesh(m)) return;
  BoxPositions(m, xMin, xMax, yMin, yMax, zMin, zMax);
  for (int i = 0; i < 6; ++i) FaceCentre(m, &m->faces[i]);
}

Mesh* EngNewGridMesh(int u, int v) {
  uint32_t nv, ne, nf;
  if (!GridCounts(u, v, &nv, &ne, &nf)) return nullptr;
  Mesh* m = EngNewMesh((uint16_t)nv, (uint16_t)ne, (uint16_t)nf);
  if (m) m->twoSided = 1;
  return m;
}

EngStatus EngGridMeshTopology(Mesh* m, int u, int v, float* counter, int32_t progressData,
                              TbStackCallbackProc progress) {
  uint32_t nv, ne, nf;
  if (!m || !GridCounts(u, v, &nv, &ne, &nf)) return kEngBadArgument;
  if (m->vertexCount != nv || m->edgeCount != ne || m->faceCount != nf) return kEngBadArgument;
  if ((ne && !m->edges) || (nf && !m->faces)) return kEngBadArgument;
  float ownCounter = 0.0f;
  if (!counter) counter = &ownCounter;

  // Edge runs: the row edges, then the column edges, then the diagonals
  // from (column j + 1, row i) to (column j, row i + 1).
  const int rowEdges = v * (u - 1), colEdges = u * (v - 1);
  auto rowEdge = [&](int i, int j) { return i * (u - 1) + j; };
  auto colEdge = [&](int i, int j) { return rowEdges + i * u + j; };
  auto diagonal = [&](int i, int j) { return rowEdges + colEdges + i * (u - 1) + j; };
  for (int i = 0; i < v; ++i)
    for (int j = 0; j + 1 < u; ++j) {
      SetEdge(m, rowEdge(i, j), i * u + j, i * u + j + 1);
      Progress(counter, progressData, progress);
    }
  for (int i = 0; i + 1 < v; ++i)
    for (int j = 0; j < u; ++j) {
      SetEdge(m, colEdge(i, j), i * u + j, (i + 1) * u + j);
      Progress(counter, progressData, progress);
    }
  for (int i = 0; i + 1 < v; ++i)
    for (int j = 0; j + 1 < u; ++j) {
      SetEdge(m, diagonal(i, j), i * u + j + 1, (i + 1) * u + j);
      Progress(counter, progressData, progress);
    }

  // Two triangles per cell; the first of cell (i, j) is face 2(i(u-1) + j).
  auto first = [&](int i, int j) { return (uint16_t)(2 * (i * (u - 1) + j)); };
  for (int i = 0; i + 1 < v; ++i)
    for (int j = 0; j + 1 < u; ++j) {
      uint16_t a = first(i, j), b = (uint16_t)(a + 1);
      MeshFace* fa = &m->faces[a];
      MeshFace* fb = &m->faces[b];
      fa->flags = fb->flags = kFaceSmooth;
      fa->edgeCount = fb->edgeCount = 3;
      const uint16_t ea[3] = {(uint16_t)rowEdge(i, j), (uint16_t)diagonal(i, j), (uint16_t)colEdge(i, j)};
      const uint16_t na[3] = {i > 0 ? (uint16_t)(first(i - 1, j) + 1) : kNoFace, b,
                              j > 0 ? (uint16_t)(first(i, j - 1) + 1) : kNoFace};
      const uint16_t eb[3] = {(uint16_t)colEdge(i, j + 1), (uint16_t)rowEdge(i + 1, j), (uint16_t)diagonal(i, j)};
      const uint16_t nb[3] = {j + 2 < u ? first(i, j + 1) : kNoFace, i + 2 < v ? first(i + 1, j) : kNoFace, a};
      for (int s = 0; s < 3; ++s) {
        EngFaceEdges(fa)[s] = ea[s];
        EngFaceNeighbours(fa)[s] = na[s];
        EngFaceEdges(fb)[s] = eb[s];
        EngFaceNeighbours(fb)[s] = nb[s];
      }
      Progress(counter, progressData, progress);
      Progress(counter, progressData, progress);
    }
  EngMeshFaceNormals(m);
  EngMeshSmoothFlags(m);
  return kEngOK;
}

Mesh* EngBuildFunctionGridMesh(EngGridVertexProc vertex, int u, int v, void* userData,
                               int32_t progressData, TbStackCallbackProc progress) {
  if (!vertex) return nullptr;
  Mesh* m = EngNewGridMesh(u, v);
  if (!m) return nullptr;
  float counter = 0.0f;
  for (int i = 0; i < v; ++i)
    for (int j = 0; j < u; ++j) {
      Vec3 scratch = {0, 0, 0};
      const Vec3* p = vertex(&scratch, j, i, userData);
      if (p) m->positions[i * u + j] = *p;
      Progress(&counter, progressData, progress);
    }
  EngGridMeshTopology(m, u, v, &counter, progressData, progress);
  return m;
}

// --- revolved and swept shapes ---------------------------------------------

namespace {

Mesh* gSphereMesh = nullptr;
Mesh* gCoarseSphereMesh = nullptr;
Mesh* gCylinderMesh = nullptr;
Mesh* gCoarseCylinderMesh = nullptr;
Mesh* gConeMesh = nullptr;
Mesh* gCoarseConeMesh = nullptr;
Mesh* gCubeMesh = nullptr;
Mesh* gPointLightMesh = nullptr;
Mesh* gSpotLightMesh = nullptr;
Mesh* gCameraMesh = nullptr;
Mesh* gHiResSphere = nullptr;
Mesh* gHiResCylinder = nullptr;
Mesh* gHiResCone = nullptr;

struct ProfilePoint {
  float x, y;
  int32_t kind;
};

bool Fill(Contour* c, const ProfilePoint* points, int count) {
  for (int i = 0; i < count; ++i)
    if (!EngAddContourPoint(c, points[i].x, points[i].y, points[i].kind)) return false;
  return true;
}

enum class Lathe { kRevolve, kSweep };

// The profile revolved (smooth) or swept (faceted) in n segments.
Mesh* FromProfile(const ProfilePoint* points, int count, int n, Lathe how) {
  Contour c = {};
  Mesh* m = nullptr;
  if (Fill(&c, points, count)) {
    EngContourNormals(&c);
    m = how == Lathe::kRevolve ? EngRevolveContour(&c, n) : EngSweepContour(&c, n);
  }
  EngFreeContourList(&c);
  return m;
}

constexpr int32_t kC = kPointCorner, kS = kPointSmooth;

const ProfilePoint kCylinderProfile[] = {{0, 1, kC}, {1, 1, kC}, {1, -1, kC}, {0, -1, kC}};
const ProfilePoint kConeProfile[] = {{0, 1, kC}, {1, -1, kC}, {0, -1, kC}};

Mesh* Shared(Mesh** slot, Mesh* (*build)()) {
  if (!*slot) *slot = build();
  return *slot;
}

Mesh* MakeCoarseSphere() {
  ProfilePoint p[8];
  const float pi = 3.1415927f;
  const float r = 1.0f / std::cos(pi / 8.0f);
  p[0] = {0, 1.1f, kS};
  for (int k = 0; k < 6; ++k) {
    const float a = pi / 8.0f + (float)k * pi / 7.0f;
    p[k + 1] = {r * std::sin(a), r * std::cos(a), kS};
  }
  p[7] = {0, -1.1f, kS};
  return FromProfile(p, 8, 10, Lathe::kSweep);
}

Mesh* MakeCube() {
  Contour c = {};
  const ProfilePoint square[5] = {{1, 1, kC}, {-1, 1, kC}, {-1, -1, kC}, {1, -1, kC}, {1, 1, kC}};
  Mesh* m = Fill(&c, square, 5) ? EngExtrudeContoursMesh(&c) : nullptr;
  EngFreeContourList(&c);
  return m;
}

Mesh* MakePointLight() {
  const float c30 = std::cos(3.1415927f / 6.0f), s30 = std::sin(3.1415927f / 6.0f);
  const ProfilePoint p[] = {{0, 1, kC}, {c30, s30, kC}, {c30, -s30, kC}, {0, -1, kC}};
  return FromProfile(p, 4, 6, Lathe::kRevolve);
}

Mesh* MakeSpotLight() {
  const ProfilePoint p[] = {{0, 0.9f, kC}, {0.4f, 1, kC}, {0.5f, -0.4f, kC}, {0.7f, -0.2f, kC}, {1, -1, kC}, {0, 0, kC}};
  return FromProfile(p, 6, 6, Lathe::kRevolve);
}

// A square cross-section skinned along a lens-and-body profile; the -y
// side is its own profile.
Mesh* MakeCamera() {
  const ProfilePoint plus[] = {{0, 0.9f, kC}, {0.5f, 0.9f, kC}, {0.5f, 0, kC}, {0.2f, -0.2f, kC}, {0.5f, -1, kC}, {0, -1, kC}};
  const ProfilePoint minusY[] = {{0, 0.9f, kC}, {-0.1f, 0.9f, kC}, {-0.5f, 0, kC}, {-0.2f, -0.2f, kC}, {-0.5f, -1, kC}, {0, -1, kC}};
  const ProfilePoint square[5] = {{1, 1, kC}, {-1, 1, kC}, {-1, -1, kC}, {1, -1, kC}, {1, 1, kC}};
  Contour px = {}, mx = {}, my = {}, cross = {};
  Mesh* m = nullptr;
  if (Fill(&px, plus, 6) && Fill(&mx, plus, 6) && Fill(&my, minusY, 6) && Fill(&cross, square, 5)) {
    EngMirrorPointsX(mx.pointCount, mx.first);
    m = EngBuildSweptMesh(&px, &mx, &px, &my, &cross, 0, 0);
  }
  EngFreeContourList(&px);
  EngFreeContourList(&mx);
  EngFreeContourList(&my);
  EngFreeContourList(&cross);
  return m;
}

}  // namespace

Mesh* EngBuildSphereMesh(int points, int segments) {
  if (points < 2 || points > 1024) return nullptr;
  ProfilePoint local[1024];
  const float pi = 3.1415927f;
  for (int k = 0; k < points; ++k) {
    const float a = (float)k * pi / (float)(points - 1);
    local[k] = k + 1 < points ? ProfilePoint{std::sin(a), std::cos(a), kS} : ProfilePoint{0, -1, kS};
  }
  Mesh* m = FromProfile(local, points, segments, Lathe::kRevolve);
  if (!m) return nullptr;
  // The poles: the first and last row of every column.
  const int rows = points, columns = m->vertexCount / rows;
  for (int c = 0; c < columns; ++c) {
    const int top = c * rows, bottom = c * rows + rows - 1;
    m->vertexFlags[top] = kVertexSmooth;
    m->normals[top] = {0, 0, 1};
    m->vertexFlags[bottom] = kVertexSmooth;
    m->normals[bottom] = {0, 0, -1};
  }
  return m;
}

Mesh* EngBuildCylinderMesh(int segments) { return FromProfile(kCylinderProfile, 4, segments, Lathe::kRevolve); }

Mesh* EngBuildConeMesh(int segments) { return FromProfile(kConeProfile, 3, segments, Lathe::kRevolve); }

Mesh* EngGetSphereMesh() {
  return Shared(&gSphereMesh, [] { return EngBuildSphereMesh(12, 12); });
}
Mesh* EngGetCoarseSphereMesh() { return Shared(&gCoarseSphereMesh, MakeCoarseSphere); }
Mesh* EngGetCylinderMesh() {
  return Shared(&gCylinderMesh, [] { return EngBuildCylinderMesh(12); });
}
Mesh* EngGetCoarseCylinderMesh() {
  return Shared(&gCoarseCylinderMesh, [] { return FromProfile(kCylinderProfile, 4, 8, Lathe::kSweep); });
}
Mesh* EngGetConeMesh() {
  return Shared(&gConeMesh, [] { return EngBuildConeMesh(12); });
}
Mesh* EngGetCoarseConeMesh() {
  return Shared(&gCoarseConeMesh, [] { return FromProfile(kConeProfile, 3, 8, Lathe::kSweep); });
}
Mesh* EngGetCubeMesh() { return Shared(&gCubeMesh, MakeCube); }
Mesh* EngGetPointLightMesh() { return Shared(&gPointLightMesh, MakePointLight); }
Mesh* EngGetSpotLightMesh() { return Shared(&gSpotLightMesh, MakeSpotLight); }
Mesh* EngGetCameraMesh() { return Shared(&gCameraMesh, MakeCamera); }

// The primitives' meshes, shared by every object of their type (the cube's
// is also the other primitives' box mesh).
static bool IsSharedPrimitiveMesh(const Mesh* m) {
  const Mesh* shared[] = {gPlaneMesh,          gSquareMesh,     gSphereMesh,    gCoarseSphereMesh,
                          gCylinderMesh,       gCoarseCylinderMesh, gConeMesh,  gCoarseConeMesh,
                          gCubeMesh,           gPointLightMesh, gSpotLightMesh, gCameraMesh,
                          gHiResSphere,        gHiResCylinder,  gHiResCone};
  for (const Mesh* s : shared)
    if (s && s == m) return true;
  return false;
}

Mesh* EngGetHiResPrimitiveMesh(Mesh* mesh) {
  if (!gHiResSphere) gHiResSphere = EngBuildSphereMesh(36, 36);
  if (!gHiResCylinder) gHiResCylinder = EngBuildCylinderMesh(36);
  if (!gHiResCone) gHiResCone = EngBuildConeMesh(36);
  if (!mesh) return mesh;
  if (mesh == gSphereMesh && gHiResSphere) return gHiResSphere;
  if (mesh == gCylinderMesh && gHiResCylinder) return gHiResCylinder;
  if (mesh == gConeMesh && gHiResCone) return gHiResCone;
  return mesh;
}
