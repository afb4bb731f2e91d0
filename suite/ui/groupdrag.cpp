// The caption buttons pressed with the mouse, the Ctrl-drag of a caption
// that merges two groups, and the drag of a rollup's tree item to another
// group or to empty space.
#include "platform/user/vkeys.h"
#include "suite/ui/group.h"
#include "suite/ui/grouppriv.h"
#include "suite/ui/rollup.h"
#include "suite/ui/rollupmgr.h"
#include "suite/ui/settings.h"

// Handles a mouse gesture on a group in three steps. The press marks a caption button or a
// Ctrl-drag of the caption and captures the mouse, each move updates the drag cursor or the pushed
// look of the button, and the release clears that state and then acts. The drag flags are tested
// before the pressed buttons, and GroupAtPoint finds the group that a drop lands on. A merge ends
// by deleting the dragged group itself.
HCURSOR GroupLoadCursor(UINT id) { return ::LoadCursorA(GroupResources(), MAKEINTRESOURCEA(id)); }

// The first group met on the way up ends the walk, and the manager's answer for it is the result.
// Windows without a permanent CWnd are stepped over.
WGroup* WGroup::GroupAtPoint(POINT screen) const {
  if (!m_pManager) return nullptr;
  // The window under the point or one of its parents (a rollup's control,
  // the rollup, the group).
  for (HWND h = ::WindowFromPoint(screen); h; h = ::GetParent(h)) {
    CWnd* wnd = CWnd::FromHandlePermanent(h);
    if (wnd && wnd->IsKindOf(RUNTIME_CLASS(WGroup))) {
      WGroup* group = static_cast<WGroup*>(wnd);
      return m_pManager->IsManagedGroup(group);
    }
  }
  return nullptr;
}

// A dragged rollup counts as one however many its group holds. A group of three dragged over
// another group gives kGroupCurOverMany, and over itself or empty space kGroupCurDragMany.
HCURSOR WGroup::DragCursor(POINT screen) const {
  WGroup* over = GroupAtPoint(screen);
  bool few = m_bDraggingRollup || m_rollups.GetSize() < 2;
  if (over && over != this) return GroupLoadCursor(few ? kGroupCurOverOne : kGroupCurOverMany);
  return GroupLoadCursor(few ? kGroupCurDragOne : kGroupCurDragMany);
}

void WGroup::ClearPressed() {
  for (int i = 0; i < 5; ++i) m_pressed[i] = m_shown[i] = FALSE;
}

LRESULT WGroup::OnNcLButtonDownMsg(WPARAM wParam, LPARAM lParam) {
  LRESULT hit = LRESULT(INT_PTR(wParam));
  if (hit == HTCAPTION) {
    if (::GetKeyState(VK_CONTROL) & 0x8000) {
      m_bDraggingGroup = TRUE;
      ::SetCursor(GroupLoadCursor(m_rollups.GetSize() < 2 ? kGroupCurDragOne : kGroupCurDragMany));
      ::SetCapture(m_hWnd);
      // DefWindowProc is left out here because its own move loop would take over the mouse.
      return 0;
    }
    return DefWindowProc(WM_NCLBUTTONDOWN, wParam, lParam);
  }
  int button = GroupButtonOfHit(hit);
  if (button == kBtnNone) return DefWindowProc(WM_NCLBUTTONDOWN, wParam, lParam);
  ClearPressed();
  m_pressed[button] = TRUE;
  m_shown[button] = TRUE;
  ::SetCapture(m_hWnd);
  RepaintCaption();
  return 0;
}

LRESULT WGroup::OnNcLButtonDblClkMsg(WPARAM wParam, LPARAM lParam) {
  LRESULT hit = LRESULT(INT_PTR(wParam));
  if (hit == HTCAPTION) {
    if (m_bCollapsed)
      Expand();
    else
      CollapseCommand();
    return 0;
  }
  // A double click on a button is a second press (the default would close
  // the window from the close button, which answers as the system menu).
  if (GroupButtonOfHit(hit) != kBtnNone) return OnNcLButtonDownMsg(wParam, lParam);
  return DefWindowProc(WM_NCLBUTTONDBLCLK, wParam, lParam);
}

