// Re-editing a 3D text through its dialog, the text its keys hold, and the
// conversion of a text to plain outline objects.
#include <gtest/gtest.h>

#include <string>

#include "tests/scene/objcmd/objcmdfixture.h"

namespace {

using objcmdtest::Answer;
using objcmdtest::ChainLength;
using objcmdtest::DescribeScene;

// Each test makes a text with NewText, scripts the dialog through Answer() and runs
// EditChangeObjectType, then compares whole-scene dumps taken before and after the edit with those
// after undo and redo. The head object is itself the first character; the others form a linked
// chain that starts at its firstChild, so "AB" is a head plus one child.
class TextEditTest : public objcmdtest::ObjCmdTest {
 protected:
  // The attachment comes back untyped, so the cast is right only for an object that carries an
  // outline, as the characters of a text do.
  static Outline OutlineOf(SceneObject* o) { return (Outline)EngGetAttachment(o, kAttachOutline); }
  // The answer depends on the current time, so a test that probes other moments sets the time
  // first.
  static std::string KeyText(SceneObject* head) {
    char text[64];
    TextGetKeyText(head, text, sizeof text);
    return text;
  }
};

// The font, the size (depth) and the bevel each rebuild the characters;
// undo gives back the scene exactly and redo the edited one.
TEST_F(TextEditTest, FontSizeAndBevelChangesRebuildAndUndoRedoRestore) {
  // An empty face and a depth of -1 mark what a case does not change; the checks after the edit
  // test for them to pick the expectations that apply.
  struct Case {
    const char* what;
    std::string face;
    float depth;
    bool bevel;
  };
  const Case cases[] = {
      {"font", "DejaVu Sans Mono", -1, false},
      {"size", "", 0.5f, false},
      {"bevel", "", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one test body, so the fixture is not set up anew between them. The history
    // is emptied before the scene model is reset, and the hooks are installed again before the
    // next text is made.
    UndoReset();
    scenefx::ResetSceneModel();
    RndInstallTypeHooks();
    RndInstallViewHooks();
    EditInstallSceneHooks();
    SceneObject* head = NewText("AB");
    ASSERT_NE(head, nullptr);
    SceneObject* b = head->firstChild;
    ASSERT_NE(b, nullptr);
    const std::string before = DescribeScene();
    const std::string bBefore = objcmdtest::DescribeObject(b);

    Answer().text = "AB";
    Answer().face = c.face;
    Answer().depth = c.depth;
    if (c.bevel) {
      Answer().setBevel = true;
      Answer().bevel = {1, 1, 0.05f, 0.2f};
    }
    ASSERT_EQ(EditChangeObjectType(head, 0), 0);
    EXPECT_EQ(Answer().calls, 1);
    const std::string after = DescribeScene();
    // B must differ in every case, which shows that the edit reaches the child characters and not
    // only the head.
    EXPECT_NE(objcmdtest::DescribeObject(b), bBefore);
    EXPECT_EQ(ChainLength(head), 2);
    EXPECT_EQ(head->firstChild, b);  // the characters are reused
    if (!c.face.empty()) {
      // A monospaced face puts B elsewhere and gives it another glyph.
      EXPECT_NE(b->transform.position.x, 0.0f);
      // The new position of B, written as text, is looked for in its old description; not finding
      // it proves that B moved.
      EXPECT_EQ(bBefore.find(objcmdtest::V(b->transform.position)), std::string::npos);
    }
    if (c.depth > 0) {
      // The depth lands in size.z of each character separately, so the head and B are both
      // checked.
      EXPECT_FLOAT_EQ(head->transform.size.z, 0.5f);
      EXPECT_FLOAT_EQ(b->transform.size.z, 0.5f);
    }
    if (c.bevel) {
      // Each character has an outline of its own, so a bevel set on the head alone would not show
      // on B.
      for (SceneObject* o : {head, b}) {
        EXPECT_EQ((*OutlineOf(o))->bevel.kind, 1);
        EXPECT_EQ(EngOutlineChain(OutlineOf(o), kChainPlusX)->pointCount, 4);
      }
    }
    EXPECT_EQ(KeyText(head), "AB");
    EXPECT_EQ(UndoLastKind(), kUndoTextEdit);

    UndoUndo();
    EXPECT_EQ(DescribeScene(), before);
    EXPECT_EQ((*OutlineOf(b))->bevel.kind, 0);
    // The record changes sides with each step: after the undo it is the last redo, after the redo
    // the last undo again.
    EXPECT_EQ(RedoLastKind(), kUndoTextEdit);
    UndoRedo();
    EXPECT_EQ(DescribeScene(), after);
    EXPECT_EQ(UndoLastKind(), kUndoTextEdit);
  }
}

TEST_F(TextEditTest, LongerTextAddsCharactersThatUndoTakesOutAndRedoPutsBack) {
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr);
  const std::string before = DescribeScene();
  Answer().text = "ABCD";
  ASSERT_EQ(EditChangeObjectType(head, 0), 0);
  ASSERT_EQ(ChainLength(head), 4);
  // firstChild is B, so two steps along the chain lead to D, the fourth character.
  SceneObject* d = EngNextLinkedObject(EngNextLinkedObject(head->firstChild));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(scenefx::Name(d->name), Text(kTxtCharPrefix) + "'D'");
  EXPECT_EQ(d->surface, kEngInheritSurface);
  EXPECT_GT(d->transform.position.x, head->firstChild->transform.position.x);
  EXPECT_NE(d->objectMesh, nullptr);
  EXPECT_EQ(KeyText(head), "ABCD");
  const std::string after = DescribeScene();

  UndoUndo();
  EXPECT_EQ(ChainLength(head), 2);
  EXPECT_EQ(DescribeScene(), before);
  UndoRedo();
  EXPECT_EQ(ChainLength(head), 4);
  EXPECT_EQ(DescribeScene(), after);
  // Undone again and the redo thrown away: the characters outside the
  // scene are freed with the record (the sanitizer build checks it).
  UndoUndo();
  UndoReset();
  EXPECT_EQ(DescribeScene(), before);
}

TEST_F(TextEditTest, ShorterTextParksTheRestAtScaleZeroAfterTheEnd) {
  SceneObject* head = NewText("ABC");
  ASSERT_NE(head, nullptr);
  const std::string before = DescribeScene();
  Answer().text = "A";
  ASSERT_EQ(EditChangeObjectType(head, 0), 0);
  // B and C stay in the chain although the text is now only "A", so the length is still 3.
  ASSERT_EQ(ChainLength(head), 3);
  float end = 0, width = 0;
  int32_t advance = 0;
  // The advance is an integer in thousandths: a value of 600 would put the parked characters at x
  // = 0.6.
  BrgGetCharAdvance(&TextRecordFont(), 'A', &advance);
  for (SceneObject* o = head->firstChild; o; o = EngNextLinkedObject(o)) {
    EXPECT_FLOAT_EQ(o->transform.scale.x, 0.0f);
    EXPECT_FLOAT_EQ(o->transform.scale.z, 0.0f);
    EXPECT_FLOAT_EQ(o->transform.position.x, advance * 0.001f);
  }
  // The end of the group is the end of the A, the same x at which the rest is parked.
  TextGroupEnd(head, &end, &width);
  EXPECT_FLOAT_EQ(end, advance * 0.001f);
  EXPECT_GT(width, 0.0f);
  EXPECT_EQ(KeyText(head), "A");
  UndoUndo();
  EXPECT_EQ(DescribeScene(), before);
  EXPECT_EQ(KeyText(head), "ABC");
}

TEST_F(TextEditTest, CancelledOrBlankDialogLeavesTheTextAlone) {
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr);
  const std::string before = DescribeScene();
  // Cancelling is not an error: the status is 0 and the last record is still the one from creating
  // the text.
  Answer().ok = false;
  EXPECT_EQ(EditChangeObjectType(head, 0), 0);
  EXPECT_EQ(DescribeScene(), before);
  EXPECT_EQ(UndoLastKind(), kUndoNewText);
  // Spaces only would leave the group without a character.
  Answer().ok = true;
  Answer().text = "   ";
  // Unlike a cancel, a blank text is refused with an error status, again without a new undo
  // record.
  EXPECT_EQ(EditChangeObjectType(head, 0), 0x30000);
  EXPECT_EQ(DescribeScene(), before);
  EXPECT_EQ(UndoLastKind(), kUndoNewText);
}

