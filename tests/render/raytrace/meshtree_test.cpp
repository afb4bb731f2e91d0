// Mesh search trees against the plain face-by-face test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/mesh.h"
#include "engine/object.h"
#include "engine/primmesh.h"
#include "fixture.h"
#include "mac/memory.h"
#include "render/meshtree.h"
#include "render/raycast.h"

namespace {

const Vec3* TorusVertex(Vec3* out, int column, int row, void*) {
  const float u = (float)column / 100.0f * 6.2831853f, v = (float)row / 25.0f * 6.2831853f;
  const float r = 1.0f + 0.35f * std::cos(v);
  *out = {r * std::cos(u), r * std::sin(u), 0.35f * std::sin(v)};
  return out;
}

// An object holding the mesh (not in the scene), freed with its mesh.
struct MeshObject {
  SceneObject* object;
  explicit MeshObject(Mesh* mesh) {
    RndInstallRayHooks();
    object = EngNewObject(kObjMesh);
    object->objectMesh = mesh;
    Box3SetEmpty(&object->localBox);
  }
  ~MeshObject() {
    EngDisposeMesh(&object->objectMesh);
    object->objectMesh = nullptr;
    EngDeleteObjectChain(object);
  }
};

Ray MakeRay(Vec3 o, Vec3 d) { return Ray{{o.x, o.y, o.z, 1}, {d.x, d.y, d.z, 0}}; }

// Every face, no limit: the smallest t >= 0.001, its face, and the
// smallest |t| of any crossing.
struct Brute {
  double t = -1.0;
  int face = -1;
  double nearestAbs = 1e30;
  double secondT = 1e30;
};

Brute BruteForce(const Ray& ray, const Mesh* mesh) {
  Brute b;
  for (uint16_t f = 0; f < mesh->faceCount; ++f) {
    HitRecord* h = nullptr;
    if (!RndMeshFaceHit(&ray, &h, mesh, f, 1e30)) continue;
    const double t = h->distance;
    if (std::fabs(t) < b.nearestAbs) b.nearestAbs = std::fabs(t);
    if (t >= 0.001) {
      if (b.t < 0 || t < b.t) {
        b.secondT = b.t < 0 ? 1e30 : b.t;
        b.t = t;
        b.face = f;
      } else if (t < b.secondT) {
        b.secondT = t;
      }
    }
    RndReleaseHitList(h);
  }
  return b;
}

int FaceOf(const HitRecord* h) {
  return h && h->extra ? reinterpret_cast<const MeshHitExtra*>(h->extra)->face : -1;
}

TEST(MeshTree, TreeHitEqualsTheNearestFaceOfAll) {
  MeshObject mo(EngBuildFunctionGridMesh(TorusVertex, 101, 26, nullptr, 0, nullptr));
  const Mesh* mesh = mo.object->objectMesh;
  ASSERT_NE(mesh, nullptr);
  ASSERT_GE(mesh->faceCount, 2500);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-1.6f, 1.6f), dir(-1.0f, 1.0f);
  int tested = 0, hits = 0;
  while (tested < 2000) {
    Vec3 o = {pos(rng), pos(rng), pos(rng) * 0.5f};
    Vec3 d = {dir(rng), dir(rng), dir(rng)};
    Vec3Normalize(&d);
    if (d.x == 0 && d.y == 0 && d.z == 0) continue;
    const Ray ray = MakeRay(o, d);
    const Brute b = BruteForce(ray, mesh);
    if (b.nearestAbs < 0.01) continue;  // origin too near a face
    ++tested;
    HitRecord* h = nullptr;
    RndRayHitMesh(&ray, &h, mo.object);
    if (b.t < 0) {
      EXPECT_EQ(h, nullptr) << "ray " << tested;
    } else {
      ++hits;
      ASSERT_NE(h, nullptr) << "ray " << tested;
      EXPECT_EQ(h->next, nullptr);
      EXPECT_NEAR(h->distance, b.t, 0.0001) << "ray " << tested;
      if (b.secondT - b.t > 0.0001) EXPECT_EQ(FaceOf(h), b.face) << "ray " << tested;
    }
    RndReleaseHitList(h);
  }
  EXPECT_GT(hits, 300);
  EXPECT_NE(mesh->searchTree, nullptr);
}

TEST(MeshTree, FacesBehindTheOriginDoNotHideTheHit) {
  // Face 0 lies behind the origin, face 1 in front: the running limit must
  // not fall to the negative distance of face 0.
  Mesh* m = rtest::FacesMesh({{{-1, -1, -2}, {1, -1, -2}, {1, 1, -2}, {-1, 1, -2}},
                              {{-1, -1, 3}, {1, -1, 3}, {1, 1, 3}, {-1, 1, 3}}});
  MeshObject mo(m);
  const Ray ray = MakeRay({0, 0, 0}, {0, 0, 1});
  HitRecord* h = nullptr;
  RndRayHitMeshFaces(&ray, &h, mo.object);
  bool front = false;
  for (HitRecord* r = h; r; r = r->next) front |= std::fabs(r->distance - 3.0) < 1e-6;
  EXPECT_TRUE(front);
  RndReleaseHitList(h);
}

