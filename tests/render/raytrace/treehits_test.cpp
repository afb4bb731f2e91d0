// The mesh tree's hits pinned bit for bit: every face number, distance,
// point, normal and smooth-normal corner of a table of scenes and rays
// (random rays, rays aimed exactly at vertices, rays running along edges,
// rays parallel to the axes on the split planes, rays starting inside the
// mesh) folds into one hash per scene.  The hashes were taken from the
// straightforward recursive walk the tree had first, then again once rays
// lying in a split plane walked both of its sides (only those rays' hits
// changed); any change in the walk, the leaf test or the record it makes
// changes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/primmesh.h"
#include "fixture.h"
#include "render/meshtree.h"
#include "render/raycast.h"

namespace {

const Vec3* TorusAt(Vec3* out, int column, int row, void*) {
  const float u = (float)column / 100.0f * 6.2831853f, v = (float)row / 25.0f * 6.2831853f;
  const float r = 1.0f + 0.35f * std::cos(v);
  *out = {r * std::cos(u), r * std::sin(u), 0.35f * std::sin(v)};
  return out;
}

// A flat 10 x 10 grid of unit quads in z = 0 from -5 to 5: edges and
// vertices lie exactly on whole numbers, where the splits fall too.
const Vec3* FlatGridAt(Vec3* out, int column, int row, void*) {
  *out = {(float)column - 5.0f, (float)row - 5.0f, 0.0f};
  return out;
}

// A wavy sheet: faces that are not planar quads in every direction.
const Vec3* WaveAt(Vec3* out, int column, int row, void*) {
  const float x = (float)column * 0.25f - 2.0f, y = (float)row * 0.25f - 2.0f;
  *out = {x, y, 0.3f * std::sin(2.0f * x) * std::cos(1.5f * y)};
  return out;
}

// Triangles, a pentagon, a face given twice and a face lying exactly in a
// plane of another's edges.
Mesh* MixedFaces() {
  return rtest::FacesMesh({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                           {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                           {{-1, -1, 0.5f}, {0, -1.5f, 0.5f}, {1, -1, 0.5f}, {0.6f, 0, 0.5f}, {-0.6f, 0, 0.5f}},
                           {{-1, -1, 0.5f}, {0, -1.5f, 0.5f}, {1, -1, 0.5f}, {0.6f, 0, 0.5f}, {-0.6f, 0, 0.5f}},
                           {{0, 0, -1}, {0, 1, -1}, {0, 1, 1}, {0, 0, 1}},
                           {{-2, -2, -1}, {2, -2, -1}, {2, 2, -1}, {-2, 2, -1}}});
}

struct Scene {
  const char* name;
  Mesh* (*make)();
  uint64_t want;
};

struct Hash {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 1099511628211ull;
    }
  }
  template <class T>
  void Add(const T& v) {
    Bytes(&v, sizeof v);
  }
};

// A small generator of its own, so the rays do not depend on the standard
// library's distributions.
struct Lcg {
  uint32_t s;
  float Next() {  // 0 .. 1
    s = s * 1664525u + 1013904223u;
    return (float)(s >> 8) / 16777216.0f;
  }
  float In(float lo, float hi) { return lo + (hi - lo) * Next(); }
};

Ray MakeRay(Vec3 o, Vec3 d) { return Ray{{o.x, o.y, o.z, 1}, {d.x, d.y, d.z, 0}}; }