TEST_F(TextEditTest, InfoOnACharacterEditsItsGroup) {
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr);
  Answer().text = "ABC";
  // The command is given the child B, yet the whole chain under the head must change.
  ASSERT_EQ(EditChangeObjectType(head->firstChild, 0), 0);
  EXPECT_EQ(ChainLength(head), 3);
  EXPECT_EQ(KeyText(head), "ABC");
  EXPECT_EQ(UndoLastKind(), kUndoTextEdit);
}

TEST_F(TextEditTest, KeyTextBetweenKeys) {
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr);
  EngSetCurrentTime(2.0f);
  // This adds a second key at 2 s beside the one at 0 s that holds "AB".
  ASSERT_EQ(TextSetKeyText(head, "XY"), 0);
  struct Probe {
    float time;
    std::string text;
  };
  // Between keys with different texts the answer is the mixed-text string. At 0.0005 s the time
  // still counts as being on the first key, and past the last key its text holds on.
  const Probe probes[] = {{0.0f, "AB"}, {0.0005f, "AB"}, {1.0f, Text(kTxtMixedText)}, {2.0f, "XY"}, {3.0f, "XY"}};
  for (const Probe& p : probes) {
    EngSetCurrentTime(p.time);
    EXPECT_EQ(KeyText(head), p.text) << p.time;
  }
  // Texts equal in their first 32 characters count as the same text.
  EngSetCurrentTime(2.0f);
  // The key at 2 s now says "AB" like the first one, so the time between them no longer reads as
  // mixed.
  ASSERT_EQ(TextSetKeyText(head, "AB"), 0);
  EngSetCurrentTime(1.0f);
  EXPECT_EQ(KeyText(head), "AB");
}

