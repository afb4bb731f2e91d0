// The group's commands (its context menu's), closing, docking and tearing
// off, the system commands and the tree's notifications.
#include <cstring>

#include "platform/user/menu.h"
#include "suite/ui/group.h"
#include "suite/ui/grouppriv.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"
#include "suite/ui/settings.h"

// Carries out the group's context menu and caption commands, and handles the system commands and
// tree notifications that can also close, move or reselect rollups. A menu choice is sent back to
// the window as WM_COMMAND and dispatched here. The methods work on shared state, mainly the
// current rollup and the docked, collapsed and dragging flags, and leave column geometry to the
// manager's layout. Closing and collapsing ask the rollups first, so a refusal ends the command
// before anything has changed.
void WGroup::OnGroupCommand(UINT nID) {
  switch (nID) {
    case ID_GROUP_CLOSEALL:
      if (m_pManager) m_pManager->CloseAllGroups(TRUE);
      break;
    case ID_GROUP_DOCKALL:
      if (m_pManager) m_pManager->DockAllGroups(FALSE);
      break;
    case ID_GROUP_CLOSE:
      CloseGroup();
      break;
    case ID_GROUP_EXPAND:
      Expand();
      break;
    case ID_GROUP_COLLAPSE:
      CollapseCommand();
      break;
    case ID_GROUP_DOCK:
      Dock();
      break;
    case ID_GROUP_STAYOPEN_ON:
    case ID_GROUP_STAYOPEN_OFF:
      m_bStayOpen = nID == ID_GROUP_STAYOPEN_ON;
      RepaintCaption();
      break;
    case ID_GROUP_SHOWTREE:
    case ID_GROUP_HIDETREE:
      m_bShowTree = nID == ID_GROUP_SHOWTREE;
      FitToRollup(m_pCurrent);
      break;
    case ID_GROUP_HELP:
      if (m_pCurrent && HasWindow(m_pCurrent))
        m_pCurrent->SendMessage(kGroupHelpMessage, 0, LPARAM(m_pCurrent->m_nIDHelp));
      break;
    case ID_GROUP_TEAROFF:
      TearOff();
      break;
    default:
      break;
  }
}

BOOL WGroup::CollapseCommand() {
  WRollup* current = m_pCurrent;
  // A kept rollup is not asked, but it still gets the close command below. The answer comes back
  // through the pointer in lParam; a rollup that does not write to it leaves 0, which counts as
  // consent.
  if (current && current->m_nKeepMarker != kKeptRollup && HasWindow(current)) {
    LONG refused = 0;
    current->SendMessage(WM_ROLLUP_MAYCLOSE, 0, reinterpret_cast<LPARAM>(&refused));
    if (refused) return FALSE;
  }
  if (current && HasWindow(current)) current->SendMessage(WM_COMMAND, ID_GROUP_CLOSE, 0);
  Collapse(FALSE);
  return TRUE;
}

BOOL WGroup::CloseGroup() {
  // All the asking is done before the first rollup window is closed, so one refusal leaves the
  // whole group as it was.
  if (!AskRollupsToClose(TRUE)) return FALSE;
  CloseRollupWindows();
  if (HasWindow(this)) ::SetFocus(m_hWnd);
  // The rectangle is read from the window, so this has to come before the window goes away.
  SaveRestoreRect();
  m_bOpen = FALSE;
  // Laid out as if the group were gone: the layout passes over groups that
  // are not open.
  if (m_bDocked && m_pManager) m_pManager->LayoutColumn(this);
  m_bCollapsed = TRUE;
  // Posted, not sent: the window is still needed until the command that called this has returned.
  if (HasWindow(this)) PostMessage(WM_CLOSE, 0, 0);
  return TRUE;
}

