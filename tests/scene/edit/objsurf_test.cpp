/*
 * Exercises applying a surface to an object with undo and redo, dropping references to a surface
 * that is going away, and saving and opening surface libraries. The base fixture supplies two
 * listed surfaces and a top-level sphere that wears the first. The library fixture builds on it,
 * replacing the file dialogs with a function that answers from gChosenPath, so the two listed
 * surfaces are also what gets saved and counted. Surfaces that a test detaches, never lists or
 * reads from a file are disposed by the test itself.
 */
#include "scene/objsurf.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/keys.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "render/env.h"
#include "scene/undo.h"
#include "tests/engine/scene_fixtures.h"

namespace {

// Compares handles, not names, so a different surface with the same name does not count.
bool Listed(Surface s) {
  for (Surface c = EngGetSurfaceList(); c; c = (*c)->next)
    if (c == s) return true;
  return false;
}

class ObjSurfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scenefx::ResetSceneModel();
    UndoReset();
    a_ = Make("Alpha", true);
    b_ = Make("Beta", true);
    obj_ = EngNewObject(kObjSphere);
    obj_->surface = a_;
    EngAppendTopLevel(obj_);
  }
  // Undo records can hold surfaces that have left the list, and the environment can still refer to
  // others, so both are cleared before the scene model is reset.
  void TearDown() override {
    UndoReset();
    EnvSetReflectionMap(kEngInheritSurface);
    EnvSetBackdrop(nullptr);
    scenefx::ResetSceneModel();
  }
  static Surface Make(const char* name, bool listed) {
    Surface s = EngNewSurface();
    EngInitSurface(s, kSurfaceSingle);
    Str255 n;
    // Str255 is a Pascal string: byte 0 holds the length and the text follows without a
    // terminator, so "Beta" is stored as 4, B, e, t, a.
    n[0] = (unsigned char)strlen(name);
    memcpy(n + 1, name, n[0]);
    EngSetSurfaceName(s, n);
    if (listed) EngAddSurface(s);
    return s;
  }
  Surface a_ = nullptr, b_ = nullptr;
  SceneObject* obj_ = nullptr;
};

TEST_F(ObjSurfTest, ApplyingAndUndoingASurfaceThatJoinsAndOneThatLeaves) {
  Surface fresh = Make("Gamma", false);
  // The new surface is not yet listed and the old one is, so this one apply must both add to the
  // list and remove from it.
  SrfApplyRecord r = {obj_, fresh, a_, 1, 1, 0, 0, 0.0f};
  ASSERT_EQ(SrfApplyToObject(&r, 3), 0);
  EXPECT_EQ(obj_->surface, fresh);
  EXPECT_TRUE(Listed(fresh));
  EXPECT_FALSE(Listed(a_));  // it lives on in the undo record
  EXPECT_EQ(r.remove, 0);

  UndoUndo();
  EXPECT_EQ(obj_->surface, a_);
  EXPECT_TRUE(Listed(a_));
  EXPECT_FALSE(Listed(fresh));
  UndoRedo();
  EXPECT_EQ(obj_->surface, fresh);
  EXPECT_TRUE(Listed(fresh));
  EXPECT_FALSE(Listed(a_));
  // Discarding the lists frees the surface that left (the sanitizer build
  // catches a leak or a double free here).
  UndoReset();
}

TEST_F(ObjSurfTest, AbsenceSurfaceTakesTheSurfaceKeysOrKeepsInheriting) {
  Surface absent = Make("", false);
  (*absent)->name[0] = kTempBlendNameLength;
  obj_->surface = kEngInheritSurface;
  SrfApplyRecord r = {obj_, absent, kEngInheritSurface, 0, 0, 0, 0, 1.0f};
  ASSERT_EQ(SrfApplyToObject(&r, 0), 0);
  EXPECT_EQ(obj_->surface, kEngInheritSurface);

  // With a surface key before the time, its surface is taken.
  obj_->surface = b_;
  // The key at 0.5 is made while the object wears b_. The object then goes back to inheriting, so
  // b_ can only return through the key, which lies before the record's 1.0.
  ASSERT_EQ(EngSetObjectKey(obj_, 0.5f, 0), 1);
  obj_->surface = kEngInheritSurface;
  r = {obj_, absent, kEngInheritSurface, 0, 0, 0, 0, 1.0f};
  ASSERT_EQ(SrfApplyToObject(&r, 0), 0);
  EXPECT_EQ(obj_->surface, b_);
  // The absence surface was neither listed nor given to the object, so it is freed here.
  EngDisposeSurface(absent);
}