std::vector<Ray> RaysFor(const Mesh* m) {
  Box3 box;
  EngMeshBounds(m, &box);
  const float cx = (box.xMin + box.xMax) * 0.5f, cy = (box.yMin + box.yMax) * 0.5f,
              cz = (box.zMin + box.zMax) * 0.5f;
  const float ex = box.xMax - box.xMin, ey = box.yMax - box.yMin, ez = box.zMax - box.zMin;
  const float far = 2.0f * (ex + ey + ez) + 1.0f;
  Lcg g{12345u + m->faceCount};
  std::vector<Ray> rays;
  // From far outside towards random points of the box.
  for (int i = 0; i < 400; ++i) {
    const Vec3 o = {cx + g.In(-far, far), cy + g.In(-far, far), cz + g.In(-far, far)};
    const Vec3 at = {g.In(box.xMin, box.xMax), g.In(box.yMin, box.yMax), g.In(box.zMin, box.zMax)};
    rays.push_back(MakeRay(o, {at.x - o.x, at.y - o.y, at.z - o.z}));
  }
  // From inside the box in random directions.
  for (int i = 0; i < 200; ++i) {
    const Vec3 o = {g.In(box.xMin, box.xMax), g.In(box.yMin, box.yMax), g.In(box.zMin, box.zMax)};
    Vec3 d = {g.In(-1, 1), g.In(-1, 1), g.In(-1, 1)};
    rays.push_back(MakeRay(o, d));
  }
  // Exactly at vertices, and along edges from before their first end.
  const int step = m->vertexCount > 150 ? m->vertexCount / 150 : 1;
  for (int v = 0; v < m->vertexCount; v += step) {
    const Vec3 p = m->positions[v];
    const Vec3 o = {cx + g.In(-far, far), cy + g.In(-far, far), cz + far};
    rays.push_back(MakeRay(o, {p.x - o.x, p.y - o.y, p.z - o.z}));
    rays.push_back(MakeRay({p.x, p.y, p.z + far}, {0, 0, -1}));
  }
  const int estep = m->edgeCount > 150 ? m->edgeCount / 150 : 1;
  for (int e = 0; e < m->edgeCount; e += estep) {
    const Vec3 a = m->positions[m->edges[e].v0], b = m->positions[m->edges[e].v1];
    const Vec3 d = {b.x - a.x, b.y - a.y, b.z - a.z};
    rays.push_back(MakeRay({a.x - 1.5f * d.x, a.y - 1.5f * d.y, a.z - 1.5f * d.z}, d));
    // Across the edge's midpoint, from above.
    const Vec3 mid = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    rays.push_back(MakeRay({mid.x + 0.5f, mid.y - 0.25f, mid.z + far}, {-0.5f, 0.25f, -far}));
  }
  // Parallel to each axis, on a lattice through the box (whole and half
  // steps, so some lie on split planes).
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j) {
      const float u = (float)i / 8.0f, w = (float)j / 8.0f;
      const float x = box.xMin + u * ex, y = box.yMin + w * ey, z = box.zMin + w * ez;
      rays.push_back(MakeRay({x, y, box.zMax + 1}, {0, 0, -1}));
      rays.push_back(MakeRay({x, box.yMin - 1, z}, {0, 1, 0}));
      rays.push_back(MakeRay({box.xMax + 1, box.yMin + u * ey, z}, {-1, 0, 0}));
    }
  return rays;
}

// Slanting rays through points whose coordinates are vertex coordinates
// (the splits fall on the faces' bounds, so on vertex coordinates), with
// steps of 1, 2 or 1/2 along each axis: the distances to the splits along a
// ray often come out exactly equal to each other and to the ends of the
// stretch being walked, where the walk chooses between its sides.
std::vector<Ray> SplitCornerRays(const Mesh* m) {
  Lcg g{777u + m->faceCount};
  auto vertex = [&] {
    const int v = (int)(g.Next() * (float)m->vertexCount);
    return m->positions[v < m->vertexCount ? v : m->vertexCount - 1];
  };
  const float steps[] = {1.0f, -1.0f, 0.5f, -2.0f, 2.0f, -0.5f};
  auto step = [&] { return steps[(int)(g.Next() * 6.0f) % 6]; };
  std::vector<Ray> rays;
  for (int i = 0; i < 1500; ++i) {
    const Vec3 p = {vertex().x, vertex().y, vertex().z};
    const Vec3 d = {step(), step(), step()};
    rays.push_back(MakeRay({p.x - 4.0f * d.x, p.y - 4.0f * d.y, p.z - 4.0f * d.z}, d));
  }
  return rays;
}

struct Result {
  uint64_t hash;
  int hits;
  int rays;
};

