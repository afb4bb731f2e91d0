#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "app/edit/edithooks.h"
#include "engine/outline.h"
#include "engine/tree.h"
#include "render/prim.h"
#include "render/view.h"
#include "scene/bridge.h"
#include "scene/objedit.h"
#include "scene/undo.h"
#include "tests/engine/scene_fixtures.h"
#include "tests/scene/edit/editfixture.h"

namespace {

// The text dialog's scripted answer.
struct DialogAnswer {
  bool ok = true;
  std::string text = "AB";
  BevelParams bevel = {0, 0, 0.05f, 0.2f};
  std::string face;  // the face chosen in the dialog (empty: the default)
  int calls = 0;
};
DialogAnswer gAnswer;

class NewTextTest : public edittest::EditTest {
 protected:
  void SetUp() override {
    edittest::EditTest::SetUp();
    scenefx::ResetSceneModel();
    RndInstallTypeHooks();
    RndInstallViewHooks();
    EditInstallSceneHooks();
    UndoReset();
    gAnswer = DialogAnswer{};
    gObjEditHooks.textDlgRun = [](TextDialogRecord* r) -> int32_t {
      ++gAnswer.calls;
      // The record a new text starts with.
      EXPECT_STREQ(r->font->font.lfFaceName, "DejaVu Sans");
      EXPECT_EQ(r->font->font.lfHeight, -18);
      EXPECT_EQ(r->bevel.kind, 0);
      EXPECT_FLOAT_EQ(r->bevel.width, 0.05f);
      if (!gAnswer.ok) return 0;
      std::snprintf(r->text, sizeof r->text, "%s", gAnswer.text.c_str());
      if (!gAnswer.face.empty())
        std::snprintf(r->font->font.lfFaceName, sizeof r->font->font.lfFaceName, "%s", gAnswer.face.c_str());
      r->bevel = gAnswer.bevel;
      return 1;
    };
  }
  void TearDown() override {
    UndoReset();
    gObjEditHooks = ObjEditHooks{};
    scenefx::ResetSceneModel();
    EngPurgeOutlines();
    edittest::EditTest::TearDown();
  }
  int32_t Advance(char c) {
    LOGFONTA f = {};
    f.lfHeight = -18;
    std::strcpy(f.lfFaceName, "DejaVu Sans");
    int32_t a = 0;
    BrgGetCharAdvance(&f, (uint8_t)c, &a);
    return a;
  }
  static Outline OutlineOf(SceneObject* o) { return (Outline)EngGetAttachment(o, kAttachOutline); }
  static int Count(const Contour* chain) {
    int n = 0;
    for (; chain && (chain->pointCount || chain->next); chain = chain->next) ++n;
    return n;
  }
};

TEST_F(NewTextTest, TwoLettersMakeAGroupWithOneLinkedChild) {
  gAnswer.bevel = {1, 1, 0.05f, 0.2f};
  SceneObject* head = nullptr;
  ASSERT_EQ(EditCreateTextObject(&head, 0), 0);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->type, kObjText);
  EXPECT_TRUE(head->flagsB & kObjChainHead);
  EXPECT_EQ(scenefx::Name(head->name), "'AB'");
  EXPECT_FLOAT_EQ(head->transform.size.z, 0.2f);
  EXPECT_FLOAT_EQ(head->transform.rotation.x, 1.5707964f);
  EXPECT_EQ(EngGetSceneRoot(), head);
  EXPECT_TRUE(EngIsSelected(head));

  SceneObject* child = head->firstChild;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->next, nullptr);
  EXPECT_EQ(child->type, kObjText);
  EXPECT_EQ(scenefx::Name(child->name), Text(kTxtCharPrefix) + "'B'");
  EXPECT_TRUE(child->flagsB & kObjLinked);
  EXPECT_EQ(child->surface, kEngInheritSurface);
  EXPECT_FLOAT_EQ(child->transform.position.x, Advance('A') * 0.001f);
  EXPECT_EQ(EngNextLinkedObject(head), child);

  // Both glyphs carry their outline, bevel and a built mesh.
  // "A" has its counter, "B" two.
  for (auto [o, loops] : {std::pair<SceneObject*, int>{head, 2}, {child, 3}}) {
    Outline outline = OutlineOf(o);
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ((*outline)->kind, kOutlineText);
    EXPECT_EQ((*outline)->bevel.kind, 1);
    EXPECT_EQ(Count(EngOutlineChain(outline, kChainCross)), loops);
    // The chamfer profile: (0, 1), (0.05, 0.8), (0.05, -0.8), (0, -1).
    EXPECT_EQ(EngOutlineChain(outline, kChainPlusX)->pointCount, 4);
    EXPECT_NE(o->objectMesh, nullptr);
  }
  // The head's key holds the whole text.
  AnimKey k = EngFindKeyAtTime(head->keys, 0.0f);
  ASSERT_NE(k, nullptr);
  ASSERT_NE((*k)->typeData.text, nullptr);
  EXPECT_STREQ((*k)->typeData.text, "AB");
  EXPECT_EQ(UndoLastKind(), kUndoNewText);
}