TEST_F(ObjSurfTest, ForgettingASurfaceClearsEveryReference) {
  Surface mix = Make("Mixed", true);
  (*mix)->channel[0].kind = kMapContours;
  (*mix)->channel[0].mapSurfaces[0] = b_;
  (*mix)->channel[0].mapSurfaces[1] = a_;
  EnvSetReflectionMap(b_);
  EnvSetBackdrop(b_);
  obj_->surface = b_;
  EXPECT_TRUE(EnvUsesSurface(b_));
  // Detaching and forgetting do not free b_; it is disposed at the end, once nothing refers to it.
  EngDetachSurface(b_);
  EnvForgetSurface(b_);
  EXPECT_FALSE(EnvUsesSurface(b_));
  Surface current = EngGetCurrentSurface();
  ASSERT_NE(current, nullptr);
  // The replacement depends on the reference: the reflection map, the object and the contour map
  // slot fall back to the current surface, while the backdrop becomes null. The slot holding a_ is
  // untouched.
  EXPECT_EQ(EnvGetReflectionMap(), current);
  EXPECT_EQ(EnvGetBackdrop(), nullptr);
  EXPECT_EQ(obj_->surface, current);
  EXPECT_EQ((*mix)->channel[0].mapSurfaces[0], current);
  EXPECT_EQ((*mix)->channel[0].mapSurfaces[1], a_);
  for (AnimKey k = obj_->keys; k; k = (*k)->next) EXPECT_NE((*k)->surface, b_);
  (*mix)->channel[0].kind = kMapConstant;
  EngDisposeSurface(b_);
}

TEST_F(ObjSurfTest, MissingRecord) {
  EXPECT_EQ(SrfApplyToObject(nullptr, 3), 0x30000);
  SrfApplyRecord r = {nullptr, a_, b_, 0, 0, 0, 0, 0};
  EXPECT_EQ(SrfApplyToObject(&r, 3), 0x30000);
  // A rejected apply must not leave an undo step behind.
  EXPECT_FALSE(UndoCanUndo());
}

}  // namespace

#include "mac/choosers.h"
#include "mac/files.h"
#include "tests/support/testsupport.h"

namespace {

std::string gChosenPath;

BOOL Choose(TbFileDialogRequest* r) {
  // An empty path acts as a cancelled dialog. The >= keeps room for the terminator: a pathSize of
  // 260 accepts at most 259 characters.
  if (gChosenPath.empty() || (int32_t)gChosenPath.size() >= r->pathSize) return FALSE;
  std::memcpy(r->path, gChosenPath.c_str(), gChosenPath.size() + 1);
  return TRUE;
}

class SrfLibFileTest : public ObjSurfTest {
 protected:
  void SetUp() override {
    ObjSurfTest::SetUp();
    TbChooserHooks hooks = {Choose, Choose};
    TbSetChooserHooks(&hooks);
    gChosenPath.clear();
  }
  void TearDown() override {
    TbChooserHooks none = {nullptr, nullptr};
    TbSetChooserHooks(&none);
    ObjSurfTest::TearDown();
  }
  static int Count(Surface s) {
    int n = 0;
    for (; s; s = (*s)->next) ++n;
    return n;
  }
  static void Free(Surface s) {
    while (s) {
      // The link is read first because the handle is gone after the dispose.
      Surface next = (*s)->next;
      EngDisposeSurface(s);
      s = next;
    }
  }
  testsupport::ScratchDir dir_;
};

TEST_F(SrfLibFileTest, SaveAndOpenALibrary) {
  gChosenPath = dir_.path() + "/mine.lib";
  Str255 name = {4, 'm', 'i', 'n', 'e'};
  ASSERT_EQ(SrfLibSaveAs(EngGetSurfaceList(), name, 1), 1);
  FileSpec last;
  PicGetLastSpec(&last);
  EXPECT_EQ(std::string(TbFileSpecPath(&last)), gChosenPath);

  // Starts at -1 so the test can tell that the call wrote a value: 2 for the library read here, 0
  // after a cancel or an unreadable file.
  int32_t kind = -1;
  FileSpec where;
  Surface list = SrfLibAskOpen(&where, &kind);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(Count(list), 2);
  EXPECT_EQ(std::string(TbFileSpecPath(&where)), gChosenPath);
  Free(list);

  // Without asking, the name goes beside the remembered file.
  Str255 other = {5, 'o', 't', 'h', 'e', 'r'};
  ASSERT_EQ(SrfLibSaveAs(EngGetSurfaceList(), other, 0), 1);
  EXPECT_FALSE(testsupport::ReadFileBytes(dir_.path() + "/other").empty());
}

TEST_F(SrfLibFileTest, CancelAndUnreadableFiles) {
  int32_t kind = -1;
  EXPECT_EQ(SrfLibAskOpen(nullptr, &kind), nullptr);  // cancelled
  EXPECT_EQ(kind, 0);
  Str255 name = {1, 'x'};
  EXPECT_EQ(SrfLibSaveAs(EngGetSurfaceList(), name, 1), 0);

  gChosenPath = dir_.path() + "/junk.lib";
  testsupport::WriteFileBytes(gChosenPath, std::string("\x01\x02\x03\x04\x05", 5));
  EXPECT_EQ(SrfLibAskOpen(nullptr, &kind), nullptr);
  EXPECT_EQ(kind, 0);
}

}  // namespace
