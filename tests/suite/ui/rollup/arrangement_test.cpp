// The stored arrangement: the manager's words and its groups, read back
// into another manager; mode 1, signed corners, and input that is cut,
// names an unknown class or refers to a group twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/memfile.h"
#include "suite/ui/rollupmgr.h"
#include "tests/suite/ui/rollup/rollfixture.h"

namespace {

std::string Store(WRollupManager& mgr) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    mgr.Serialize(ar);
    ar.Close();
  }
  std::string bytes(size_t(file.GetLength()), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), UINT(bytes.size()));
  return bytes;
}

// Reads the bytes into the manager; false when the read threw.
bool Load(WRollupManager& mgr, const std::string& bytes) {
  CMemFile file;
  file.Write(bytes.data(), UINT(bytes.size()));
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  try {
    mgr.Serialize(ar);
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return true;
}

class ArrangementTest : public ManagerTest {
 protected:
  // Left: "One" with rollups 10, 11 and "Two" with 20; right: "Three"
  // (group id -1, at a negative corner) with 30.
  void Arrange() {
    MakeManager();
    WGroup* one = Group(1, kGroupSideLeft, TRUE, TRUE, "One");
    Rollup(one, 10);
    Rollup(one, 11);
    one->m_pCurrent = one->GetRollup(0);
    Rollup(Group(2, kGroupSideLeft, FALSE, FALSE, "Two"), 20);
    WGroup* three = Group(-1, kGroupSideRight, FALSE, TRUE, "Three");
    three->m_rcRestore = {-120, -30, 80, 170};
    WRollup* r = Rollup(three, 30);
    r->m_rcSaved = {-50, -60, -10, -20};
    r->m_bSizable = TRUE;
    mgr->m_firstMenuId = 4000;
    mgr->m_menuValue = 0xFFFF;
  }
  static std::vector<std::string> Captions(const CObArray& groups) {
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < groups.GetSize(); ++i)
      out.push_back(static_cast<LPCSTR>(static_cast<WGroup*>(groups.GetAt(i))->m_strCaption));
    return out;
  }
};

TEST_F(ArrangementTest, TheManagerStartsWithItsThreeWords) {
  Arrange();
  mgr->m_restoreMode = 2;
  std::string bytes = Store(*mgr);
  ASSERT_GE(bytes.size(), 10u);
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x02\x00\xA0\x0F\xFF\xFF", 6));
  EXPECT_EQ(bytes.substr(6, 4), std::string("\x02\x00\x00\x00", 4));  // the left column's count
}

TEST_F(ArrangementTest, WhatIsStoredComesBackInAnotherManager) {
  Arrange();
  mgr->m_restoreMode = 2;
  std::string bytes = Store(*mgr);
  WRollupManager back(&frame);
  ASSERT_TRUE(Load(back, bytes));
  EXPECT_EQ(back.m_restoreMode, 2);
  EXPECT_EQ(back.m_firstMenuId, 4000);
  EXPECT_EQ(back.m_menuValue, 0xFFFF);  // zero-extended
  EXPECT_EQ(Captions(back.m_leftGroups), (std::vector<std::string>{"One", "Two"}));
  EXPECT_EQ(Captions(back.m_rightGroups), (std::vector<std::string>{"Three"}));
  WGroup* holder = nullptr;
  WRollup* r = back.FindRollup(11, &holder);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(holder->m_pCurrent, back.FindRollup(10));
  EXPECT_EQ(r->GetGroup(), holder);
  for (CObArray* groups : {&back.m_leftGroups, &back.m_rightGroups})
    for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
      auto* g = static_cast<WGroup*>(groups->GetAt(i));
      EXPECT_EQ(g->m_pManager, &back);
      EXPECT_EQ(g->m_pParentWnd, &frame);
      EXPECT_EQ(g->m_pCommandTarget, &frame);
      EXPECT_FALSE(g->m_bOpen);  // none was open
    }
  // Corners left of and above the origin, and group id -1, as they were.
  WGroup* three = back.FindGroup(-1);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->m_rcRestore.left, -120);
  EXPECT_EQ(three->m_rcRestore.top, -30);
  WRollup* thirty = back.FindRollup(30);
  ASSERT_NE(thirty, nullptr);
  EXPECT_EQ(thirty->m_rcSaved.left, -50);
  EXPECT_EQ(thirty->m_rcSaved.bottom, -20);
  // The same bytes again.
  EXPECT_EQ(Store(back), bytes);
}