void WGroup::Dock() {
  if (!m_pManager) return;
  // An expanded group takes over the column: the one already expanded there is collapsed first,
  // without animation. Docking a group that is itself the expanded one must not collapse it, hence
  // the second test.
  if (!m_bCollapsed) {
    WGroup* expanded = m_pManager->FindExpandedDockedGroup(m_nSide);
    if (expanded && expanded != this) expanded->Collapse(TRUE);
  }
  m_bDocked = TRUE;
  MoveToColumnEnd(this);
  if (HasWindow(this)) {
    RECT dock;
    m_pManager->GetDockRect(&dock);
    // The layout fills an empty dock rectangle from the frame.
    if (::IsRectEmpty(&dock)) {
      m_pManager->LayoutColumn(this);
      m_pManager->GetDockRect(&dock);
    }
    RECT wr;
    ::GetWindowRect(m_hWnd, &wr);
    // Only the horizontal position is set here; width and top stay. With a dock rectangle from 0
    // to 1000 and a window 200 wide, a left group goes to x 0 and a right one to x 800.
    int x = m_nSide == kGroupSideLeft ? dock.left : dock.right - (wr.right - wr.left);
    ::SetWindowPos(m_hWnd, nullptr, x, wr.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // A collapsed newcomer goes in front of the expanded group, which is moved behind it. With A and
  // expanded B in the column, docking C gives A, B, C and then A, C, B.
  if (m_bCollapsed) MoveToColumnEnd(m_pManager->FindExpandedDockedGroup(m_nSide));
  m_pManager->LayoutColumn(this);
}

WGroup* WGroup::MakeGroupFor(POINT screenPos) {
  WGroup* group = new WGroup();
  group->m_pManager = m_pManager;
  group->m_nGroupId = -1;
  // The default constructor leaves manager, parent and command target null, so they are copied
  // before the window is made.
  group->m_pParentWnd = m_pParentWnd;
  group->m_pCommandTarget = m_pCommandTarget;
  group->m_nSide = m_nSide;
  if (m_pManager) m_pManager->AddGroup(group, -1);
  group->m_rcClient.left = screenPos.x;
  group->m_rcClient.top = screenPos.y;
  // Set only around the making of the window; left on, it would make the new group's tree handler
  // act as if a rollup were being dragged.
  group->m_bDraggingRollup = TRUE;  // take that position
  group->EnsureWindow();
  group->m_bDraggingRollup = FALSE;
  return group;
}

void WGroup::MoveRollupTo(WRollup* pRollup, WGroup* pTarget, BOOL bOpenThere) {
  // Added to the target before it is removed here, so the rollup belongs to a group at each moment
  // of the move.
  pTarget->AddRollup(pRollup);
  RemoveRollup(pRollup);
  if (!bOpenThere) return;
  // A rollup that already has a window is opened in the target through the manager; without a
  // window or a manager the target is only expanded.
  if (HasWindow(pRollup) && m_pManager)
    m_pManager->OpenRollup(pTarget, pRollup, TRUE, 0);
  else
    pTarget->Expand();
}

void WGroup::TearOff() {
  WRollup* rollup = m_pCurrent;
  // With fewer than two rollups a tear-off would just leave an empty group behind.
  if (!rollup || m_rollups.GetSize() < 2 || !HasWindow(this)) return;
  RECT wr;
  ::GetWindowRect(m_hWnd, &wr);
  // The new window is shifted towards the middle of the frame. A group docked right at (800, 100)
  // gives (780, 120); a left or floating one at (0, 100) gives (20, 120).
  int dx = (m_bDocked && m_nSide == kGroupSideRight) ? -20 : 20;
  WGroup* group = MakeGroupFor(POINT{wr.left + dx, wr.top + 20});
  MoveRollupTo(rollup, group, TRUE);
}

// ---------------------------------------------------------------------------
// The context menu.

HMENU WGroup::BuildContextMenu(HMENU* pPopup) {
  if (pPopup) *pPopup = nullptr;
  HMENU root = ::LoadMenuA(GroupResources(), MAKEINTRESOURCEA(kGroupMenu));
  HMENU popup = root ? ::GetSubMenu(root, 0) : nullptr;
  if (!popup) {
    // On failure the menu is freed here, as the caller gets no handle to destroy.
    if (root) ::DestroyMenu(root);
    return nullptr;
  }
  INT_PTR count = m_rollups.GetSize();
  HMENU list = ::GetSubMenu(popup, 0);
  // The third deletion goes by position, so it relies on the two tree entries being gone already
  // and takes whatever is then first.
  if (list && (count < 2 || m_bCollapsed)) {
    ::DeleteMenu(list, ID_GROUP_SHOWTREE, MF_BYCOMMAND);
    ::DeleteMenu(list, ID_GROUP_HIDETREE, MF_BYCOMMAND);
    ::DeleteMenu(list, 0, MF_BYPOSITION);
  }
  if (list && count >= 2) {
    for (INT_PTR i = 0; i < count; ++i) {
      WRollup* rollup = GetRollup(i);
      if (!rollup) continue;
      char title[31];
      std::strncpy(title, rollup->m_strTitle, 30);
      // strncpy writes no terminator when the title has 30 or more characters; a title of 40 is
      // cut to its first 30.
      title[30] = 0;
      UINT flags = MF_STRING | (rollup == m_pCurrent ? MF_CHECKED : MF_UNCHECKED);
      ::AppendMenuA(list, flags, UINT_PTR(UINT(rollup->m_nCommandId) & 0xFFFF), title);
    }
  }
  // The list and the separator behind it.
  auto removeList = [&]() {
    ::DeleteMenu(popup, 0, MF_BYPOSITION);
    ::DeleteMenu(popup, 0, MF_BYPOSITION);
  };
  // Entries that would change nothing are dropped: docking for a docked group, and the stay-open
  // state already in force, which leaves just the opposite one.
  if (m_bDocked) ::DeleteMenu(popup, ID_GROUP_DOCK, MF_BYCOMMAND);
  ::DeleteMenu(popup, m_bStayOpen ? ID_GROUP_STAYOPEN_ON : ID_GROUP_STAYOPEN_OFF, MF_BYCOMMAND);
  if (m_bCollapsed) {
    ::DeleteMenu(popup, ID_GROUP_COLLAPSE, MF_BYCOMMAND);
    ::DeleteMenu(popup, ID_GROUP_TEAROFF, MF_BYCOMMAND);
    if (count < 2) removeList();
  } else {
    ::DeleteMenu(popup, ID_GROUP_EXPAND, MF_BYCOMMAND);
    // The list is still attached here; removeList destroys it with its entry, so the handle must
    // not be used after that.
    if (count > 1 && list) ::DeleteMenu(list, m_bShowTree ? ID_GROUP_SHOWTREE : ID_GROUP_HIDETREE, MF_BYCOMMAND);
    if (count < 2) {
      ::DeleteMenu(popup, ID_GROUP_TEAROFF, MF_BYCOMMAND);
      removeList();
    }
  }
  // Comes after the deletions by position, which would otherwise hit entries the rollup put at the
  // front.
  if (m_pCurrent) m_pCurrent->AddGroupMenuItems(popup);
  if (pPopup) *pPopup = popup;
  return root;
}

void WGroup::OnContextMenu(CWnd*, CPoint pos) {
  HMENU popup = nullptr;
  HMENU root = BuildContextMenu(&popup);
  if (!root) return;
  // Both coordinates are -1 when the menu was asked for from the keyboard; the cursor position is
  // used then.
  if (pos.x == -1 && pos.y == -1) {
    POINT cursor;
    ::GetCursorPos(&cursor);
    pos = CPoint(cursor);
  }
  UINT id = UINT(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, pos.x, pos.y, 0, m_hWnd,
                                  nullptr));
  ::DestroyMenu(root);
  // TPM_RETURNCMD makes the chosen id the return value instead of sending a command; 0 means
  // nothing was chosen.
  if (id == 0) return;
  // The group's own commands go to the group; a rollup of the list is made
  // by the application, as a tree selection of it would; anything else was
  // added by the current rollup and goes to it.
  if (id >= ID_GROUP_CLOSEALL && id <= ID_GROUP_TEAROFF) {
    // The range test needs the group's command ids to lie between these two; an id outside them
    // would be passed on to a rollup.
    SendMessage(WM_COMMAND, id, 0);
    return;
  }
  for (INT_PTR i = 0; i < m_rollups.GetSize(); ++i) {
    WRollup* rollup = GetRollup(i);
    // Compared in the low 16 bits, just as the id was put into the menu: 0x12345 is listed and
    // found as 0x2345. With equal ids the first match ends the search.
    if (rollup && (UINT(rollup->m_nCommandId) & 0xFFFF) == id) {
      if (HasWindow(m_pCommandTarget)) m_pCommandTarget->SendMessage(WM_COMMAND, id, 0);
      return;
    }
  }
  if (m_pCurrent && HasWindow(m_pCurrent)) m_pCurrent->SendMessage(WM_COMMAND, id, 0);
}

// ---------------------------------------------------------------------------
// System commands.

LRESULT WGroup::OnSysCommandMsg(WPARAM wParam, LPARAM lParam) {
  if (!(GetStyle() & WS_POPUP)) return DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
  // The system uses the low four bits itself: a caption drag arrives as 0xF012 and is matched as
  // SC_MOVE, 0xF010. The unmasked value is passed on, since the default handling needs those bits.
  switch (wParam & 0xFFF0) {
    case SC_CLOSE:
      // Alt+F4 leaves a collapsed group alone.
      if (m_bCollapsed && (::GetKeyState(VK_F4) & 0x8000)) return 0;
      break;
    case SC_SIZE:
      if (m_bCollapsed) return 0;
      if (m_pCurrent && m_pCurrent->m_bOpen && HasWindow(m_pCurrent) && m_pCurrent->QueryRollup(wParam, lParam))
        return 0;
      break;
    case SC_MOVE: {
      RECT before;
      ::GetWindowRect(m_hWnd, &before);
      // Returns only when the move has ended, so the rectangles before and after can be compared.
      // The window may be gone by then, which is why it is tested again.
      LRESULT result = DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
      if (!m_bDocked || !HasWindow(this)) return result;
      RECT after;
      ::GetWindowRect(m_hWnd, &after);
      int dx = after.left - before.left, dy = after.top - before.top;
      if (dx < 0) dx = -dx;
      if (dy < 0) dy = -dy;
      // A small shift counts as a slip and the docked group is put back. Moving 8 across and 3
      // down snaps back; 11 across undocks it, whatever the vertical distance.
      if (dx <= 10 && dy <= kGroupCaptionHeight) {
        ::SetWindowPos(m_hWnd, nullptr, before.left, before.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      } else {
        // Cleared before the layout runs, so that the manager sees the group as floating.
        m_bDocked = FALSE;
        if (m_pManager) m_pManager->LayoutColumn(this);
      }
      return result;
    }
    default:
      break;
  }
  return DefWindowProc(WM_SYSCOMMAND, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The tree.

void WGroup::OnTreeSelChanged(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;
  const NMTREEVIEWA* info = reinterpret_cast<const NMTREEVIEWA*>(pNotify);
  WRollup* chosen = nullptr;
  if (info->itemNew.hItem && info->itemNew.hItem != m_tree.m_hRoot) {
    WRollup* value = reinterpret_cast<WRollup*>(m_tree.GetItemData(info->itemNew.hItem));
    // The item's value is looked up in the list before it is used as a rollup, so a stale or
    // foreign value is ignored.
    if (IndexOf(value) >= 0) chosen = value;
  }
  if (chosen && chosen != m_pCurrent) {
    // During a rollup drag the old current rollup stays open and, in the branch below, the
    // selection is not put back.
    if (!m_bDraggingRollup && m_pCurrent && m_pCurrent->m_bOpen && HasWindow(m_pCurrent))
      m_pCurrent->SendMessage(WM_COMMAND, ID_GROUP_CLOSE, 0);
    m_pCurrent = chosen;
    if (HasWindow(chosen))
      ActivateRollup(chosen, reinterpret_cast<LPARAM>(chosen->GetItem(1)));
    else if (HasWindow(m_pCommandTarget))
      m_pCommandTarget->SendMessage(WM_COMMAND, WPARAM(UINT(chosen->m_nCommandId) & 0xFFFF), 0);
  } else if (!m_bDraggingRollup && m_pCurrent && TreeExists()) {
    // The root or an unknown item cannot become current, so the selection returns to the current
    // rollup.
    m_tree.SelectRollup(m_pCurrent);
  }
  if (m_pCurrent && m_pCurrent->m_bOpen && HasWindow(m_pCurrent)) ::SetFocus(m_pCurrent->m_hWnd);
}

void WGroup::OnTreeBeginDrag(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;
  const NMTREEVIEWA* info = reinterpret_cast<const NMTREEVIEWA*>(pNotify);
  HTREEITEM item = info->itemNew.hItem;
  if (!item || item == m_tree.m_hRoot) return;
  // The item's value names its rollup; titles may repeat.
  WRollup* rollup = reinterpret_cast<WRollup*>(m_tree.GetItemData(item));
  if (IndexOf(rollup) < 0) return;
  // Set with the dragged rollup and its item before the mouse is captured, since the group's mouse
  // handlers then receive the rest of the drag, even outside the window.
  m_bDraggingRollup = TRUE;
  m_pDragRollup = rollup;
  m_hDragItem = item;
  ::SetCursor(GroupLoadCursor(kGroupCurDragOne));
  ::SetCapture(m_hWnd);
}

void WGroup::OnTreeBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult) {
  // A nonzero result cancels the edit, so the tree's answer is inverted.
  const NMTVDISPINFOA* info = reinterpret_cast<const NMTVDISPINFOA*>(pNotify);
  *pResult = m_tree.CanEditLabel(info) ? 0 : 1;
}

void WGroup::OnTreeEndLabelEdit(NMHDR* pNotify, LRESULT* pResult) {
  const NMTVDISPINFOA* info = reinterpret_cast<const NMTVDISPINFOA*>(pNotify);
  *pResult = 0;
  // The text is null when the edit was cancelled. Only the root's label names the group; other
  // items leave the caption alone.
  if (!info->item.pszText || info->item.hItem != m_tree.m_hRoot) return;
  CString text;
  *pResult = m_tree.EndEditLabel(info, text);
  m_strCaption = text;
  RepaintCaption();
}