TEST_F(NewTextTest, UndoAndRedoOfNewText) {
  SceneObject* head = nullptr;
  ASSERT_EQ(EditCreateTextObject(&head, 0), 0);
  ASSERT_EQ(EngGetSceneRoot(), head);
  UndoUndo();
  EXPECT_EQ(EngGetSceneRoot(), nullptr);
  EXPECT_EQ(RedoLastKind(), kUndoNewText);
  UndoRedo();
  ASSERT_EQ(EngGetSceneRoot(), head);  // the same objects come back
  EXPECT_EQ(head->firstChild->next, nullptr);
  EXPECT_EQ(scenefx::Name(head->name), "'AB'");
  EXPECT_EQ(UndoLastKind(), kUndoNewText);
  // Undo again and throw the redo away: the objects are freed with it.
  UndoUndo();
  UndoReset();
  EXPECT_EQ(EngGetSceneRoot(), nullptr);
}

TEST_F(NewTextTest, DefaultBevelExtrudesStraightAndOHasTwoLoops) {
  gAnswer.text = "O";
  SceneObject* head = nullptr;
  ASSERT_EQ(EditCreateTextObject(&head, 0), 0);
  ASSERT_NE(head, nullptr);
  // A single character is a plain extruded outline.
  EXPECT_EQ(head->type, kObjExtrude);
  EXPECT_FALSE(head->flagsB & kObjChainHead);
  EXPECT_EQ(head->firstChild, nullptr);
  Outline outline = OutlineOf(head);
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(Count(EngOutlineChain(outline, kChainCross)), 2);
  EXPECT_EQ(EngOutlineChain(outline, kChainPlusX)->pointCount, 2);  // (0, 1), (0, -1)
  EXPECT_NE(head->objectMesh, nullptr);
}

TEST_F(NewTextTest, SpacesOnlyMovePenAndLongNamesAreCut) {
  gAnswer.text = "A B";
  SceneObject* head = nullptr;
  ASSERT_EQ(EditCreateTextObject(&head, 0), 0);
  ASSERT_NE(head, nullptr);
  SceneObject* child = head->firstChild;
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->next, nullptr);
  EXPECT_FLOAT_EQ(child->transform.position.x, (Advance('A') + Advance(' ')) * 0.001f);
  UndoReset();
  scenefx::ResetSceneModel();

  gAnswer.text = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF";
  ASSERT_EQ(EditCreateTextObject(&head, 0), 0);
  std::string name = scenefx::Name(head->name);
  EXPECT_EQ(name.size(), 29u);
  EXPECT_EQ(name.substr(0, 28), "'ABCDEFGHIJKLMNOPQRSTUVWXYZA");
  EXPECT_EQ(name.back(), Text(kTxtContinued)[0]);
}

TEST_F(NewTextTest, CancelAndBlankTextsMakeNothing) {
  gAnswer.ok = false;
  SceneObject* head = (SceneObject*)1;
  EXPECT_EQ(EditCreateTextObject(&head, 0), 0);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(gAnswer.calls, 1);
  gAnswer.ok = true;
  gAnswer.text = "   ";
  EXPECT_EQ(EditCreateTextObject(&head, 0), 0);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(EngGetSceneRoot(), nullptr);
  EXPECT_EQ(UndoCanUndo(), 0);
}