TEST_F(ArrangementTest, ModeOneMarksEveryGroupReadOpen) {
  Arrange();
  mgr->m_restoreMode = 1;
  WRollupManager back(&frame);
  ASSERT_TRUE(Load(back, Store(*mgr)));
  EXPECT_EQ(back.m_restoreMode, 1);
  for (CObArray* groups : {&back.m_leftGroups, &back.m_rightGroups})
    for (INT_PTR i = 0; i < groups->GetSize(); ++i) EXPECT_TRUE(static_cast<WGroup*>(groups->GetAt(i))->m_bOpen);
}

TEST_F(ArrangementTest, ReadingReplacesTheGroupsHeldBefore) {
  Arrange();
  std::string bytes = Store(*mgr);
  // Reading into the same manager: the groups it held go (the leak check
  // of the sanitizer build sees any that would not).
  ASSERT_TRUE(Load(*mgr, bytes));
  EXPECT_EQ(mgr->m_leftGroups.GetSize(), 2);
  EXPECT_EQ(mgr->m_rightGroups.GetSize(), 1);
}

TEST_F(ArrangementTest, CutInputKeepsOnlyWholeGroups) {
  Arrange();
  const std::string bytes = Store(*mgr);
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    WRollupManager back(&frame);
    EXPECT_FALSE(Load(back, bytes.substr(0, n)));
    // Every group left is whole: its rollups all there.
    std::vector<std::string> left = Captions(back.m_leftGroups), right = Captions(back.m_rightGroups);
    ASSERT_LE(left.size(), 2u);
    EXPECT_TRUE(right.empty());
    if (left.size() >= 1) {
      EXPECT_EQ(static_cast<WGroup*>(back.m_leftGroups.GetAt(0))->GetRollupCount(), 2);
    }
    if (left.size() == 2) {
      EXPECT_EQ(static_cast<WGroup*>(back.m_leftGroups.GetAt(1))->GetRollupCount(), 1);
    }
  }
}

TEST_F(ArrangementTest, AnUnknownClassEndsTheReadWithTheGroupsSoFar) {
  MakeManager();
  Rollup(Group(1, kGroupSideLeft, FALSE, TRUE, "One"), 10);
  std::string bytes = Store(*mgr);
  // The right column's count 0 becomes 1, then an object of a class no one
  // knows by that name.
  ASSERT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
  bytes.resize(bytes.size() - 4);
  bytes += std::string("\x01\x00\x00\x00", 4) + std::string("\x01\x01\x00\x08", 4) + "WNothing";
  WRollupManager back(&frame);
  EXPECT_FALSE(Load(back, bytes));
  EXPECT_EQ(Captions(back.m_leftGroups), (std::vector<std::string>{"One"}));
  EXPECT_EQ(back.m_rightGroups.GetSize(), 0);
  EXPECT_EQ(back.m_leftGroups.GetSize() ? static_cast<WGroup*>(back.m_leftGroups.GetAt(0))->m_pManager : nullptr,
            &back);
}

