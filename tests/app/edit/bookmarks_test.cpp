/*
 * Checks the chain of view bookmarks from loading the standard set to storing, finding, deleting
 * and applying entries. A bookmark is a handle, so records are reached through two indirections
 * and linked by their next field, and names carry a leading length byte. Most tests share the list
 * the fixture loads and makes current; the test of the insertion order builds its own and disposes
 * of it. The view's bookmarkName ties a view to its entry, and the repaint hook is replaced by a
 * counter to see when a title is redrawn.
 */
#include "app/edit/bookmarks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mac/memory.h"
#include "mac/resources.h"
#include "platform/base/byteorder.h"
#include "platform/resource/libloader.h"
#include "render/view.h"
#include "tests/support/testsupport.h"

namespace {

// The first byte is the length and the characters follow without a terminator, so the string is
// built from both.
std::string Name(const unsigned char* s) { return std::string((const char*)s + 1, s[0]); }

// Writes no terminator. The text must fit the field behind its length byte, and one byte can count
// no more than 255 characters.
void SetName(unsigned char* field, const char* text) {
  field[0] = (unsigned char)std::strlen(text);
  std::memcpy(field + 1, text, field[0]);
}

int gRepaints = 0;
void Repaint(View3D*) { ++gRepaints; }

// Loads a fresh standard list for each test, so a test may replace or delete entries without
// affecting the next.
class Bookmarks : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(testsupport::ResourceFile());
    // The resource module and the view hooks are set before the standard list is loaded.
    TbSetResourceModule(module_);
    RndInstallViewHooks();
    gBkmHooks.repaintTitle = Repaint;
    gRepaints = 0;
    BkmSetList(BkmLoadStandard());
    ASSERT_NE(BkmGetList(), nullptr);
  }
  void TearDown() override {
    // The list is disposed while still current and the pointer is cleared right after, so no freed
    // handle stays reachable. The library is released last.
    BkmDisposeList(BkmGetList());
    BkmSetList(nullptr);
    gBkmHooks.repaintTitle = nullptr;
    TbSetResourceModule(nullptr);
    if (module_) FreeLibrary(module_);
  }
  std::vector<int> Kinds() {
    std::vector<int> k;
    for (Bookmark b = BkmGetList(); b; b = (Bookmark)(*b)->next) k.push_back((*b)->kind);
    return k;
  }
  HMODULE module_ = nullptr;
};