// A Type 1 dingbat face: its letters' codes give its pictures; a code the
// face has no glyph for (0x7F) leaves an empty place, and a text of such
// codes only is refused with the font's answer, never as lack of memory.
// Skipped without the installed face.
TEST_F(NewTextTest, CharactersTheFaceLacksLeaveEmptyPlaces) {
  if (access("/usr/share/fonts/X11/Type1/D050000L.pfb", R_OK) != 0 &&
      access("/usr/share/fonts/type1/urw-base35/D050000L.t1", R_OK) != 0)
    GTEST_SKIP() << "the Type 1 dingbat face is not installed";
  struct Case {
    const char* text;
    EngStatus status;
    int characters;
  } cases[] = {{"ab", 0, 2}, {"a\x7f" "b", 0, 2}, {"\x7f\x7f", kType1NoOutline, 0}};
  for (const Case& c : cases) {
    gAnswer.face = "D050000L";
    gAnswer.text = c.text;
    SceneObject* head = nullptr;
    EXPECT_EQ(EditCreateTextObject(&head, 0), c.status) << c.text;
    int made = 0;
    for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) {
      ++made;
      Outline outline = OutlineOf(o);
      ASSERT_NE(outline, nullptr) << c.text;
      EXPECT_GT(Count(EngOutlineChain(outline, kChainCross)), 0) << c.text;
    }
    EXPECT_EQ(made, c.characters) << c.text;
    if (!c.characters) {
      EXPECT_EQ(EngGetSceneRoot(), nullptr);
      EXPECT_EQ(UndoCanUndo(), 0);
    }
    UndoReset();
    scenefx::ResetSceneModel();
  }
}

TEST_F(NewTextTest, CentredGroupSitsOnItsMiddle) {
  SceneObject* head = nullptr;
  ASSERT_EQ(EditCreateTextObject(&head, 1), 0);
  ASSERT_NE(head, nullptr);
  float width = head->firstChild->transform.position.x;  // moved with the offset
  EXPECT_LT(head->transform.centreOffset.x, 0);
  EXPECT_LT(width, Advance('A') * 0.001f);
}

// The centring comes after the insertion: every character's world matrix
// must follow its moved transform, as a fresh evaluation of the tree makes
// it (the views draw with the world matrices, the saved scene with the
// transforms).
TEST_F(NewTextTest, CentredGroupsWorldMatricesFollowTheCentring) {
  gAnswer.text = "Hi";
  SceneObject* head = nullptr;
  ASSERT_EQ(EditCreateTextObject(&head, 1), 0);
  ASSERT_NE(head, nullptr);
  std::vector<Mat4> shown;
  for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) shown.push_back(o->world);
  EngUpdateWorldMatrices(head);
  size_t i = 0;
  for (SceneObject* o = head; o; o = EngNextLinkedObject(o), ++i) {
    ASSERT_LT(i, shown.size());
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(shown[i].m[k], o->world.m[k]) << "object " << i << " entry " << k;
  }
  EXPECT_EQ(i, 2u);
}

}  // namespace

namespace {

TEST_F(NewTextTest, BevelChangeRebuildsEveryCharacterAndUndoes) {
  SceneObject* head = nullptr;
  ASSERT_EQ(EditCreateTextObject(&head, 0), 0);
  SceneObject* child = head->firstChild;
  Mesh* before = child->objectMesh;
  BevelParams chamfer = {1, 1, 0.1f, 0.2f};
  ASSERT_EQ(ObjApplyBevel(head, &chamfer), 0);
  for (SceneObject* o : {head, child}) {
    Outline outline = OutlineOf(o);
    EXPECT_EQ((*outline)->bevel.kind, 1);
    EXPECT_FLOAT_EQ((*outline)->bevel.width, 0.1f);
    EXPECT_EQ(EngOutlineChain(outline, kChainPlusX)->pointCount, 4);
    EXPECT_NE(o->objectMesh, nullptr);
  }
  EXPECT_NE(child->objectMesh, before);
  EXPECT_EQ(UndoLastKind(), kUndoBevel);
  UndoUndo();
  for (SceneObject* o : {head, child}) {
    EXPECT_EQ((*OutlineOf(o))->bevel.kind, 0);
    EXPECT_EQ(EngOutlineChain(OutlineOf(o), kChainPlusX)->pointCount, 2);
  }
  EXPECT_EQ(RedoLastKind(), kUndoBevel);
  UndoRedo();
  EXPECT_EQ((*OutlineOf(child))->bevel.kind, 1);
  // Objects without an outline are refused.
  SceneObject* sphere = EngNewObject(kObjSphere);
  EXPECT_EQ(ObjApplyBevel(sphere, &chamfer), 0x30000);
  EngDeleteObjectChain(sphere);
}

}  // namespace