TEST_F(ArrangementTest, AGroupOrRollupReferredToTwiceIsRefused) {
  MakeManager();
  Rollup(Group(1, kGroupSideLeft, FALSE, TRUE, "One"), 10);
  const std::string one = Store(*mgr);
  const std::string tail = one.substr(one.size() - 4);  // the right column: none
  const std::string head = one.substr(0, one.size() - 4);
  // The right column holds the left one's group again (object 0).
  std::string sameGroup = head + std::string("\x01\x00\x00\x00", 4) + std::string("\x03\x00\x00\x00\x00", 5);
  // A second group whose rollups are the first group's rollup (object 1).
  delete mgr;
  MakeManager();
  Rollup(Group(1, kGroupSideLeft, FALSE, TRUE, "One"), 10);
  Rollup(Group(2, kGroupSideLeft, FALSE, TRUE, "Two"), 20);
  std::string two = Store(*mgr);
  // The second group's rollup array ends the left column: its count, then
  // one rollup object of a known class (tag 2).  Refer to object 1 instead.
  const std::string rollupObject = std::string("\x02\x01\x00\x00\x00", 5);
  size_t at = two.rfind(std::string("\x01\x00\x00\x00", 4) + rollupObject);
  ASSERT_NE(at, std::string::npos);
  std::string sameRollup = two.substr(0, at) + std::string("\x01\x00\x00\x00", 4) +
                           std::string("\x03\x01\x00\x00\x00", 5) + tail;
  for (const std::string& bytes : {sameGroup, sameRollup}) {
    WRollupManager back(&frame);
    EXPECT_FALSE(Load(back, bytes));
    ASSERT_EQ(back.m_leftGroups.GetSize(), 1);
    EXPECT_EQ(back.m_rightGroups.GetSize(), 0);
    EXPECT_EQ(static_cast<WGroup*>(back.m_leftGroups.GetAt(0))->GetRollupCount(), 1);
  }
}

// A window that records the commands it gets.
class CommandSink : public CWnd {
 public:
  std::vector<UINT> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(ArrangementTest, AfterReadingTheLayoutReopensCollapsedGroupsAndAsksForExpandedOnes) {
  MakeManager();
  WGroup* expanded = Group(1, kGroupSideLeft, FALSE, FALSE, "Expanded");
  Rollup(expanded, 10);
  WGroup* collapsed = Group(2, kGroupSideLeft, FALSE, TRUE, "Collapsed");
  Rollup(collapsed, 20);
  mgr->m_restoreMode = 1;
  std::string bytes = Store(*mgr);

  WRollupManager back(&frame);
  ASSERT_TRUE(Load(back, bytes));
  CommandSink sink;
  ASSERT_TRUE(sink.Create("Static", "", 0, RECT{0, 0, 5, 5}, &frame, 77));
  back.SetCommandTarget(&sink);
  back.ResetLayout();
  RECT dock, client;
  back.GetDockRect(&dock);
  frame.GetClientRect(&client);
  frame.ClientToScreen(&client);
  EXPECT_TRUE(SameRect(dock, client));
  // The collapsed group has its window again, still collapsed; the
  // application is asked to make the expanded group's rollup.
  WGroup* c = back.FindGroup(2);
  WGroup* e = back.FindGroup(1);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_NE(c->m_hWnd, nullptr);
  EXPECT_TRUE(c->m_bOpen);
  EXPECT_TRUE(c->m_bCollapsed);
  EXPECT_EQ(sink.commands, std::vector<UINT>{1010});
  EXPECT_EQ(e->m_hWnd, nullptr);
  EXPECT_TRUE(e->m_bCollapsed);
  sink.DestroyWindow();
}

TEST_F(ArrangementTest, OpenAndCollapsedStatesAreSavedAndRestored) {
  Arrange();
  WGroup* one = mgr->FindGroup(1);
  WGroup* two = mgr->FindGroup(2);
  one->m_bOpen = TRUE;
  two->m_bOpen = FALSE;
  mgr->SaveGroupOpenStates();
  one->m_bOpen = FALSE;
  two->m_bOpen = TRUE;
  mgr->RestoreGroupOpenStates();
  EXPECT_TRUE(one->m_bOpen);
  EXPECT_FALSE(two->m_bOpen);
  EXPECT_FALSE(one->m_bSavedOpen);
  two->m_bSavedCollapsed = FALSE;
  mgr->RestoreGroupCollapsedStates();
  EXPECT_FALSE(two->m_bCollapsed);
  EXPECT_TRUE(two->m_bSavedCollapsed);
  mgr->DockAllGroups(TRUE);
  for (CObArray* groups : {&mgr->m_leftGroups, &mgr->m_rightGroups})
    for (INT_PTR i = 0; i < groups->GetSize(); ++i) {
      auto* g = static_cast<WGroup*>(groups->GetAt(i));
      EXPECT_TRUE(g->m_bDocked);
      EXPECT_TRUE(g->m_bCollapsed);
    }
}

}  // namespace
