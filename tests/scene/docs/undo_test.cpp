/*
 * Exercises the undo and redo lists with heap-allocated records whose apply and free callbacks
 * write to one shared log, so the log's order shows what the lists did and when. The fixture
 * resets the lists before it clears the log, which keeps frees of leftover records out of a test's
 * expectations. A record crosses between undo and redo only when its apply callback pushes again,
 * so tests of redo push ApplyAndRecord while the others use the plain Push helper. Menu texts, the
 * saved state and the engine's hooks are checked through the same records.
 */
#include "scene/undo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/object.h"
#include "mac/appserv.h"
#include "mac/appstate.h"
#include "scene/prefs.h"
#include "tests/scene/docs/docfixture.h"

namespace {

// Every callback of the test records what it was called with.
struct Log {
  std::vector<std::string> calls;
};
Log gLog;

// Allocated with new by the tests. The list owns it after a push and gives it back through the
// free callback, which deletes it.
struct Change {
  int id;
  void* refersTo;  // the item this change refers to
};

void ApplyChange(void* data, int16_t kind) {
  gLog.calls.push_back("apply " + std::to_string(((Change*)data)->id) + " kind " + std::to_string(kind));
}
void FreeChange(void* data) {
  gLog.calls.push_back("free " + std::to_string(((Change*)data)->id));
  delete (Change*)data;
}
int32_t RefersChange(void* data, void* item) { return ((Change*)data)->refersTo == item ? 1 : 0; }

int32_t Push(int id, int16_t kind = 1, void* item = nullptr) {
  return UndoPush(ApplyChange, new Change{id, item}, FreeChange, RefersChange, kind);
}

// An apply callback that records the change again, as an editing command's
// undo does to make its redo.
void ApplyAndRecord(void* data, int16_t kind) {
  ApplyChange(data, kind);
  // A new record is needed because the old one is freed once this callback has returned. Adding
  // 100 keeps the generations apart in the log: change 1 undone records 101, and 101 redone
  // records 201.
  UndoPush(ApplyAndRecord, new Change{((Change*)data)->id + 100, nullptr}, FreeChange, nullptr, kind);
}

class UndoTest : public doctest::ResourcedTest {
 protected:
  void SetUp() override {
    ResourcedTest::SetUp();
    UndoReset();
    gLog.calls.clear();
  }
  void TearDown() override {
    PrefsDispose();
    ResourcedTest::TearDown();
  }
};

TEST_F(UndoTest, FifthPushDropsTheOldestAndFreesIt) {
  ASSERT_EQ(PrefsGetUndoLevels(), 4);
  for (int i = 1; i <= 4; ++i) Push(i);
  EXPECT_EQ(UndoCount(), 4);
  EXPECT_TRUE(gLog.calls.empty());
  Push(5);
  EXPECT_EQ(UndoCount(), 4);
  ASSERT_EQ(gLog.calls.size(), 1u);
  EXPECT_EQ(gLog.calls[0], "free 1");
  // Undo walks back from the newest; the oldest left is 2.
  for (int i = 0; i < 4; ++i) UndoUndo();
  // Entry 0 is the free of record 1. Each undo then logs an apply followed by a free, so the
  // applies stand at 1, 3, 5 and 7, for records 5, 4, 3 and 2.
  EXPECT_EQ(gLog.calls[1], "apply 5 kind 1");
  EXPECT_EQ(gLog.calls[7], "apply 2 kind 1");
  EXPECT_EQ(UndoCanUndo(), 0);
}

TEST_F(UndoTest, LoweredLevelsShortenOneRecordPerPush) {
  OSErr status = 0;
  testsupport::ScratchDir dir;
  PrefsSetFileName(dir.file("p.prf").c_str());
  PrefsInit(&status);
  for (int i = 1; i <= 4; ++i) Push(i);
  // Lowering the limit does not trim the list at once. A push drops one record and adds one, so
  // the four records are still four after both pushes.
  PrefsSetUndoLevels(2);
  Push(5);
  EXPECT_EQ(UndoCount(), 4);
  Push(6);
  EXPECT_EQ(UndoCount(), 4);
  PrefsSetFileName(nullptr);
}

TEST_F(UndoTest, UndoMovesToRedoThroughTheApplyCallback) {
  UndoPush(ApplyAndRecord, new Change{1, nullptr}, FreeChange, nullptr, 2);
  UndoUndo();
  EXPECT_EQ(UndoCount(), 0);
  EXPECT_EQ(UndoCanRedo(), 1);
  EXPECT_EQ(RedoLastKind(), 2);
  // Redo's own push lands on the undo list and keeps the redo list.
  UndoRedo();
  EXPECT_EQ(UndoCount(), 1);
  EXPECT_EQ(UndoCanRedo(), 0);
  EXPECT_EQ(gLog.calls[0], "apply 1 kind 2");
  EXPECT_EQ(gLog.calls[1], "free 1");
  EXPECT_EQ(gLog.calls[2], "apply 101 kind 2");
}

TEST_F(UndoTest, NewChangeClearsRedoButRedoPushDoesNot) {
  UndoPush(ApplyAndRecord, new Change{1, nullptr}, FreeChange, nullptr, 1);
  UndoPush(ApplyAndRecord, new Change{2, nullptr}, FreeChange, nullptr, 1);
  UndoUndo();
  UndoUndo();
  ASSERT_EQ(UndoCanRedo(), 1);
  // The undos left 102 and, above it, 101 on the redo list. Redo applies 101, whose push of 201
  // goes to the undo list, so 102 is what the later Push(9) frees.
  UndoRedo();  // its push keeps the one redo left
  EXPECT_EQ(UndoCanRedo(), 1);
  gLog.calls.clear();
  Push(9);
  EXPECT_EQ(UndoCanRedo(), 0);
  ASSERT_EQ(gLog.calls.size(), 1u);
  EXPECT_EQ(gLog.calls[0], "free 102");
}

TEST_F(UndoTest, EmptyListsDoNothing) {
  UndoUndo();
  UndoRedo();
  EXPECT_TRUE(gLog.calls.empty());
  EXPECT_EQ(UndoCount(), 0);
}

TEST_F(UndoTest, ShopOpenRefreshesTheShopInstead) {
  static int refreshed = 0;
  // The hook is a plain function pointer and can capture nothing, hence the static counter, which
  // has to be cleared for a repeated run.
  refreshed = 0;
  DocHooks hooks = {};
  hooks.refreshShop = [] { ++refreshed; };
  DocSetHooks(&hooks);
  Push(1);
  TbSetModeFlags(MODE_SHOP_OPEN, 1);
  UndoUndo();
  // The flag is global, so it is cleared before the checks. The record was neither applied nor
  // dropped: the count is still 1.
  TbSetModeFlags(MODE_SHOP_OPEN, 0);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(UndoCount(), 1);
}

TEST_F(UndoTest, RefersToStopsAtFirstYesAndSkipsRecordsWithoutTest) {
  int a = 0, b = 0, c = 0;
  UndoPush(ApplyChange, new Change{1, &a}, FreeChange, nullptr, 1);  // no test: never answers
  Push(2, 1, &b);
  EXPECT_EQ(UndoRefersTo(&b), 1);
  // Record 1 does hold &a, but it was pushed without a test callback, so the list cannot find it.
  EXPECT_EQ(UndoRefersTo(&a), 0);
  EXPECT_EQ(UndoRefersTo(&c), 0);
  EXPECT_EQ(RedoRefersTo(&b), 0);
}

TEST_F(UndoTest, FreeCalledOnlyWithData) {
  // FreeChange reads through its argument, so calling it for a record with null data would crash.
  UndoPush(ApplyChange, nullptr, FreeChange, nullptr, 1);
  UndoReset();
  EXPECT_TRUE(gLog.calls.empty());
}

TEST_F(UndoTest, MenuTextsAndStates) {
  UndoReset();
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuUndo].text, "Can't Undo");
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuUndo].disabled, 1);
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuRedo].text, "Can't Redo");
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuRedo].disabled, 1);

  Push(1, 5);  // kind 5 names text 61456 "Cut"
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuUndo].text, "Undo Cut");
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuUndo].disabled, 0);
  // Plain Push would leave nothing to redo. ApplyAndRecord pushes with the kind it is given, so
  // kind 5 names the redo item too.
  UndoPush(ApplyAndRecord, new Change{2, nullptr}, FreeChange, nullptr, 5);
  UndoUndo();
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuRedo].text, "Redo Cut");
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuRedo].disabled, 0);
}

