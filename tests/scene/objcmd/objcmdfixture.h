// Shared set-up of the object command tests: the resource library, a scene
// frame for the error boxes, the scene hooks and the undo records'
// hooks, and a readable description of the whole object tree so that a
// test can compare the scene before an edit with the scene after its undo.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/edit/edithooks.h"
#include "app/edit/notify.h"
#include "app/edit/undorec.h"
#include "engine/keys.h"
#include "engine/outline.h"
#include "engine/tree.h"
#include "mac/shellhooks.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/objedit.h"
#include "scene/undo.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/scene/edit/editfixture.h"

namespace objcmdtest {

// The text dialog's scripted answer: the text, face, depth and bevel it
// leaves in the record on OK.
struct TextAnswer {
  bool ok = true;
  std::string text = "AB";
  std::string face;  // empty: unchanged
  float depth = -1;  // negative: unchanged
  BevelParams bevel = {0, 0, 0.05f, 0.2f};
  bool setBevel = false;
  int calls = 0;
};
inline TextAnswer& Answer() {
  static TextAnswer answer;
  return answer;
}

inline int32_t ScriptedTextDialog(TextDialogRecord* r) {
  TextAnswer& a = Answer();
  ++a.calls;
  if (!a.ok) return 0;
  std::snprintf(r->text, sizeof r->text, "%s", a.text.c_str());
  if (!a.face.empty()) std::snprintf(r->font->font.lfFaceName, sizeof r->font->font.lfFaceName, "%s", a.face.c_str());
  if (a.depth >= 0) r->depth = a.depth;
  if (a.setBevel) r->bevel = a.bevel;
  return 1;
}

inline std::string F(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.5f", v);
  return b;
}
inline std::string V(const Vec3& v) { return "(" + F(v.x) + "," + F(v.y) + "," + F(v.z) + ")"; }

// One object: name, type, flags, transform, shown switch, keys, and its
// mesh's vertex count and bounds.
inline std::string DescribeObject(const SceneObject* o) {
  std::string s = scenefx::Name(o->name) + " type " + std::to_string(o->type) + " flags " +
                  std::to_string(o->flagsA) + "/" + std::to_string(o->flagsB) + " shown " +
                  std::to_string(o->shown);
  const ObjectTransform& t = o->transform;
  s += " size " + V(t.size) + " offset " + V(t.centreOffset) + " scale " + V(t.scale) + " rot " +
       V(t.rotation) + " pos " + V(t.position);
  for (const ObjectLimits* l : {&o->rotationLimits, &o->positionLimits, &o->scaleLimits})
    s += " limits " + std::to_string(l->on) + V(l->minimum) + V(l->maximum);
  int keys = 0;
  for (AnimKey k = o->keys; k; k = (*k)->next) ++keys;
  s += " keys " + std::to_string(keys);
  if (const Mesh* m = o->objectMesh) {
    Vec3 lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
    for (int i = 0; i < m->vertexCount; ++i) {
      const Vec3& p = m->positions[i];
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    s += " mesh " + std::to_string(m->vertexCount) + "v " + std::to_string(m->faceCount) + "f " + V(lo) + V(hi);
  }
  return s;
}

// The tree below `first` with its siblings, one object a line, indented by
// depth.
inline void DescribeChain(const SceneObject* first, int depth, std::string* out) {
  for (const SceneObject* o = first; o; o = o->next) {
    *out += std::string((size_t)depth * 2, ' ') + DescribeObject(o) + "\n";
    DescribeChain(o->firstChild, depth + 1, out);
  }
}
inline std::string DescribeScene() {
  std::string out;
  DescribeChain(EngGetSceneRoot(), 0, &out);
  std::string problem = scenefx::CheckTree(EngGetSceneRoot());
  if (!problem.empty()) out += "BROKEN: " + problem + "\n";
  return out;
}

inline int ChainLength(SceneObject* head) {
  int n = 0;
  for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) ++n;
  return n;
}

class ObjCmdTest : public edittest::EditTest {
 protected:
  void SetUp() override {
    edittest::EditTest::SetUp();
    // A real window as the scene frame, so that error boxes have an owner.
    ASSERT_TRUE(scenetest::OpenSceneFrame("ObjCmdTestFrame"));
    scenefx::ResetSceneModel();
    RndInstallTypeHooks();
    RndInstallViewHooks();
    EditInstallSceneHooks();
    EditInstallUndoHooks();
    UndoReset();
    Answer() = TextAnswer{};
    gObjEditHooks.textDlgRun = ScriptedTextDialog;
    EngSetCurrentTime(0.0f);
  }
  void TearDown() override {
    UndoReset();
    gObjEditHooks = ObjEditHooks{};
    scenefx::ResetSceneModel();
    EngPurgeOutlines();
    scenetest::CloseSceneFrame();
    edittest::EditTest::TearDown();
  }

  // A text made by New Text with the scripted dialog.
  SceneObject* NewText(const std::string& text, int32_t centre = 0) {
    Answer().text = text;
    SceneObject* head = nullptr;
    EXPECT_EQ(EditCreateTextObject(&head, centre), 0);
    Answer() = TextAnswer{};
    return head;
  }
  // A primitive (or light, camera) with its default geometry at the top
  // level or under the parent.
  static SceneObject* Add(int16_t type, const char* name, SceneObject* parent = nullptr) {
    SceneObject* o = EngNewObject(type);
    EXPECT_NE(o, nullptr);
    if (!o) return nullptr;
    scenefx::SetName(o->name, name);
    if (type == kObjLight || type == kObjCamera) gEngSceneHooks.rebuildMesh(o);
    EXPECT_EQ(EditInsertObject(o, parent, 0, 0), 0);
    EngSetKeyAtCurrentTime(o, kKeyAllChannels);
    return o;
  }
  // The font New Text starts with.
  static const LOGFONTA& TextRecordFont() {
    static LOGFONTA f = [] {
      LOGFONTA l = {};
      l.lfHeight = -18;
      std::strcpy(l.lfFaceName, "DejaVu Sans");
      return l;
    }();
    return f;
  }
  static SceneObject* Find(const char* name) {
    Str255 s;
    s[0] = (unsigned char)std::strlen(name);
    std::memcpy(s + 1, name, s[0]);
    SceneObject* o = nullptr;
    EngFindObjectByName(s, &o);
    return o;
  }
};

}  // namespace objcmdtest
