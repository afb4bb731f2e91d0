// The key selection and the key edits: delete, duplicate, move and scale
// with their undo records, undone and redone exactly; linked parts' keys in
// the selection; the key property sheet's values reaching every key.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/user/vkeys.h"
#include "tlfixture.h"

namespace {

using tltest::TimeLineTest;
using Keys = std::vector<std::pair<float, float>>;

// Gives each test the same small scene and drives the key functions of the time line against it,
// reading back the tracks, the selection and the undo records. A selected key is marked in two
// places, an entry in the selection list and a bit on the key itself, and the tests compare both
// because an edit must keep them in step. Object A has keys at 0, 1 and 2 seconds and B at 0.5 and
// 1.5, so the expected tracks can be worked out by hand. The selecting calls take a row number,
// which means that rows must be built after the objects exist.
class TimeLineKeysTest : public TimeLineTest {
 protected:
  void SetUp() override {
    TimeLineTest::SetUp();
    a_ = Add("A");
    b_ = Add("B");
    a0_ = Key(a_, 0.0f, 1.0f);
    a1_ = Key(a_, 1.0f, 2.0f);
    a2_ = Key(a_, 2.0f, 3.0f);
    b0_ = Key(b_, 0.5f, 10.0f);
    b1_ = Key(b_, 1.5f, 20.0f);
    // A gets row 0 and B row 1, the numbers the tests pass when selecting. A test that adds
    // objects and needs their rows has to build again.
    ASSERT_EQ(TlBuildRows(EngGetSceneRoot()), 0);
  }
  // Counts from the bit on the track's keys and not from the selection list, so a key that left
  // the list with its bit still set shows up here.
  static int32_t Picked(const SceneObject* o) {
    int32_t n = 0;
    for (AnimKey k = o->keys; k; k = (*k)->next) n += EngKeyPicked(k);
    return n;
  }
  SceneObject *a_ = nullptr, *b_ = nullptr;
  AnimKey a0_ = nullptr, a1_ = nullptr, a2_ = nullptr, b0_ = nullptr, b1_ = nullptr;
};

TEST_F(TimeLineKeysTest, SelectingAndDeselectingKeepsBitOne) {
  ASSERT_EQ(TlSelectKey(a_, a1_, 0), 0);
  ASSERT_EQ(TlSelectKey(a_, a1_, 0), 0);  // once only
  ASSERT_EQ(TlSelectKey(b_, b0_, 1), 0);
  int32_t several = -1;
  EXPECT_EQ(TlHasKeySelection(&several), 1);
  EXPECT_EQ(several, 1);
  // Three selecting calls made two entries, because a1 was given twice.
  EXPECT_EQ(TlEntryCount(TlGetSelection()), 2);
  EXPECT_EQ(TlKeySelected(a1_), 1);
  EXPECT_EQ(TlDeselectKey(a1_), 0);
  EXPECT_EQ(TlKeySelected(a1_), 0);
  EXPECT_EQ(TlEntryCount(TlGetSelection()), 1);
  float lo = 0, hi = 0;
  // With a1 deselected, b0 at 0.5 is the one entry left, so both ends of the range fall on it.
  TlKeyTimeRange(TlGetSelection(), &lo, &hi);
  EXPECT_FLOAT_EQ(lo, 0.5f);
  EXPECT_FLOAT_EQ(hi, 0.5f);
  TlClearSelection();
  EXPECT_EQ(TlHasKeySelection(&several), 0);
  EXPECT_EQ(several, 0);
  EXPECT_EQ(Picked(a_) + Picked(b_), 0);
  // An empty list gives an inverted range, the largest float as the low end and its negative as
  // the high end. A caller has to expect low above high when nothing is selected.
  TlKeyTimeRange(nullptr, &lo, &hi);
  EXPECT_EQ(lo, 3.4028235e38f);
  EXPECT_EQ(hi, -3.4028235e38f);
}

TEST_F(TimeLineKeysTest, SelectingAnObjectsKeysEmptiesTheSelectionUnlessShiftIsHeld) {
  // This key of B is there to be thrown out: without Shift, A's three keys must replace it. With
  // Shift held, B's two keys join them, 3 + 2 = 5.
  TlSelectKey(b_, b0_, 1);
  ASSERT_EQ(TlSelectObjectKeys(0, a_), 0);
  EXPECT_EQ(TlEntryCount(TlGetSelection()), 3);
  EXPECT_EQ(Picked(b_), 0);
  HeadlessKeyDown(VK_SHIFT);
  ASSERT_EQ(TlSelectObjectKeys(1, b_), 0);
  HeadlessKeyUp(VK_SHIFT);
  // The asynchronous state can also report a press made since the last call. Reading it here uses
  // that up, so the Shift press doesn't carry over into later reads.
  GetAsyncKeyState(VK_SHIFT);
  EXPECT_EQ(TlEntryCount(TlGetSelection()), 5);
}

TEST_F(TimeLineKeysTest, DeletingAnObjectsOnlyKeyLeavesAKeyAtTheCurrentTime) {
  SceneObject* c = Add("C");
  AnimKey only = Key(c, 1.0f, 7.0f);
  ASSERT_EQ(TlBuildRows(EngGetSceneRoot()), 0);
  // Differs from the deleted key's time of 1.0, so the replacement key can be told from the old
  // one by its time.
  EngSetCurrentTime(2.0f);
  ASSERT_EQ(TlSelectKey(c, only, 2), 0);
  ASSERT_EQ(TlDeleteSelectedKeys(), 0);
  ASSERT_NE(c->keys, nullptr);
  EXPECT_EQ((*c->keys)->next, nullptr);
  EXPECT_NEAR((*c->keys)->time, 2.0f, 1e-6f);
  // The replacement is a new key and not the old one moved, since undo has to bring the old key
  // back as the same handle.
  EXPECT_NE(c->keys, only);
  EXPECT_EQ(TlGetSelection(), nullptr);
  EXPECT_EQ(UndoLastKind(), kUndoTlDeleteOne);
  // Undo brings the key back beside the new one; redo takes it out again
  // and the object still keeps a key.
  UndoUndo();
  EXPECT_EQ(Track(c), (Keys{{1.0f, 7.0f}, {2.0f, 0.0f}}));
  EXPECT_EQ(TlGetSelection()->key, only);
  // Undo left the restored key selected, so it can be deleted again without another selecting
  // call. The key at 2.0 stays.
  ASSERT_EQ(TlDeleteSelectedKeys(), 0);
  ASSERT_EQ(TlSelectObjectKeys(2, c), 0);
  ASSERT_EQ(TlDeleteSelectedKeys(), 0);  // both: a key at the time again
  ASSERT_EQ(Track(c).size(), 1u);
  // Undo followed by redo goes through the case of the emptied track again, this time from the
  // record, and the object must still end with one key.
  UndoUndo();
  UndoRedo();
  ASSERT_NE(c->keys, nullptr);
  EXPECT_EQ(Track(c).size(), 1u);
}

// Each copy keeps its value and lands 0.5 later: a1 goes from 1.0 to 1.5 and b0 from 0.5 to 1.0.
// Both copies fall between existing keys, so the expected tracks also check that they are linked
// in time order.
TEST_F(TimeLineKeysTest, DuplicatingTwoKeysSelectsOnlyTheCopiesHalfASecondLater) {
  TlSelectKey(a_, a1_, 0);
  TlSelectKey(b_, b0_, 1);
  ASSERT_EQ(TlDuplicateSelectedKeys(), 0);
  EXPECT_EQ(Track(a_), (Keys{{0.0f, 1.0f}, {1.0f, 2.0f}, {1.5f, 2.0f}, {2.0f, 3.0f}}));
  EXPECT_EQ(Track(b_), (Keys{{0.5f, 10.0f}, {1.0f, 10.0f}, {1.5f, 20.0f}}));
  EXPECT_EQ(TlKeySelected(a1_), 0);
  EXPECT_EQ(TlKeySelected(b0_), 0);
  ASSERT_EQ(TlEntryCount(TlGetSelection()), 2);
  for (TlKeyEntry* e = TlGetSelection(); e; e = e->next) {
    EXPECT_EQ(TlKeySelected(e->key), 1);
    EXPECT_NE(e->key, a1_);
    EXPECT_NE(e->key, b0_);
  }
  EXPECT_EQ(Picked(a_), 1);
  EXPECT_EQ(Picked(b_), 1);
  EXPECT_EQ(UndoLastKind(), kUndoTlInsertSeveral);
  UndoUndo();
  EXPECT_EQ(Track(a_), (Keys{{0.0f, 1.0f}, {1.0f, 2.0f}, {2.0f, 3.0f}}));
  EXPECT_EQ(Track(b_), (Keys{{0.5f, 10.0f}, {1.5f, 20.0f}}));
  // Undo takes the copies out of their tracks, so they must leave the selection too. Redo puts
  // them back and selects them again.
  EXPECT_EQ(TlGetSelection(), nullptr);
  UndoRedo();
  EXPECT_EQ(Track(a_), (Keys{{0.0f, 1.0f}, {1.0f, 2.0f}, {1.5f, 2.0f}, {2.0f, 3.0f}}));
  EXPECT_EQ(TlEntryCount(TlGetSelection()), 2);
}

// Each edit on a fresh selection, then undo, redo and undo again: the keys
// come back exactly each time, and the record has the edit's kind.
TEST_F(TimeLineKeysTest, EveryKeyEditIsUndoneAndRedoneExactly) {
  // The keys are taken out of their tracks before their times change and linked in again
  // afterwards, so that the tracks stay in time order. The record is pushed last and needs just
  // the distance, as the selection already holds the moved keys.
  auto moveBy = [](float dt) {
    TlKeyEntry* sel = TlGetSelection();
    TlUnlinkKeys(sel);
    TlShiftKeys(sel, dt);
    TlLinkKeys(sel);
    ASSERT_EQ(TlPushMoveRecord(sel, dt), 0);
  };
  // The selection is copied before any time changes, because the record needs the old times as
  // well as the new. With factor 2 and the range starting at 1.0, a1 stays put and b1 goes from
  // 1.5 to 1 + 0.5 * 2 = 2.0.
  auto scaleAroundFirst = [](float factor) {
    TlKeyEntry* sel = TlGetSelection();
    TlKeyEntry* before = nullptr;
    ASSERT_EQ(TlCopySelection(sel, &before), 0);
    float lo = 0, hi = 0;
    TlKeyTimeRange(sel, &lo, &hi);
    TlUnlinkKeys(sel);
    for (TlKeyEntry* e = sel; e; e = e->next) (*e->key)->time = lo + ((*e->key)->time - lo) * factor;
    TlLinkKeys(sel);
    ASSERT_EQ(TlPushScaleRecord(before, sel), 0);
  };
  // The flag adds b1 to the selection of a1. Duplicate, move and delete have separate record kinds
  // for one key and for several, so both counts are run; scale is run with two keys.
  struct Case {
    const char* name;
    int16_t kind;
    bool several;
    std::function<void()> edit;
  } cases[] = {
      {"duplicate one", kUndoTlInsertOne, false, [] { ASSERT_EQ(TlDuplicateSelectedKeys(), 0); }},
      {"duplicate several", kUndoTlInsertSeveral, true, [] { ASSERT_EQ(TlDuplicateSelectedKeys(), 0); }},
      {"move one", kUndoTlMoveOne, false, [&] { moveBy(0.25f); }},
      {"move several", kUndoTlMoveSeveral, true, [&] { moveBy(0.75f); }},
      {"delete one", kUndoTlDeleteOne, false, [] { ASSERT_EQ(TlDeleteSelectedKeys(), 0); }},
      {"delete several", kUndoTlDeleteSeveral, true, [] { ASSERT_EQ(TlDeleteSelectedKeys(), 0); }},
      {"scale", kUndoTlScale, true, [&] { scaleAroundFirst(2.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UndoReset();
    TlClearSelection();
    TlSelectKey(a_, a1_, 0);
    if (c.several) TlSelectKey(b_, b1_, 1);
    // Times and values are copied out, not handles, so the comparison holds even if undo puts
    // different key handles into the track.
    const Keys a0 = Track(a_), b0 = Track(b_);
    c.edit();
    ASSERT_EQ(UndoLastKind(), c.kind);
    const Keys a1 = Track(a_), b1 = Track(b_);
    EXPECT_TRUE(a1 != a0 || b1 != b0) << "the edit changed nothing";
    UndoUndo();
    EXPECT_EQ(Track(a_), a0);
    EXPECT_EQ(Track(b_), b0);
    EXPECT_EQ(RedoLastKind(), c.kind);
    UndoRedo();
    EXPECT_EQ(Track(a_), a1);
    EXPECT_EQ(Track(b_), b1);
    EXPECT_EQ(UndoLastKind(), c.kind);
    // The second undo shows that redo left a usable record, and it returns both tracks to their
    // starting times for the next case.
    UndoUndo();
    EXPECT_EQ(Track(a_), a0);
    EXPECT_EQ(Track(b_), b0);
    // The keys undo put back are the tracks' own: bit 1 only on selected keys.
    for (TlKeyEntry* e = TlGetSelection(); e; e = e->next) EXPECT_EQ(TlKeySelected(e->key), 1);
    // Put the original keys' handles back for the next case.
    a1_ = EngFindKeyAtTime(a_->keys, 1.0f);
    b1_ = EngFindKeyAtTime(b_->keys, 1.5f);
    ASSERT_NE(a1_, nullptr);
    ASSERT_NE(b1_, nullptr);
  }
}

TEST_F(TimeLineKeysTest, RecordsDroppedPastTheUndoLevelsFreeTheirKeys) {
  // Six deletes with four undo levels: the two oldest records go with the
  // keys they own (the sanitizer build sees a leak or a double free).
  SceneObject* c = Add("C");
  std::vector<AnimKey> keys;
  for (int i = 0; i < 6; ++i) keys.push_back(Key(c, (float)i, (float)i));
  ASSERT_EQ(TlBuildRows(EngGetSceneRoot()), 0);
  // Keys are deleted in time order, so the two records dropped are those for the keys at 0 and 1,
  // and the newest is for the key at 5.
  for (AnimKey k : keys) {
    ASSERT_EQ(TlSelectKey(c, k, 2), 0);
    ASSERT_EQ(TlDeleteSelectedKeys(), 0);
  }
  EXPECT_EQ(UndoCount(), 4);
  UndoUndo();
  EXPECT_EQ(EngFindKeyAtTime(c->keys, 5.0f) != nullptr, true);
}

TEST_F(TimeLineKeysTest, ATextsKeySelectsItsLettersKeysWhichLeaveAfterACollapse) {
  SceneObject* t = Add("Text", nullptr, kObjText);
  t->flagsB |= kObjChainHead;
  SceneObject* l0 = Add("T0", t, kObjExtrude);
  SceneObject* l1 = Add("T1", t, kObjExtrude);
  l0->flagsB |= kObjLinked;
  l1->flagsB |= kObjLinked;
  AnimKey tk = Key(t, 1.0f, 0.0f);
  AnimKey k0 = Key(l0, 1.0f, 0.0f);
  // Lies far from the text's key at 1.0 and must stay out, which leaves three entries: the text's
  // key and one for each letter.
  Key(l0, 3.0f, 0.0f);
  AnimKey k1 = Key(l1, 1.0005f, 0.0f);  // within the tolerance
  ASSERT_EQ(TlBuildRows(EngGetSceneRoot()), 0);
  int32_t row = -1;
  TlFindRowOfObject(t, &row);
  // A and B take rows 0 and 1. The letters are linked parts and get no rows.
  ASSERT_EQ(row, 2);
  ASSERT_EQ(TlSelectKey(t, tk, row), 0);
  ASSERT_EQ(TlEntryCount(TlGetSelection()), 3);
  EXPECT_EQ(TlKeySelected(k0), 1);
  EXPECT_EQ(TlKeySelected(k1), 1);
  for (TlKeyEntry* e = TlGetSelection()->next; e; e = e->next) EXPECT_EQ(e->row, kTlRowNone);
  // Rows change (a collapse of A above): the letters' keys leave, the
  // text's key moves with its row.
  ASSERT_EQ(TlRefindRows(TlGetSelection()), 0);
  ASSERT_EQ(TlEntryCount(TlGetSelection()), 1);
  EXPECT_EQ(TlGetSelection()->key, tk);
  EXPECT_EQ(TlGetSelection()->row, 2);
  EXPECT_EQ(TlKeySelected(k0), 0);
  EXPECT_EQ(TlKeySelected(k1), 0);
}

TEST_F(TimeLineKeysTest, RefindingRowsFollowsObjectsAndDropsThoseWithoutARow) {
  SceneObject* child = Add("Child", a_);
  AnimKey ck = Key(child, 0.0f, 0.0f);
  ASSERT_EQ(TlBuildRows(EngGetSceneRoot()), 0);
  ASSERT_EQ(TlExpandRow(0), 0);  // A, Child, B
  TlSelectKey(b_, b1_, 2);
  TlSelectKey(child, ck, 1);
  // The child loses its row and B moves up from row 2 to row 1, so both stored row numbers are out
  // of date until the rows are found again.
  ASSERT_EQ(TlCollapseRow(0), 0);  // A, B
  ASSERT_EQ(TlRefindRows(TlGetSelection()), 0);
  ASSERT_EQ(TlEntryCount(TlGetSelection()), 1);
  EXPECT_EQ(TlGetSelection()->key, b1_);
  EXPECT_EQ(TlGetSelection()->row, 1);
  EXPECT_EQ(TlKeySelected(ck), 0);
}

TEST_F(TimeLineKeysTest, AnObjectLeavingTakesItsAndItsChildrensKeysOutOfTheSelection) {
  SceneObject* child = Add("Child", a_);
  AnimKey ck = Key(child, 0.0f, 0.0f);
  TlSelectKey(a_, a0_, 0);
  TlSelectKey(b_, b0_, 1);
  // The child's entry carries row -2, not its parent's row 0, so it has to be found through the
  // object tree. The keys to remove also sit on both sides of b0 in the order of selecting.
  TlSelectKey(child, ck, -2);
  TlSelectKey(a_, a2_, 0);
  TlDeselectObjectKeys(a_);
  ASSERT_EQ(TlEntryCount(TlGetSelection()), 1);
  EXPECT_EQ(TlGetSelection()->key, b0_);
  EXPECT_EQ(TlKeySelected(ck), 0);
  EXPECT_EQ(TlKeySelected(a2_), 0);
}

TEST_F(TimeLineKeysTest, SelectionRowsAreRedrawnOnceEach) {
  // Static so that the hook can reach it without a capture, and cleared because it outlives a
  // single run of the test.
  static std::vector<int32_t> drawn;
  drawn.clear();
  TlKeyHooks hooks{};
  hooks.redrawKeyRow = [](int32_t row) { drawn.push_back(row); };
  TlSetKeyHooks(&hooks);
  TlSelectObjectKeys(0, a_);
  TlSelectKey(b_, b0_, 1);
  // Four entries lie on two rows, three on row 0 and one on row 1, and give two redraws. The hook
  // was set before selecting, so the exact list also shows that selecting redraws nothing through
  // it.
  ASSERT_EQ(TlRedrawSelectionRows(TlGetSelection()), 0);
  EXPECT_EQ(drawn, (std::vector<int32_t>{0, 1}));
}

// The sheet's answer and the working key's values as the user left them.
struct SheetScript {
  // 1 is the dialog result for OK and 2 the one for Cancel.
  int32_t answer = 1;
  int16_t easeOut = 70, easeIn = 30;
  bool option = true;
  int32_t runs = 0;
  int32_t entries = 0;
};
SheetScript gSheet;

// Takes the place of the modal sheet and writes to the working key whatever the answer is. Passing
// the values on to the selected keys is left to the caller, which is what the Cancel case depends
// on.
int32_t ScriptedSheet(TlKeyEntry* list, AnimKey working) {
  ++gSheet.runs;
  gSheet.entries = TlEntryCount(list);
  (*working)->easeOut = gSheet.easeOut;
  (*working)->easeIn = gSheet.easeIn;
  EngSetKeySmooth(working, gSheet.option ? 1 : 0);
  return gSheet.answer;
}

TEST_F(TimeLineKeysTest, KeyPropertiesReachEverySelectedKeyOnOkAndNoneOnCancel) {
  gSheet = SheetScript{};
  static int redraws = 0;
  redraws = 0;
  TlKeyHooks hooks{};
  hooks.runKeySheet = ScriptedSheet;
  hooks.redrawKeyArea = [] { ++redraws; };
  TlSetKeyHooks(&hooks);
  TlSelectKey(a_, a1_, 0);
  TlSelectKey(b_, b1_, 1);
  // The sheet still fills the working key with 70 and 30, so the zeros checked below show that
  // Cancel discards them.
  gSheet.answer = 2;
  ASSERT_EQ(TlOpenKeyProperties(TlGetSelection()), 0);
  EXPECT_EQ((*a1_)->easeOut, 0);
  EXPECT_EQ(EngKeySmooth(b1_), 0);
  gSheet.answer = 1;
  ASSERT_EQ(TlOpenKeyProperties(TlGetSelection()), 0);
  EXPECT_EQ(gSheet.runs, 2);
  EXPECT_EQ(gSheet.entries, 2);
  for (AnimKey k : {a1_, b1_}) {
    EXPECT_EQ((*k)->easeOut, 70);
    EXPECT_EQ((*k)->easeIn, 30);
    EXPECT_EQ(EngKeySmooth(k), 1);
    EXPECT_EQ(EngKeyPicked(k), 1);  // the selection bit is left alone
  }
  // Cancel redraws nothing, and the first OK redraws once for both keys because it switched their
  // smooth setting on.
  EXPECT_EQ(redraws, 1);
  // Only the ease values changed: no redraw.
  gSheet.easeOut = 10;
  ASSERT_EQ(TlOpenKeyProperties(TlGetSelection()), 0);
  EXPECT_EQ((*b1_)->easeOut, 10);
  EXPECT_EQ(redraws, 1);
  // Without a list the call succeeds but opens no sheet, so the run count stays at 3.
  EXPECT_EQ(TlOpenKeyProperties(nullptr), 0);
  EXPECT_EQ(gSheet.runs, 3);
}

// Some types share a text, for example 1, 3 and 17 with 109, and the ids don't follow the type
// order, so each pair is listed.
TEST_F(TimeLineKeysTest, ObjectKindTexts) {
  struct Case {
    int32_t type, text;
  } cases[] = {{0, 108}, {1, 109}, {2, 110}, {3, 109}, {4, 115}, {5, 116}, {6, 117}, {7, 118}, {8, 119},
               {9, 120}, {10, 121}, {11, 122}, {12, 104}, {13, 103}, {14, 121}, {15, 123}, {16, 112}, {17, 109}};
  for (const Case& c : cases) EXPECT_EQ(TlObjectKindTextId(c.type), c.text) << "type " << c.type;
}

}  // namespace
