#include "scene/clipboard.h"

#include <gtest/gtest.h>

#include "app/edit/objrebuild.h"
#include "app/edit/undorec.h"
#include "engine/evaluate.h"
#include "engine/keys.h"
#include "engine/outline.h"
#include "engine/selection.h"
#include "engine/tree.h"
#include "mac/memory.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/undo.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/scene/edit/editfixture.h"

namespace {

int TopLevelCount() {
  int n = 0;
  for (SceneObject* o = EngGetSceneRoot(); o; o = o->next) ++n;
  return n;
}

int SurfaceCount() {
  int n = 0;
  for (Surface s = EngGetSurfaceList(); s; s = (*s)->next) ++n;
  return n;
}

bool InSceneList(Surface s) {
  for (Surface c = EngGetSurfaceList(); c; c = (*c)->next)
    if (c == s) return true;
  return false;
}

class ClipboardTest : public edittest::EditTest {
 protected:
  void SetUp() override {
    edittest::EditTest::SetUp();
    scenefx::ResetSceneModel();
    RndInstallTypeHooks();
    RndInstallViewHooks();
    UndoReset();
    EditInitClipboard();
    red_ = NewSurface("Red", 1, 0, 0);
  }
  void TearDown() override {
    UndoReset();
    EditInitClipboard();
    scenefx::ResetSceneModel();
    edittest::EditTest::TearDown();
  }
  static Surface NewSurface(const char* name, float r, float g, float b) {
    Surface s = EngNewSurface();
    EngInitSurface(s, kSurfaceSingle);
    Str255 n;
    n[0] = (unsigned char)strlen(name);
    memcpy(n + 1, name, n[0]);
    EngSetSurfaceName(s, n);
    EngSetSurfaceColor(s, r, g, b);
    EngAddSurface(s);
    return s;
  }
  // An extruded outline object with its default outline, at the top level.
  SceneObject* AddExtrude(Surface surface) {
    SceneObject* o = EngNewObject(kObjExtrude);
    EXPECT_EQ(ObjRebuildMesh(o) & 0xFFFF, 1);
    o->surface = surface;
    EngAppendTopLevel(o);
    return o;
  }
  static Outline OutlineOf(SceneObject* o) { return (Outline)EngGetAttachment(o, kAttachOutline); }
  static void Select(SceneObject* o) {
    EngClearSelection();
    EngSelectObject(o);
  }