TEST_F(TextEditTest, TextToOutlinesKeepsEveryGlyphInPlace) {
  SceneObject* head = NewText("AB", 1);
  ASSERT_NE(head, nullptr);
  // A zero offset would make the test empty: the conversion clears the offset and must still leave
  // the glyph where it was.
  ASSERT_NE(head->transform.centreOffset.x, 0.0f);
  SceneObject* b = head->firstChild;
  head->transform.position = {1, 2, 3};
  // The sample points go through the world matrices, which have to follow the new position first.
  EngUpdateWorldMatrices(head);
  Point4 glyphA, glyphB;
  Vec3 corner = {0.1f, 0.2f, 0.5f};  // a point of each glyph's own space
  Vec3TransformPoint(&corner, &head->world, &glyphA);
  Vec3TransformPoint(&corner, &b->world, &glyphB);
  int32_t hubEvents = 0;
  ASSERT_EQ(NtfInit(), 0);
  // A lambda passed as a plain function pointer cannot capture, so it reaches the local counter
  // through this static pointer.
  static int32_t* seen;
  seen = &hubEvents;
  NtfAddListener(kNtfTextConverted, [](int16_t, void* data) -> int32_t {
    ++*seen;
    return 0;
  });
  Mesh* meshA = head->objectMesh;
  // The count is noted before the conversion; the -1 for a missing mesh makes the later comparison
  // fail.
  const int vertices = meshA ? meshA->vertexCount : -1;

  ASSERT_EQ(TextToOutlines(head), 0);
  EXPECT_EQ(hubEvents, 1);
  NtfExit();
  EXPECT_EQ(head->type, kObjExtrude);
  EXPECT_EQ(b->type, kObjExtrude);
  EXPECT_FALSE(head->flagsB & kObjChainHead);
  EXPECT_FALSE(b->flagsB & kObjLinked);
  EXPECT_EQ(head->firstChild, b);  // still its child, no longer linked
  EXPECT_EQ(EngNextLinkedObject(head), nullptr);
  // Keys hold an object type and a text of their own, so every key has to be converted along with
  // the object.
  for (AnimKey k = head->keys; k; k = (*k)->next) {
    EXPECT_EQ((*k)->typeData.text, nullptr);
    EXPECT_EQ((*k)->objectType, kObjExtrude);
  }
  EXPECT_FLOAT_EQ(head->transform.centreOffset.x, 0.0f);
  EXPECT_TRUE(EngIsSelected(head));
  ASSERT_NE(head->objectMesh, nullptr);
  EXPECT_EQ(head->objectMesh->vertexCount, vertices);

  EngUpdateWorldMatrices(head);
  Point4 nowA, nowB;
  Vec3TransformPoint(&corner, &head->world, &nowA);
  Vec3TransformPoint(&corner, &b->world, &nowB);
  EXPECT_NEAR(nowA.x, glyphA.x, 1e-4);
  EXPECT_NEAR(nowA.y, glyphA.y, 1e-4);
  EXPECT_NEAR(nowA.z, glyphA.z, 1e-4);
  EXPECT_NEAR(nowB.x, glyphB.x, 1e-4);
  EXPECT_NEAR(nowB.y, glyphB.y, 1e-4);
  EXPECT_NEAR(nowB.z, glyphB.z, 1e-4);

  // Only a group head converts.
  EXPECT_EQ(TextToOutlines(head), 0x30000);
  EXPECT_EQ(TextToOutlines(nullptr), 0x30000);
}

}  // namespace