void WGroup::OnMouseMove(UINT nFlags, CPoint point) {
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  if (m_bDraggingGroup || m_bDraggingRollup) {
    ::SetCursor(DragCursor(screen));
    return;
  }
  int pressed = kBtnNone;
  for (int i = 0; i < 5; ++i)
    if (m_pressed[i]) pressed = i;
  if (pressed != kBtnNone) {
    // Another window has taken the capture, so the release may never arrive here; the press is
    // dropped.
    if (::GetCapture() != m_hWnd) {
      ClearPressed();
      RepaintCaption();
      return;
    }
    // The button looks pushed only while the pointer is over it; sliding off and back changes the
    // look without ending the press.
    BOOL over = GroupButtonOfHit(GroupHitTest(m_hWnd, screen, m_bCollapsed)) == pressed;
    if (over != m_shown[pressed]) {
      m_shown[pressed] = over;
      RepaintCaption();
    }
    return;
  }
  (void)nFlags;
  Default();
}

void WGroup::OnLButtonUp(UINT nFlags, CPoint point) {
  POINT screen = point;
  ::ClientToScreen(m_hWnd, &screen);
  if (m_bDraggingGroup) {
    m_bDraggingGroup = FALSE;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    WGroup* target = GroupAtPoint(screen);
    if (!target || target == this) return;
    // The target is the group that stays; the dragged one, passed as the argument, is taken from
    // the manager and destroyed below.
    target->MergeInto(this);
    if (m_pManager) {
      m_pManager->RemoveGroup(this);
      if (m_bDocked) {
        // Cleared before the layout call, so that the column is laid out with this group no longer
        // docked.
        m_bDocked = FALSE;
        m_pManager->LayoutColumn(this);
      }
    }
    m_bDestroyKept = FALSE;
    DestroyWindow();
    // The object goes here; nothing touches it after this handler.
    delete this;
    return;
  }
  if (m_bDraggingRollup) {
    m_bDraggingRollup = FALSE;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    WRollup* rollup = m_pDragRollup;
    m_pDragRollup = nullptr;
    WGroup* target = GroupAtPoint(screen);
    // Nothing moves if the rollup has left this group meanwhile or is dropped on its own group.
    if (!rollup || IndexOf(rollup) < 0 || target == this) {
      m_hDragItem = nullptr;
      return;
    }
    if (target) {
      if (HasWindow(rollup)) ::SetFocus(rollup->m_hWnd);
      target->AddRollup(rollup);
      RemoveRollup(rollup);
      target->Expand();
    } else {
      target = MakeGroupFor(screen);
      MoveRollupTo(rollup, target, TRUE);
    }
    // This member is written after the move, so the calls above must not delete this group.
    m_hDragItem = nullptr;
    if (HasWindow(target)) ::SetFocus(target->m_hWnd);
    return;
  }
  int pressed = kBtnNone;
  for (int i = 0; i < 5; ++i)
    if (m_pressed[i]) pressed = i;
  if (pressed == kBtnNone) {
    (void)nFlags;
    Default();
    return;
  }
  ClearPressed();
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  int under = GroupButtonOfHit(GroupHitTest(m_hWnd, screen, m_bCollapsed));
  RepaintCaption();
  if (under != pressed) return;
  switch (under) {
    case kBtnClose:
      // Posted, not sent, so the close runs after this handler has returned.
      PostMessage(WM_COMMAND, ID_GROUP_CLOSE, 0);
      break;
    case kBtnRollUp:
      CollapseCommand();
      break;
    case kBtnRollDown:
      Expand();
      break;
    case kBtnStayOpen:
      m_bStayOpen = !m_bStayOpen;
      RepaintCaption();
      break;
    default:
      break;
  }
}