  Surface red_ = nullptr;
};

TEST_F(ClipboardTest, CopyMakesAPrivateTreeWithItsOwnSurfaceAndOutline) {
  SceneObject* o = AddExtrude(red_);
  Select(o);
  ASSERT_EQ(EditCopy(), 0);
  ObjClipboard* clip = EditClipboard();
  ASSERT_NE(clip->object, nullptr);
  EXPECT_NE(clip->object, o);
  EXPECT_EQ(EngGetParent(clip->object), nullptr);
  // The private copy refers to its own surface and outline only.
  ASSERT_NE(clip->surfaces, nullptr);
  EXPECT_EQ(clip->object->surface, clip->surfaces);
  EXPECT_FALSE(InSceneList(clip->object->surface));
  EXPECT_NE(OutlineOf(clip->object), OutlineOf(o));
  EXPECT_EQ(TopLevelCount(), 1);
  EXPECT_EQ(UndoLastKind(), kUndoCopy);
  EXPECT_TRUE(EditClipboardRefersTo(clip->object));
  EXPECT_FALSE(EditClipboardRefersTo(o));
  // The clipboard survives its source being deleted.
  EngUnlinkObject(o);
  EngDeleteObjectChain(o);
  EXPECT_EQ(EditPaste(), 0);
  EXPECT_EQ(TopLevelCount(), 1);
}

TEST_F(ClipboardTest, PastingTwiceGivesIndependentCopiesSharingEqualSurfaces) {
  SceneObject* o = AddExtrude(red_);
  Select(o);
  ASSERT_EQ(EditCopy(), 0);
  int surfaces = SurfaceCount();
  ASSERT_EQ(EditPaste(), 0);
  SceneObject* first = EngGetSelected(1);
  ASSERT_EQ(EditPaste(), 0);
  SceneObject* second = EngGetSelected(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(TopLevelCount(), 3);
  // The scene already holds an equal surface: both pastes use it.
  EXPECT_EQ(first->surface, red_);
  EXPECT_EQ(second->surface, red_);
  EXPECT_EQ(SurfaceCount(), surfaces);
  // Each paste has its own outline, listed in the scene.
  Outline a = OutlineOf(first), b = OutlineOf(second);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(a, OutlineOf(o));
  EXPECT_NE(a, OutlineOf(EditClipboard()->object));
  bool listed = false;
  for (Outline l = EngGetOutlineList(); l; l = (*l)->next) listed = listed || l == a;
  EXPECT_TRUE(listed);
  EXPECT_EQ(UndoLastKind(), kUndoPaste);
}

TEST_F(ClipboardTest, PasteCopiesASurfaceTheSceneNoLongerHolds) {
  SceneObject* o = AddExtrude(red_);
  Select(o);
  ASSERT_EQ(EditCopy(), 0);
  // The scene's surface changes: the clipboard's copy is no longer equal.
  EngSetSurfaceColor(red_, 0, 0, 1);
  int surfaces = SurfaceCount();
  ASSERT_EQ(EditPaste(), 0);
  SceneObject* pasted = EngGetSelected(1);
  ASSERT_NE(pasted, nullptr);
  EXPECT_NE(pasted->surface, red_);
  EXPECT_TRUE(InSceneList(pasted->surface));
  EXPECT_EQ(SurfaceCount(), surfaces + 1);
  EXPECT_TRUE(EngSurfaceNameFree((*pasted->surface)->name, pasted->surface));
  FloatColor c;
  EngGetSurfaceColor(pasted->surface, &c);
  EXPECT_FLOAT_EQ(c.red, 1.0f);
}

TEST_F(ClipboardTest, CutAndUndoPutsTheObjectBackAndRestoresTheClipboard) {
  SceneObject* parent = AddExtrude(red_);
  SceneObject* child = EngNewObject(kObjSphere);
  child->surface = kEngInheritSurface;
  EngAddChild(parent, child);
  SceneObject* other = AddExtrude(red_);
  Select(other);
  ASSERT_EQ(EditCopy(), 0);
  SceneObject* before = EditClipboard()->object;

  Select(child);
  ASSERT_EQ(EditCut(), 0);
  EXPECT_EQ(parent->firstChild, nullptr);
  EXPECT_NE(EditClipboard()->object, before);
  EXPECT_EQ(EditClipboard()->object->type, kObjSphere);
  EXPECT_EQ(UndoLastKind(), kUndoCut);

  UndoUndo();
  EXPECT_EQ(parent->firstChild, child);
  EXPECT_EQ(EngGetParent(child), parent);
  EXPECT_EQ(EditClipboard()->object, before);
  EXPECT_EQ(RedoLastKind(), kUndoCut);

  UndoRedo();
  EXPECT_EQ(parent->firstChild, nullptr);
  EXPECT_EQ(EditClipboard()->object->type, kObjSphere);
  UndoUndo();
  EXPECT_EQ(parent->firstChild, child);
}

TEST_F(ClipboardTest, UndoCopyAndPaste) {
  SceneObject* o = AddExtrude(red_);
  Select(o);
  ASSERT_EQ(EditCopy(), 0);
  ASSERT_EQ(EditPaste(), 0);
  EXPECT_EQ(TopLevelCount(), 2);
  UndoUndo();  // the paste
  EXPECT_EQ(TopLevelCount(), 1);
  EXPECT_EQ(EngGetSceneRoot(), o);
  UndoRedo();
  EXPECT_EQ(TopLevelCount(), 2);
  UndoUndo();
  UndoUndo();  // the copy: the clipboard is empty again
  EXPECT_EQ(EditClipboard()->object, nullptr);
  EXPECT_FALSE(EditCanPaste());
  UndoRedo();
  EXPECT_NE(EditClipboard()->object, nullptr);
}

TEST_F(ClipboardTest, CamerasAreRefused) {
  SceneObject* cam = EngNewObject(kObjCamera);
  ASSERT_EQ(ObjRebuildMesh(cam) & 0xFFFF, 1);
  EngAppendTopLevel(cam);
  Select(cam);
  EXPECT_FALSE(EditCanCut());
  EXPECT_FALSE(EditCanCopy());
  EXPECT_FALSE(EditCanClear());

  // A tree holding a camera may be selected but is not cut or copied.
  SceneObject* group = AddExtrude(red_);
  SceneObject* cam2 = EngNewObject(kObjCamera);
  ASSERT_EQ(ObjRebuildMesh(cam2) & 0xFFFF, 1);
  EngAddChild(group, cam2);
  Select(group);
  EXPECT_TRUE(EditCanCut());
  EXPECT_NE(EditCut(), 0);
  EXPECT_NE(EditCopy(), 0);
  EXPECT_EQ(EngGetParent(cam2), group);
  EXPECT_EQ(EditClipboard()->object, nullptr);
  EXPECT_FALSE(UndoCanUndo());

  // A clipboard holding a camera is not pasted.
  ASSERT_EQ(ClipStore(cam, EditClipboard()), 1);
  EXPECT_FALSE(EditCanPaste());
}

TEST_F(ClipboardTest, NothingSelectedOrEmptyClipboardDoesNothing) {
  EngClearSelection();
  EXPECT_FALSE(EditCanCut());
  EXPECT_NE(EditCut(), 0);
  EXPECT_NE(EditCopy(), 0);
  EXPECT_NE(EditPaste(), 0);
  EXPECT_FALSE(UndoCanUndo());
  EXPECT_EQ(ClipStore(nullptr, EditClipboard()), 1);
  EXPECT_EQ(EditClipboard()->object, nullptr);
}

}  // namespace

namespace {

// Undoing a cut puts the object back where it stood among its siblings.
TEST_F(ClipboardTest, UndoOfCutRestoresTheSiblingOrder) {
  SceneObject* a = AddExtrude(red_);
  SceneObject* b = AddExtrude(red_);
  SceneObject* c = AddExtrude(red_);
  for (auto [o, name] : {std::pair<SceneObject*, const char*>{a, "A"}, {b, "B"}, {c, "C"}})
    scenefx::SetName(o->name, name);
  for (SceneObject* cut : {a, b, c}) {
    Select(cut);
    ASSERT_EQ(EditCut(), 0);
    EXPECT_EQ(TopLevelCount(), 2);
    UndoUndo();
    ASSERT_EQ(EngGetSceneRoot(), a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, nullptr);
    EXPECT_EQ(scenefx::CheckTree(EngGetSceneRoot()), "");
  }
}

}  // namespace

namespace {

// The pointer blocks and handles come from our own pools, out of the
// sanitizer's sight: a block freed twice or never shows in the free bytes.
int64_t PoolFreeBytes() {
  int64_t total = 0;
  for (MemPool* p = TbGetFirstPool(); p; p = TbPoolNext(p)) total += TbPoolFreeBytes(p);
  return total;
}

bool PoolsSound() {
  for (MemPool* p = TbGetFirstPool(); p; p = TbPoolNext(p))
    if (TbPoolCheck(p) != 0) return false;
  return true;
}

// A sphere at the top level keyed at 0 s wearing `from` and at 1 s wearing
// `to`, evaluated at 0.5 s: it wears what the evaluation makes between them
// (a temporary blend, or a mix when the maps differ).
SceneObject* SphereBetween(Surface from, Surface to) {
  SceneObject* o = EngNewObject(kObjSphere);
  if (!o || (ObjRebuildMesh(o) & 0xFFFF) != 1) return nullptr;
  o->surface = from;
  EngAppendTopLevel(o);
  if (EngSetObjectKey(o, 0.0f, 0) != 1 || EngSetObjectKey(o, 1.0f, 0) != 1) return nullptr;
  (*EngFindKeyAtTime(o->keys, 0.0f))->surface = from;
  (*EngFindKeyAtTime(o->keys, 1.0f))->surface = to;
  EngSetCurrentTime(0.5f);
  EngEvaluateSurfaceChannel(o, 0.5f);
  return o;
}

// An object wearing what the evaluation makes between two keys of different
// surfaces (a temporary blend, or a mix when the maps differ) goes through
// the clipboard: its original is deleted, it is pasted twice and everything
// is deleted again.  Each holder frees its own surface once, and the
// clipboard's mix never refers to the scene's surfaces, which may be gone
// when it is pasted.
TEST_F(ClipboardTest, SurfacesMadeByTheEvaluationTravelWithoutSharing) {
  for (bool mix : {false, true}) {
    SCOPED_TRACE(mix ? "mix" : "temporary blend");
    Surface blue = NewSurface(mix ? "Blue map" : "Blue", 0, 0, 1);
    if (mix) (*blue)->channel[0].kind = kMapPicture;  // a map that is not blended
    auto roundTrip = [&] {
      UndoReset();
      EditInitClipboard();
      EngSetCurrentTime(0);
      SceneObject* o = SphereBetween(red_, blue);
      ASSERT_NE(o, nullptr);
      ASSERT_TRUE(EngIsObjectOwnedSurface(o->surface));
      ASSERT_EQ((*o->surface)->type == kSurfaceMix, mix);

      Select(o);
      ASSERT_EQ(EditCopy(), 0);
      SceneObject* kept = EditClipboard()->object;
      ASSERT_NE(kept, nullptr);
      EXPECT_NE(kept->surface, o->surface);
      if (mix) {
        for (Surface part : (*kept->surface)->mix) {
          EXPECT_NE(part, red_);
          EXPECT_NE(part, blue);
          EXPECT_FALSE(InSceneList(part));
        }
      }
      EngUnlinkObject(o);
      EngDeleteObjectChain(o);

      ASSERT_EQ(EditPaste(), 0);
      SceneObject* first = EngGetSelected(1);
      ASSERT_EQ(EditPaste(), 0);
      SceneObject* second = EngGetSelected(1);
      ASSERT_NE(first, second);
      EXPECT_NE(first->surface, second->surface);
      EXPECT_NE(first->surface, kept->surface);
      if (mix) {
        // A pasted mix is made of the scene's surfaces again.
        for (SceneObject* p : {first, second}) {
          EXPECT_EQ((*p->surface)->mix[0], red_);
          EXPECT_EQ((*p->surface)->mix[1], blue);
        }
      }

      UndoReset();
      EditInitClipboard();
      for (SceneObject* p : {first, second}) {
        EngUnlinkObject(p);
        EngDeleteObjectChain(p);
      }
      EXPECT_EQ(TopLevelCount(), 0);
      EngSetCurrentTime(0);
    };
    // The first round fills the pools' and registries' lasting blocks.
    roundTrip();
    int64_t before = PoolFreeBytes();
    int surfaces = SurfaceCount();
    roundTrip();
    EXPECT_TRUE(PoolsSound());
    EXPECT_EQ(PoolFreeBytes(), before);
    EXPECT_EQ(SurfaceCount(), surfaces);
  }
}

// The clipboard outlives the scene it was filled from: a mix copied there
// and pasted after the surfaces it mixed were freed is made of surfaces of
// the scene it lands in.
TEST_F(ClipboardTest, AMixPastedAfterItsSurfacesWentIsMadeOfListedSurfaces) {
  Surface blue = NewSurface("Blue map", 0, 0, 1);
  (*blue)->channel[0].kind = kMapPicture;
  SceneObject* o = SphereBetween(red_, blue);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ((*o->surface)->type, kSurfaceMix);
  Select(o);
  ASSERT_EQ(EditCopy(), 0);
  UndoReset();
  EngUnlinkObject(o);
  EngDeleteObjectChain(o);
  EngDetachSurface(blue);
  EngDisposeSurface(blue);

  ASSERT_EQ(EditPaste(), 0);
  SceneObject* pasted = EngGetSelected(1);
  ASSERT_NE(pasted, nullptr);
  ASSERT_EQ((*pasted->surface)->type, kSurfaceMix);
  EXPECT_EQ((*pasted->surface)->mix[0], red_);
  Surface part = (*pasted->surface)->mix[1];
  EXPECT_TRUE(InSceneList(part));
  EXPECT_EQ((*EngFindKeyAtTime(pasted->keys, 1.0f))->surface, part);
  EngSetCurrentTime(0);
}

// A store that runs out of memory part-way leaves the clipboard empty and
// frees everything it made, the copy's own mix included.
TEST_F(ClipboardTest, AStoreThatRunsOutOfMemoryFreesWhatItMade) {
  Surface blue = NewSurface("Blue map", 0, 0, 1);
  (*blue)->channel[0].kind = kMapPicture;
  SceneObject* o = SphereBetween(red_, blue);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ((*o->surface)->type, kSurfaceMix);
  ObjClipboard clip = {nullptr, nullptr};
  ASSERT_EQ(ClipStore(o, &clip), 1);  // fills the pools' lasting blocks
  ClipEmpty(&clip);
  int failures = 0;
  for (int32_t allowed = 0; allowed < 200; ++allowed) {
    int64_t before = PoolFreeBytes();
    TbLimitAllocations(allowed);
    int32_t stored = ClipStore(o, &clip);
    TbLimitAllocations(-1);
    if (stored) {
      ClipEmpty(&clip);
      break;
    }
    ++failures;
    EXPECT_EQ(clip.object, nullptr);
    EXPECT_EQ(clip.surfaces, nullptr);
    EXPECT_EQ(PoolFreeBytes(), before) << "allowed " << allowed;
  }
  EXPECT_GT(failures, 0);
  EXPECT_TRUE(PoolsSound());
  EngSetCurrentTime(0);
}

}  // namespace

namespace {

int32_t FailingMeshBuild(SceneObject*, int32_t) { return 0; }

// A paste gives the copy its scene state: the state its keys give at the
// current time, whatever the clipboard's copy held.
TEST_F(ClipboardTest, PasteEvaluatesTheCopyAtTheCurrentTime) {
  SceneObject* o = AddExtrude(red_);
  EngSetCurrentTime(0);
  o->transform.position = {4, 5, 6};
  EngSetKeyAtCurrentTime(o, kKeyAllChannels);
  ASSERT_NE(o->keys, nullptr);
  Select(o);
  ASSERT_EQ(EditCopy(), 0);
  // The clipboard's copy drifts from its key (as an object moved in a view
  // but not keyed would).
  EditClipboard()->object->transform.position = {40, 50, 60};
  ASSERT_EQ(EditPaste(), 0);
  SceneObject* pasted = EngGetSelected(1);
  ASSERT_NE(pasted, nullptr);
  ASSERT_NE(pasted, o);
  EXPECT_FLOAT_EQ(pasted->transform.position.x, 4);
  EXPECT_FLOAT_EQ(pasted->transform.position.y, 5);
  EXPECT_FLOAT_EQ(pasted->transform.position.z, 6);
  ASSERT_NE(pasted->displayMesh, nullptr);
}

// A copy whose set-up fails is not pasted: nothing enters the scene and no
// undo step is recorded.
TEST_F(ClipboardTest, PasteWhoseSetUpFailsLeavesTheSceneAsItWas) {
  SceneObject* o = AddExtrude(red_);
  Select(o);
  ASSERT_EQ(EditCopy(), 0);
  const int16_t kinds = UndoLastKind();
  auto saved = gEngSceneHooks.buildTypeMesh;
  gEngSceneHooks.buildTypeMesh = FailingMeshBuild;
  const int32_t result = EditPaste();
  gEngSceneHooks.buildTypeMesh = saved;
  EXPECT_NE(result, 0);
  EXPECT_EQ(TopLevelCount(), 1);
  EXPECT_EQ(EngGetSceneRoot(), o);
  EXPECT_EQ(UndoLastKind(), kinds);
  // The clipboard still holds its copy; a later paste succeeds.
  EXPECT_TRUE(EditCanPaste());
  EXPECT_EQ(EditPaste(), 0);
  EXPECT_EQ(TopLevelCount(), 2);
}

}  // namespace