namespace {

// Holds what the scripted dialog was given and the answer it returns. It is global because the
// hook is a plain function with no room for test state.
struct ObjectDialogSeen {
  int calls = 0;
  SceneObject* head = nullptr;
  std::string text;
  int32_t answer = 1;
} gObjectDialog;

int32_t ScriptedObjectDialog(SceneObject* head, TextDialogRecord* record) {
  ++gObjectDialog.calls;
  gObjectDialog.head = head;
  // The text is copied during the call, so the checks do not need the record afterwards; a null
  // record reads as empty.
  gObjectDialog.text = record ? record->text : "";
  return gObjectDialog.answer;
}

// With the object dialog connected, the object-info command on a text opens
// it on the group (its text page showing the key's text) instead of the
// text dialog; the dialog applies what it changes, so nothing more is
// recorded for a cancelled one.
TEST_F(TextEditTest, InfoOnATextRunsTheObjectDialogOnItsGroup) {
  SceneObject* head = NewText("AB");
  ASSERT_NE(head, nullptr);
  const std::string before = DescribeScene();
  // The hook outlives the test, so it is put back right after the command, before any check.
  auto saved = gObjEditHooks.textObjectDlgRun;
  gObjEditHooks.textObjectDlgRun = ScriptedObjectDialog;
  gObjectDialog = ObjectDialogSeen{};
  gObjectDialog.answer = 0;
  // If the text dialog ran as well, this word would end up in the scene and the dump would differ.
  Answer().text = "never";
  const EngStatus status = EditChangeObjectType(head->firstChild, 0);
  gObjEditHooks.textObjectDlgRun = saved;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(gObjectDialog.calls, 1);
  EXPECT_EQ(gObjectDialog.head, head);
  EXPECT_EQ(gObjectDialog.text, "AB");
  EXPECT_EQ(DescribeScene(), before);
  EXPECT_EQ(UndoLastKind(), kUndoNewText);
}

}  // namespace