Result Cast(Mesh* mesh, std::vector<Ray> (*raysFor)(const Mesh*)) {
  RndInstallRayHooks();
  SceneObject* object = EngNewObject(kObjMesh);
  object->objectMesh = mesh;
  Box3SetEmpty(&object->localBox);
  Hash hash;
  int hits = 0;
  const std::vector<Ray> rays = raysFor(mesh);
  for (const Ray& ray : rays) {
    HitRecord* h = nullptr;
    RndRayHitMesh(&ray, &h, object);
    if (!h) {
      hash.Add((int32_t)-1);
      continue;
    }
    ++hits;
    EXPECT_EQ(h->next, nullptr);
    hash.Add(h->distance);
    hash.Add(h->point);
    hash.Add(h->normal);
    hash.Add(h->entry);
    if (const MeshHitExtra* x = reinterpret_cast<const MeshHitExtra*>(h->extra)) {
      hash.Add(x->face);
      hash.Add(x->cornerCount);
      for (int i = 0; i < x->cornerCount && i < 4; ++i) {
        hash.Add(x->corners[i]);
        hash.Add(x->vertices[i]);
      }
      if (x->cornerCount) hash.Add(x->point);
    }
    RndReleaseHitList(h);
  }
  EngDisposeMesh(&object->objectMesh);
  object->objectMesh = nullptr;
  EngDeleteObjectChain(object);
  return {hash.h, hits, (int)rays.size()};
}

// Casts the scene's rays and expects its hash.
void ExpectHash(const Scene& s, std::vector<Ray> (*raysFor)(const Mesh*)) {
  Mesh* mesh = s.make();
  ASSERT_NE(mesh, nullptr) << s.name;
  const Result r = Cast(mesh, raysFor);
  // Enough hits and misses that the hash says something.
  EXPECT_GT(r.hits, r.rays / 8) << s.name;
  EXPECT_LT(r.hits, r.rays) << s.name;
  std::printf("%s: %d of %d rays hit, hash 0x%016llx\n", s.name, r.hits, r.rays, (unsigned long long)r.hash);
  EXPECT_EQ(r.hash, s.want) << s.name;
}

const Scene kHitScenes[] = {
    {"torus", [] { return EngBuildFunctionGridMesh(TorusAt, 101, 26, nullptr, 0, nullptr); }, 0x972c88b41c21d715ull},
    {"flat grid", [] { return EngBuildFunctionGridMesh(FlatGridAt, 11, 11, nullptr, 0, nullptr); }, 0x31b8e5b555ee92e1ull},
    {"wave", [] { return EngBuildFunctionGridMesh(WaveAt, 17, 17, nullptr, 0, nullptr); }, 0x68078c2d6ec2e0b5ull},
    {"sphere", [] { return EngBuildSphereMesh(12, 16); }, 0xd20092663d8a6e39ull},
    {"cylinder", [] { return EngBuildCylinderMesh(12); }, 0xcfa2d7fd06e54137ull},
    {"cone", [] { return EngBuildConeMesh(9); }, 0xd1f92ffc27bc0781ull},
    {"box", [] { return EngBuildBoxMesh(-1, 2, -0.5f, 0.5f, 0, 3); }, 0xc4873d8acd1c47b5ull},
    {"mixed faces", MixedFaces, 0x0598746ab5c61940ull},
};

// The walk's choice at a split whose distance equals an end of the stretch
// being walked (which sides, over which stretches), pinned on rays meeting
// many such splits: the hashes were taken from the walk that divided at
// every split and every face plane it met.
const Scene kSplitEndScenes[] = {
    {"torus", [] { return EngBuildFunctionGridMesh(TorusAt, 101, 26, nullptr, 0, nullptr); }, 0xf2bd18e45ec2668bull},
    {"flat grid", [] { return EngBuildFunctionGridMesh(FlatGridAt, 11, 11, nullptr, 0, nullptr); }, 0x82f4206f2aee96a4ull},
    {"wave", [] { return EngBuildFunctionGridMesh(WaveAt, 17, 17, nullptr, 0, nullptr); }, 0x4599558acd758056ull},
    {"sphere", [] { return EngBuildSphereMesh(12, 16); }, 0xdbbefc3c741d4f64ull},
    {"box", [] { return EngBuildBoxMesh(-1, 2, -0.5f, 0.5f, 0, 3); }, 0x6b626e241292ddc8ull},
};

TEST(MeshTreeHits, EveryHitAndDistanceStaysTheSameBitForBit) {
  for (const Scene& s : kHitScenes) ExpectHash(s, RaysFor);
}

TEST(MeshTreeHits, SplitsMetAtTheEndsOfTheStretchKeepTheirHits) {
  for (const Scene& s : kSplitEndScenes) ExpectHash(s, SplitCornerRays);
}

// The same hashes with the faces' outlines tested edge by edge (the path of
// processors without SSE2) instead of four edges at a time.
TEST(MeshTreeHits, OutlinesTestedEdgeByEdgeGiveTheSameHits) {
  RndSetPlainOutlineTest(true);
  for (const Scene& s : kHitScenes) ExpectHash(s, RaysFor);
  for (const Scene& s : kSplitEndScenes) ExpectHash(s, SplitCornerRays);
  RndSetPlainOutlineTest(false);
}

