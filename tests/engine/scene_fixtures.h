// Shared set-up of the scene model tests: every test starts and ends with an
// empty scene, empty surface, light and selection lists, no hooks and time 0.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/keys.h"
#include "engine/light.h"
#include "engine/object.h"
#include "engine/primmesh.h"
#include "engine/selection.h"
#include "engine/surface.h"
#include "engine/tree.h"
#include "mac/strings.h"

namespace scenefx {

inline void SetName(unsigned char* field, const std::string& text) {
  field[0] = (unsigned char)text.size();
  for (size_t i = 0; i < text.size(); ++i) field[1 + i] = (unsigned char)text[i];
}

inline std::string Name(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

// "" when the object has the box mesh of its object mesh's bounds, array
// for array as EngBuildBoxMesh makes it; otherwise what differs.
inline std::string BoxMeshDiffers(const SceneObject* o) {
  const Mesh* m = o->boxMesh;
  if (!m || !o->objectMesh) return "no box mesh or no object mesh";
  Box3 b;
  EngMeshBounds(o->objectMesh, &b);
  Mesh* want = EngBuildBoxMesh(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax);
  if (!want) return "no memory for the box to compare with";
  std::string r;
  if (m->vertexCount != 8 || m->edgeCount != 12 || m->faceCount != 6) r = "counts";
  else if (m->twoSided != want->twoSided || m->keepFirstFace != want->keepFirstFace ||
           m->startCap != want->startCap || m->endCap != want->endCap)
    r = "flag words";
  else if (std::memcmp(m->positions, want->positions, 8 * sizeof(Vec3)) != 0) r = "positions";
  else if (std::memcmp(m->normals, want->normals, 8 * sizeof(Vec3)) != 0) r = "normals";
  else if (std::memcmp(m->vertexFlags, want->vertexFlags, 8) != 0) r = "vertex flags";
  else if (std::memcmp(m->edges, want->edges, 12 * sizeof(MeshEdge)) != 0) r = "edges";
  else if (std::memcmp(m->faces, want->faces, 6 * sizeof(MeshFace)) != 0) r = "faces";
  EngDisposeMesh(&want);
  return r.empty() ? r : r + " of " + Name(o->name);
}

inline void ResetSceneModel() {
  EngClearSelection();
  EngDeleteScene();
  for (Surface s = EngGetSurfaceList(); s;) {
    Surface next = (*s)->next;
    EngDisposeSurface(s);
    s = next;
  }
  EngSetSurfaceList(nullptr);
  EngSetLightList(nullptr);
  EngFreeScratchSurface();
  gEngSceneHooks = EngSceneHooks{};
  EngSetCurrentTime(0.0f);
  EngSetAutoSurface(0);
  EngClearReplacedKeyMark();
}

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSceneModel(); }
  void TearDown() override { ResetSceneModel(); }

  static SceneObject* Make(int16_t type, const std::string& name) {
    SceneObject* o = EngNewObject(type);
    if (o) SetName(o->name, name);
    return o;
  }
};

// Walks the links below a chain and reports the first inconsistency: back
// links, operand flags, and no object reached twice.
inline std::string CheckChain(const SceneObject* first, const SceneObject* holder, int16_t flag,
                              std::set<const SceneObject*>* seen) {
  const SceneObject* prev = nullptr;
  for (const SceneObject* o = first; o; prev = o, o = o->next) {
    if (!seen->insert(o).second) return "object reached twice: " + Name(o->name);
    const SceneObject* wantBack = prev ? prev : holder;
    if (o->back != wantBack) return "bad back link at " + Name(o->name);
    if (o->operandFlag != flag) return "bad operand flag at " + Name(o->name);
    std::string r = CheckChain(o->firstChild, o, flag, seen);
    if (!r.empty()) return r;
    if (o->type == kObjBoolean) {
      for (int i = 0; i < 2; ++i) {
        r = CheckChain(o->operand[i], o, 1, seen);
        if (!r.empty()) return r;
      }
    }
  }
  return "";
}

inline std::string CheckTree(const SceneObject* root) {
  std::set<const SceneObject*> seen;
  return CheckChain(root, nullptr, root ? root->operandFlag : 0, &seen);
}

}  // namespace scenefx