TEST_F(Bookmarks, StandardChainReadsSevenToOne) {
  EXPECT_EQ(Kinds(), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(BkmCount(BkmGetList()), 7);
  // Lookup is by kind, not by position: kind 1 is the last entry of the chain.
  Bookmark top = BkmFindStandard(1, BkmGetList());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(Name((*top)->name), "Top");
  EXPECT_EQ((*top)->flags, kBkmStandard | kBkmProtected);
  EXPECT_FLOAT_EQ((*top)->camera.windowSize, 32);
  EXPECT_EQ((*top)->camera.projection, 1);
  Bookmark persp = BkmFindStandard(7, BkmGetList());
  EXPECT_EQ((*persp)->camera.projection, 0);
  EXPECT_FLOAT_EQ((*persp)->camera.origin.y, -10);
  EXPECT_FLOAT_EQ((*persp)->camera.angles.x, 1.5707960f);
  EXPECT_FLOAT_EQ((*persp)->camera.lens, 50);  // kept from the display settings
}

TEST_F(Bookmarks, StoredRecordsRoundTripWithTheUnsetFieldsZero) {
  for (Bookmark b = BkmGetList(); b; b = (Bookmark)(*b)->next) {
    uint8_t bytes[kBkmStoredSize];
    BkmWriteRecord(b, bytes);
    EXPECT_EQ(bytes[38], 0);
    EXPECT_EQ(bytes[39], 0);
    EXPECT_EQ(LoadLE16(bytes + 42), 0);  // the flag word's upper half
    EXPECT_EQ(LoadLE16(bytes + 36), (uint16_t)(*b)->kind);
    Bookmark copy = BkmReadRecord(bytes, sizeof bytes);
    ASSERT_NE(copy, nullptr);
    uint8_t again[kBkmStoredSize];
    BkmWriteRecord(copy, again);
    // The first four bytes are left out of the comparison; everything after them must survive
    // writing, reading and writing again.
    EXPECT_EQ(std::memcmp(bytes + 4, again + 4, kBkmStoredSize - 4), 0);
    // The copy was never linked into the list, so the fixture's clean-up would not free it.
    DisposeHandle((Handle)copy);
  }
  uint8_t shortRecord[kBkmStoredSize - 1] = {};
  // A record one byte too short is refused with null.
  EXPECT_EQ(BkmReadRecord(shortRecord, sizeof shortRecord), nullptr);
}

TEST_F(Bookmarks, StoringUnderAnExistingNameReplacesItAndKeepsItsFlags) {
  View3D v;
  EngInitView(&v, 2);
  v.display.origin = {1, 2, 3};
  const unsigned char front[] = {5, 'F', 'r', 'o', 'n', 't'};
  ASSERT_EQ(BkmStoreView(front, &v), 0);
  // Still seven entries: the old "Front" was replaced, not joined by a second one. Its flags pass
  // to the new record, while the camera comes from the view.
  EXPECT_EQ(BkmCount(BkmGetList()), 7);
  Bookmark b = BkmFindByName(front);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(BkmGetList(), b);  // the new record comes first
  EXPECT_EQ((*b)->flags, kBkmStandard | kBkmProtected);
  EXPECT_FLOAT_EQ((*b)->camera.origin.z, 3);

  const unsigned char mine[] = {4, 'M', 'i', 'n', 'e'};
  ASSERT_EQ(BkmStoreView(mine, &v), 0);
  EXPECT_EQ(BkmCount(BkmGetList()), 8);
  EXPECT_EQ((*BkmFindByName(mine))->flags & kBkmStandard, 0u);
}

TEST_F(Bookmarks, CameraViewAnglesTruncateToTheirKind) {
  struct Case {
    float ax, ay, az;
    int kind;
  };
  // Degrees are cut to whole numbers before they are matched. 1.5708 is 90.0002 degrees and counts
  // as 90, giving kind 2, while 1.5707960 falls to 89 and matches no axis view. Angles without a
  // match, such as 0.3, give kind 7.
  const Case cases[] = {
      {1.5707960f, 0, 0, 7},  // 89.99998 degrees truncates to 89
      {1.5708f, 0, 0, 2},     {1.5708f, 0, 3.1416f, 5}, {1.5708f, 0, -1.5708f, 6},
      {1.5708f, 0, 1.5708f, 3}, {0, 0, 0, 1},          {0, 3.1416f, 0, 4},
      {0.3f, 0, 0, 7},
  };
  const unsigned char name[] = {3, 'C', 'a', 'm'};
  // The name is the same each time, so every case replaces the bookmark of the one before.
  for (const Case& c : cases) {
    View3D v;
    EngInitView(&v, kViewKindCamera);
    v.display.angles = {c.ax, c.ay, c.az};
    ASSERT_EQ(BkmStoreView(name, &v), 0);
    EXPECT_EQ((*BkmFindByName(name))->kind, c.kind) << c.ax << " " << c.ay << " " << c.az;
  }
}

TEST_F(Bookmarks, ProtectedBookmarkIsNotDeleted) {
  View3D v;
  EngInitView(&v, 1);
  // Deletion goes by the name the view carries, so setting this field chooses the entry.
  SetName(v.bookmarkName, "Top");
  BkmDeleteForView(&v);
  EXPECT_EQ(BkmCount(BkmGetList()), 7);
  const unsigned char mine[] = {4, 'M', 'i', 'n', 'e'};
  ASSERT_EQ(BkmStoreView(mine, &v), 0);
  SetName(v.bookmarkName, "Mine");
  BkmDeleteForView(&v);
  EXPECT_EQ(BkmFindByName(mine), nullptr);
  EXPECT_EQ(Name(v.bookmarkName), "Mine");  // the view keeps its name
}

TEST_F(Bookmarks, ThirdRecordOfOneNameGoesAfterTheLeadingRun) {
  Bookmark head = nullptr;
  BkmRecord r = {};
  SetName(r.name, "A");
  r.kind = 1;
  // The chain grows as 1, then 1 2, then 3 1 2, then 3 4 1 2. The one local record is reused
  // throughout, so each entry holds its own copy.
  BkmAddRecord(&r, &head);
  r.kind = 2;
  BkmAddRecord(&r, &head);  // same name as the first: behind it
  SetName(r.name, "B");
  r.kind = 3;
  BkmAddRecord(&r, &head);  // a new name: at the front
  SetName(r.name, "B");
  r.kind = 4;
  BkmAddRecord(&r, &head);
  std::vector<int> kinds;
  for (Bookmark b = head; b; b = (Bookmark)(*b)->next) kinds.push_back((*b)->kind);
  EXPECT_EQ(kinds, (std::vector<int>{3, 4, 1, 2}));
  BkmDisposeList(head);
}

TEST_F(Bookmarks, NamingAViewAndCheckingItAgainstItsBookmark) {
  View3D v;
  EngInitView(&v, 7);
  BkmNameView(&v, 7, BkmGetList());
  EXPECT_EQ(Name(v.bookmarkName), "Perspective");
  EXPECT_FLOAT_EQ(v.display.origin.y, -10);
  BkmSyncViewName(&v);
  EXPECT_EQ(gRepaints, 0);
  // Floats near -10 lie about 0.000001 apart, so this small step really changes the value and
  // tests the tolerance, not lost precision.
  v.display.origin.y += 0.000005f;  // within the tolerance
  BkmSyncViewName(&v);
  EXPECT_EQ(gRepaints, 0);
  v.display.origin.y += 0.01f;
  BkmSyncViewName(&v);
  EXPECT_EQ(gRepaints, 1);
  // A view that has drifted from its bookmark keeps the name; just the title is repainted.
  EXPECT_EQ(Name(v.bookmarkName), "Perspective");
  // A view named " " is never compared.
  SetName(v.bookmarkName, " ");
  BkmSyncViewName(&v);
  EXPECT_EQ(gRepaints, 1);
}

TEST_F(Bookmarks, ApplyingTurnsParallelIntoPerspectiveForCameraViews) {
  View3D v;
  EngInitView(&v, kViewKindCamera);
  DisplaySettings out = {};
  const unsigned char top[] = {3, 'T', 'o', 'p'}, none[] = {2, 'N', 'o'};
  EXPECT_EQ(BkmApplyNamed(&v, top, &out), 1);
  // "Top" is stored with projection 1, yet the camera view receives 0. The rest of the bookmark,
  // such as the height of 10, is taken over.
  EXPECT_EQ(out.projection, 0);
  EXPECT_FLOAT_EQ(out.origin.z, 10);
  EXPECT_EQ(BkmApplyNamed(&v, none, &out), 0);
  // The unknown name returns 0 but is still written into the view.
  EXPECT_EQ(Name(v.bookmarkName), "No");
}

}  // namespace