// The outline test four edges at a time against edge by edge, on outlines
// of three to five points (convex, concave, crossing itself, with level
// edges, collinear) and points on their vertices, on their edges, on the
// levels of their vertices and on a lattice around them.
TEST(MeshTreeHits, OutlineTestFourEdgesAtOnceAgreesWithEdgeByEdge) {
  struct Outline {
    int count;
    float x[5], y[5];
  };
  const Outline outlines[] = {
      {3, {0, 1, 0}, {0, 0, 1}},
      {3, {0, 2, 1}, {0, 0, 0}},  // collinear
      {4, {-1, 1, 1, -1}, {-1, -1, 1, 1}},
      {4, {0, 2, 0.5f, 0}, {0, 1, 0.5f, 2}},        // concave
      {4, {0, 1, 0, 1}, {0, 1, 1, 0}},              // crossing itself
      {4, {0.1f, 0.7f, 0.9f, 0.3f}, {0.2f, 0.2f, 0.6f, 0.9f}},
      {5, {-1, 0, 1, 0.6f, -0.6f}, {-1, -1.5f, -1, 0, 0}},
      {5, {0, 3, 3, 1.5f, 0}, {0, 0, 2, 0.5f, 2}},  // concave
  };
  int inside = 0, tested = 0;
  for (const Outline& o : outlines) {
    std::vector<Vec2> points;
    float x0 = o.x[0], x1 = o.x[0], y0 = o.y[0], y1 = o.y[0];
    for (int i = 0; i < o.count; ++i) {
      const int j = (i + 1) % o.count;
      points.push_back({o.x[i], o.y[i]});
      points.push_back({(o.x[i] + o.x[j]) * 0.5f, (o.y[i] + o.y[j]) * 0.5f});
      points.push_back({o.x[i] + (o.x[j] - o.x[i]) * 0.3f, o.y[i] + (o.y[j] - o.y[i]) * 0.3f});
      x0 = std::min(x0, o.x[i]), x1 = std::max(x1, o.x[i]), y0 = std::min(y0, o.y[i]), y1 = std::max(y1, o.y[i]);
    }
    for (int i = 0; i <= 24; ++i)
      for (int j = 0; j <= 24; ++j) {
        const float px = x0 - 0.5f + (x1 - x0 + 1.0f) * (float)i / 24.0f;
        points.push_back({px, y0 - 0.5f + (y1 - y0 + 1.0f) * (float)j / 24.0f});
        points.push_back({px, o.y[j % o.count]});
      }
    for (const Vec2& p : points) {
      const bool plain = RndPointInSmallOutline(o.x, o.y, o.count, p.x, p.y, true);
      EXPECT_EQ(RndPointInSmallOutline(o.x, o.y, o.count, p.x, p.y, false), plain)
          << o.count << " points, at " << p.x << "," << p.y;
      inside += plain;
      ++tested;
    }
  }
  EXPECT_GT(inside, tested / 8);
  EXPECT_LT(inside, tested);
}

// Casts `keep`'s rays of RaysFor(mesh) through the tree and through every
// face, expecting the tree's nearest hit wherever the nearest face is
// clearly nearer than the next; the number of such rays.
int ExpectTreeAgrees(Mesh* mesh, bool (*keep)(const Ray&)) {
  RndInstallRayHooks();
  SceneObject* object = EngNewObject(kObjMesh);
  object->objectMesh = mesh;
  Box3SetEmpty(&object->localBox);
  int agree = 0, index = 0;
  for (const Ray& ray : RaysFor(mesh)) {
    ++index;
    if (!keep(ray)) continue;
    HitRecord* tree = nullptr;
    RndRayHitMesh(&ray, &tree, object);
    HitRecord* all = nullptr;
    RndRayHitMeshFaces(&ray, &all, object);
    // Every face: the nearest at t >= 0.001, and the one after it.
    double best = -1.0, second = 1e30;
    for (HitRecord* h = all; h; h = h->next) {
      if (h->distance < kRndMinHitDistance) continue;
      if (best < 0 || h->distance < best) {
        second = best < 0 ? 1e30 : best;
        best = h->distance;
      } else if (h->distance < second) {
        second = h->distance;
      }
    }
    if (best >= 0 && second - best > 1e-4 && tree) {
      EXPECT_EQ(tree->distance, best) << mesh->faceCount << " ray " << index << " d " << ray.direction.x << ","
                                      << ray.direction.y << "," << ray.direction.z;
      ++agree;
    }
    RndReleaseHitList(tree);
    RndReleaseHitList(all);
  }
  EngDisposeMesh(&object->objectMesh);
  object->objectMesh = nullptr;
  EngDeleteObjectChain(object);
  return agree;
}