namespace {

// The properties dialog rebuilds a text's letters with the bevel and depth
// it was given: the letters keep their places beside the head's, in a
// centred word and in one the Size tool widened.  (A deep bevel once sent
// every letter but the first a word's width to the right, out of a close
// view.)
TEST_F(NewTextTest, RebuildingTheLettersLeavesEveryLetterInItsPlace) {
  struct Case {
    const char* what;
    float width;  // the head's size along the text
    BevelParams bevel;
    float depth;
  };
  const Case cases[] = {
      {"a deep rounded bevel", 1.0f, {kBevelConvexRound, 0, 0.35f, 0.59f}, 0.2f},
      {"a deeper text", 1.0f, {kBevelNone, 0, 0.05f, 0.2f}, 1.0f},
      {"a widened word with a chamfer", 2.0f, {kBevelChamfer, 1, 0.1f, 0.2f}, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scenefx::ResetSceneModel();
    UndoReset();
    gAnswer.text = "HELLO";
    SceneObject* head = nullptr;
    ASSERT_EQ(EditCreateTextObject(&head, 1), 0);
    const Vec3 oldSize = head->transform.size;
    head->transform.size.x = c.width;
    TextScaleLinked(head, &oldSize);
    auto places = [&] {
      std::vector<float> out;
      for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) {
        EngUpdateWorldMatrices(o);
        out.push_back(o->world.m[12]);
      }
      return out;
    };
    const std::vector<float> before = places();
    ASSERT_EQ(before.size(), 5u);
    TextFontBlock font;
    TextDialogRecord record;
    TextObjectDefaults(head, &record, &font);
    record.bevel = c.bevel;
    record.depth = c.depth;
    ASSERT_EQ(TextApplyDialog(head, &record, 1, nullptr, kUndoTextEdit), 0);
    const std::vector<float> after = places();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-4f) << "letter " << i;
    EXPECT_EQ((*OutlineOf(head->firstChild))->bevel.kind, c.bevel.kind);
    EXPECT_FLOAT_EQ(head->firstChild->transform.size.z, c.depth);
  }
}

// Editing a dingbat text to codes the face lacks: a text of such codes only
// is refused with the font's answer and the group kept; a lacking code
// between others leaves an empty place.
TEST_F(NewTextTest, AnEditToCharactersTheFaceLacksKeepsTheText) {
  if (access("/usr/share/fonts/X11/Type1/D050000L.pfb", R_OK) != 0 &&
      access("/usr/share/fonts/type1/urw-base35/D050000L.t1", R_OK) != 0)
    GTEST_SKIP() << "the Type 1 dingbat face is not installed";
  gAnswer.face = "D050000L";
  gAnswer.text = "ab";
  SceneObject* head = nullptr;
  ASSERT_EQ(EditCreateTextObject(&head, 0), 0);
  auto shown = [&] {
    int n = 0;
    for (SceneObject* o = head; o; o = EngNextLinkedObject(o)) {
      Outline outline = OutlineOf(o);
      n += outline && Count(EngOutlineChain(outline, kChainCross)) > 0 && o->transform.scale.x != 0;
    }
    return n;
  };
  ASSERT_EQ(shown(), 2);
  struct Case {
    const char* text;
    EngStatus status;
    int shown;
  } cases[] = {{"\x7f\x7f", kType1NoOutline, 2}, {"a\x7f" "b", 0, 2}, {"\x7f" "c", 0, 1}};
  for (const Case& c : cases) {
    TextFontBlock font;
    TextDialogRecord record;
    TextObjectDefaults(head, &record, &font);
    std::snprintf(record.font->font.lfFaceName, sizeof record.font->font.lfFaceName, "D050000L");
    std::snprintf(record.text, sizeof record.text, "%s", c.text);
    EXPECT_EQ(TextApplyDialog(head, &record, 1, nullptr, kUndoTextEdit), c.status) << c.text;
    EXPECT_EQ(shown(), c.shown) << c.text;
  }
}

}  // namespace