// Splits stop at depth 6 for one face; the halves that still hold the
// face fold back into one leaf.
TEST(MeshTree, OneFaceEndsInOneLeafNoDeeperThanSix) {
  MeshObject mo(rtest::PolygonMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
  MeshTree* tree = RndBuildMeshTree(mo.object);
  ASSERT_NE(tree, nullptr);
  int32_t nodes, faces, depth;
  RndMeshTreeStats(tree, &nodes, &faces, &depth);
  EXPECT_LE(depth, kTreeLeafDepth);
  EXPECT_EQ(faces, 1);  // one leaf: no half was kept twice
  EXPECT_EQ(RndMeshTreeHeaderOf(tree)->form, kTreeCompact16);
  RndFreeMeshTree(tree);
}

TEST(MeshTree, ASplitThatSeparatesNothingCollapses) {
  // Three copies of one face: every half holds all of them.
  const std::vector<Vec3> f = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  MeshObject mo(rtest::FacesMesh({f, f, f}));
  MeshTree* tree = RndBuildMeshTree(mo.object);
  ASSERT_NE(tree, nullptr);
  int32_t nodes, faces, depth;
  RndMeshTreeStats(tree, &nodes, &faces, &depth);
  // Without the folding both halves of the last split would keep all three.
  EXPECT_EQ(faces, 3);
  EXPECT_LE(nodes, 2 * kTreeMaxDepth + 1);
  RndFreeMeshTree(tree);
}

TEST(MeshTree, LargeTreesUseWideOffsetsAndStillFindHits) {
  MeshObject mo(EngBuildFunctionGridMesh(TorusVertex, 101, 26, nullptr, 0, nullptr));
  MeshTree* tree = RndBuildMeshTree(mo.object);
  ASSERT_NE(tree, nullptr);
  MeshTreeHeader* h = RndMeshTreeHeaderOf(tree);
  int32_t nodes, faces, depth;
  RndMeshTreeStats(tree, &nodes, &faces, &depth);
  const int64_t size16 = kTreeNodeAreaOffset + 16LL * nodes + 2LL * faces;
  EXPECT_EQ(h->form, size16 < 65536 ? kTreeCompact16 : kTreeCompact32);
  EXPECT_EQ(h->size, h->form == kTreeCompact16 ? size16 : kTreeNodeAreaOffset + 20LL * nodes + 2LL * faces);
  EXPECT_LE(depth, kTreeMaxDepth);
  // Down onto the ring's top.
  const Ray ray = MakeRay({1.0f, 0.0f, 2.0f}, {0, 0, -1});
  HitRecord* hit = nullptr;
  RndRayMeshTraverse(&ray, &hit, tree, mo.object->objectMesh);
  ASSERT_NE(hit, nullptr);
  EXPECT_NEAR(hit->distance, 2.0 - 0.35, 0.01);
  RndReleaseHitList(hit);
  RndFreeMeshTree(tree);
}

// A build refused memory at any of its requests (the working storage, the
// block, the vertex lists) leaves no tree and
// the cast falls back to every face, with the same hit; the next cast with
// memory to spare builds the tree and hits the same face at the same
// distance.
TEST(MeshTree, ABuildRefusedMemoryAtAnyStepCastsEveryFaceAndBuildsNextTime) {
  MeshObject mo(EngBuildFunctionGridMesh(TorusVertex, 21, 8, nullptr, 0, nullptr));
  Mesh* mesh = mo.object->objectMesh;
  const Ray ray = MakeRay({1.0f, 0.1f, 2.0f}, {0.01f, 0.02f, -1});
  const Brute want = BruteForce(ray, mesh);
  ASSERT_GT(want.t, 0.0);
  int refused = 0;
  for (int32_t allowed = 0; allowed < 64; ++allowed) {
    ASSERT_EQ(mesh->searchTree, nullptr);
    TbLimitAllocations(allowed);
    HitRecord* h = nullptr;
    RndRayHitMesh(&ray, &h, mo.object);
    const bool built = mesh->searchTree != nullptr;
    TbLimitAllocations(-1);
    if (!built) {
      ++refused;
      // The every-face cast may itself have been refused its records.
      if (h) EXPECT_EQ(h->distance, want.t) << allowed;
      RndReleaseHitList(h);
      RndRayHitMesh(&ray, &h, mo.object);
      ASSERT_NE(mesh->searchTree, nullptr) << allowed;
    }
    ASSERT_NE(h, nullptr) << allowed;
    EXPECT_EQ(h->distance, want.t) << allowed;
    EXPECT_EQ(FaceOf(h), want.face) << allowed;
    RndReleaseHitList(h);
    RndDisposeSearchTree(mesh->searchTree);
    ASSERT_EQ(mesh->searchTree, nullptr);
    if (built) break;
  }
  // Refused at several steps before a build went through.
  EXPECT_GT(refused, 3);
}

TEST(MeshTree, StartingInsideTheBoxSkipsAFaceThroughTheOrigin) {
  MeshObject mo(rtest::FacesMesh({{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                                  {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}}));
  const Ray ray = MakeRay({0, 0, 0}, {0, 0, 1});
  HitRecord* h = nullptr;
  RndRayHitMesh(&ray, &h, mo.object);
  ASSERT_NE(h, nullptr);
  EXPECT_NEAR(h->distance, 1.0, 1e-6);
  RndReleaseHitList(h);
}

TEST(MeshTree, RingKeepsMostRecentFirstAndTrimsTheOldest) {
  MeshTree* a = RndNewMeshTree(nullptr, nullptr);
  MeshTree* b = RndNewMeshTree(nullptr, nullptr);
  MeshTree* c = RndNewMeshTree(nullptr, nullptr);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(RndMeshTreeHead(), c);
  RndMeshTreeTouch(a);
  EXPECT_EQ(RndMeshTreeHead(), a);
  MeshTree* owned = b;
  RndMeshTreeHeaderOf(b)->owner = &owned;
  int32_t count = 100;
  RndMeshTreeTrim(&count);  // b is now the least recently used
  EXPECT_EQ(owned, nullptr);
  EXPECT_EQ(count, 99);
  RndDisposeSearchTree(c);
  RndDisposeSearchTree(a);
  EXPECT_EQ(RndMeshTreeHead(), nullptr);
}

TEST(MeshTree, DisposingTheMeshFreesItsTree) {
  MeshObject mo(rtest::PolygonMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}));
  const Ray ray = MakeRay({0, 0, 5}, {0, 0, -1});
  HitRecord* h = nullptr;
  RndRayHitMesh(&ray, &h, mo.object);
  RndReleaseHitList(h);
  EXPECT_EQ(RndMeshTreeHead(), mo.object->objectMesh->searchTree);
  EngDisposeMesh(&mo.object->objectMesh);
  EXPECT_EQ(RndMeshTreeHead(), nullptr);
}