// The tree's nearest hit is the nearest hit of all faces wherever the
// nearest face is clearly nearer than the next, on the same rays.  Rays
// with a zero direction component are left out here (a ray along an edge
// or touching a face's border can meet it by the tolerance in one cast and
// not in the other); the next test takes the rays parallel to an axis.
TEST(MeshTreeHits, TreeAgreesWithEveryFaceOnTheSameRays) {
  Mesh* meshes[] = {EngBuildFunctionGridMesh(TorusAt, 101, 26, nullptr, 0, nullptr),
                    EngBuildFunctionGridMesh(WaveAt, 17, 17, nullptr, 0, nullptr), EngBuildCylinderMesh(12),
                    MixedFaces()};
  for (Mesh* mesh : meshes)
    EXPECT_GT(ExpectTreeAgrees(mesh, [](const Ray& r) {
                return r.direction.x != 0 && r.direction.y != 0 && r.direction.z != 0;
              }),
              50);
}

// A ray parallel to an axis that lies in a split plane meets faces of both
// sides there (those starting in the plane belong to the upper side only):
// the tree walks both and gives the nearest hit every face gives.  Walking
// the lower side alone missed whole faces of the cylinder (3 for 1).
TEST(MeshTreeHits, AxisRaysInASplitPlaneMeetTheFacesOfBothSides) {
  Mesh* meshes[] = {EngBuildFunctionGridMesh(WaveAt, 17, 17, nullptr, 0, nullptr), EngBuildCylinderMesh(12)};
  for (Mesh* mesh : meshes)
    EXPECT_GT(ExpectTreeAgrees(mesh, [](const Ray& r) {
                return (r.direction.x == 0) + (r.direction.y == 0) + (r.direction.z == 0) == 2;
              }),
              20);
}

// The tree keeps the faces' vertex lists, not their positions: a mesh
// whose vertices move in place after the tree was built (the manipulators
// are edited so) is hit where its faces are now, as every-face casts find.
TEST(MeshTreeHits, VerticesMovedAfterTheBuildAreHitWhereTheyAreNow) {
  Mesh* mesh = rtest::FacesMesh({{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                                 {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}});
  RndInstallRayHooks();
  SceneObject* object = EngNewObject(kObjMesh);
  object->objectMesh = mesh;
  Box3SetEmpty(&object->localBox);
  const Ray down = MakeRay({0.5f, 0.5f, 5}, {0, 0, -1});
  HitRecord* h = nullptr;
  RndRayHitMesh(&down, &h, object);  // builds the tree
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->distance, 4.0);
  RndReleaseHitList(h);
  ASSERT_NE(mesh->searchTree, nullptr);
  // The upper square shrinks to a quarter around (-0.5, -0.5), in its plane.
  for (int i = 4; i < 8; ++i) {
    mesh->positions[i].x = mesh->positions[i].x * 0.5f - 0.5f;
    mesh->positions[i].y = mesh->positions[i].y * 0.5f - 0.5f;
  }
  const struct {
    float x, y;
    double want;
  } cases[] = {{0.5f, 0.5f, 5.0}, {-0.5f, -0.5f, 4.0}, {-0.9f, -0.1f, 4.0}, {0.9f, -0.9f, 5.0}};
  for (const auto& c : cases) {
    const Ray ray = MakeRay({c.x, c.y, 5}, {0, 0, -1});
    HitRecord* tree = nullptr;
    RndRayHitMesh(&ray, &tree, object);
    ASSERT_NE(tree, nullptr) << c.x << "," << c.y;
    EXPECT_EQ(tree->distance, c.want) << c.x << "," << c.y;
    RndReleaseHitList(tree);
  }
  EngDisposeMesh(&object->objectMesh);
  object->objectMesh = nullptr;
  EngDeleteObjectChain(object);
}

}  // namespace