TEST_F(UndoTest, SavedStateComesBackWhole) {
  Push(1, 3);
  Push(2, 4);
  UndoState saved;
  UndoSaveState(&saved);
  UndoState empty;
  UndoStateClear(&empty);
  // The saved copy still names both records while the live list is empty, and the menu has to
  // follow each restore without a push or an undo.
  UndoRestoreState(&empty);
  EXPECT_EQ(UndoCanUndo(), 0);
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuUndo].disabled, 1);
  UndoRestoreState(&saved);
  EXPECT_EQ(UndoCount(), 2);
  EXPECT_EQ(UndoLastKind(), 4);
  EXPECT_EQ(doctest::MenuItems()[kUndoMenuUndo].disabled, 0);
}

}  // namespace

namespace {

TEST_F(UndoTest, EngineReachesTheListsThroughItsHooks) {
  // DocConnectLowerHooks changes global tables, so both are copied first and put back at the end
  // for the tests that follow.
  const EngSceneHooks savedEngine = gEngSceneHooks;
  const TbAppServHooks savedServices = TbGetAppServHooks();
  DocConnectLowerHooks();
  int item = 0;
  Push(1, 1, &item);
  EXPECT_EQ(gEngSceneHooks.undoRefersTo(&item), 1);
  EXPECT_EQ(gEngSceneHooks.redoRefersTo(&item), 0);
  EXPECT_NE(TbGetAppServHooks().makeDefaultSurfaces, nullptr);
  gEngSceneHooks = savedEngine;
  TbSetAppServHooks(&savedServices);
}

}  // namespace

namespace {

// A free routine that asks, for every change of the test, whether the undo
// list still refers to it; the answers are logged.
int gItems[3];
// Queries the list from inside a free, so the list must already be consistent at that moment. The
// record's own item is among those asked about.
void FreeAndAsk(void* data) {
  std::string seen = "free " + std::to_string(((Change*)data)->id) + " sees";
  for (int& item : gItems) seen += UndoRefersTo(&item) ? " 1" : " 0";
  gLog.calls.push_back(seen);
  delete (Change*)data;
}

}  // namespace

TEST_F(UndoTest, ResetFreesNewestFirstAndTheListHoldsOnlyWhatIsLeft) {
  for (int i = 0; i < 3; ++i)
    UndoPush(ApplyChange, new Change{i + 1, &gItems[i]}, FreeAndAsk, RefersChange, 1);
  UndoReset();
  // Each free sees its own record gone and the older ones still listed
  // (the list never names a record already freed).
  const std::vector<std::string> expected = {"free 3 sees 1 1 0", "free 2 sees 1 0 0", "free 1 sees 0 0 0"};
  EXPECT_EQ(gLog.calls, expected);
  EXPECT_EQ(UndoCanUndo(), 0);
}