TEST(MeshTree, SmoothNormalAtAVertexIsThatVertexNormal) {
  Mesh* m = rtest::PolygonMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  m->faces[0].flags |= kFaceSmooth;
  m->normals[0] = {1, 0, 0};
  m->normals[1] = {0, 1, 0};
  m->normals[2] = {0, 0, 1};
  for (int i = 0; i < 3; ++i) m->vertexFlags[i] = kVertexSmooth;
  MeshObject mo(m);
  struct Probe {
    Vec3 at;
    Vec3 want;
  };
  const Probe probes[] = {{{0.001f, 0.001f, 0}, {1, 0, 0}},
                          {{0.998f, 0.001f, 0}, {0, 1, 0}},
                          {{0.001f, 0.998f, 0}, {0, 0, 1}}};
  for (const Probe& p : probes) {
    const Ray ray = MakeRay({p.at.x, p.at.y, 1}, {0, 0, -1});
    HitRecord* h = nullptr;
    ASSERT_EQ(RndMeshFaceHit(&ray, &h, m, 0, 1e30), 1);
    Vec3 n;
    RndMeshHitNormal(mo.object, h, &n);
    EXPECT_NEAR(n.x, p.want.x, 0.01);
    EXPECT_NEAR(n.y, p.want.y, 0.01);
    EXPECT_NEAR(n.z, p.want.z, 0.01);
    RndReleaseHitList(h);
  }
}

TEST(MeshTree, FaceWithAHoleIsMissedInTheHole) {
  // One face of two loops: an outer square and an inner one walked the
  // other way.
  Mesh* m = EngNewMesh(8, 8, 1);
  const Vec3 pts[8] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0},
                       {-1, -1, 0}, {-1, 1, 0}, {1, 1, 0},  {1, -1, 0}};
  for (int i = 0; i < 8; ++i) m->positions[i] = pts[i];
  for (int i = 0; i < 4; ++i) {
    m->edges[i] = {(uint16_t)i, (uint16_t)((i + 1) % 4), 0};
    m->edges[4 + i] = {(uint16_t)(4 + i), (uint16_t)(4 + (i + 1) % 4), 0};
  }
  EngSetFaceEdgeCount(&m->faces[0], 8);
  for (int i = 0; i < 8; ++i) {
    EngFaceEdges(&m->faces[0])[i] = (uint16_t)i;
    EngFaceNeighbours(&m->faces[0])[i] = kNoFace;
  }
  EngMeshFaceNormals(m);
  MeshObject mo(m);
  const struct {
    float x, y;
    int hit;
  } probes[] = {{0, 0, 0}, {1.5f, 0, 1}, {0, -1.5f, 1}, {3, 0, 0}};
  for (const auto& p : probes) {
    const Ray ray = MakeRay({p.x, p.y, 1}, {0, 0, -1});
    HitRecord* h = nullptr;
    EXPECT_EQ(RndMeshFaceHit(&ray, &h, m, 0, 1e30), p.hit) << p.x << "," << p.y;
    RndReleaseHitList(h);
  }
}

}  // namespace
