// WHalvoToolBar: creation, items, layout sizes, orientation, painting,
// command update, mouse and keys, the bar menu and moving the bar by
// dragging.
#include "suite/ui/toolbar.h"

#include <algorithm>
#include <climits>

#include "platform/mfc/app.h"
#include "platform/mfc/miniframe.h"
#include "platform/user/menu.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"
#include "suite/ui/settings.h"

// Runs a command bar whose tools are item objects held in m_items. PlaceItems first measures the
// items without placing them; the cached sizes answer CalcFixedLayout, and the items are placed
// for real once the window has a size. Mouse messages go to the captured item or else to the one
// under the point, and a press on bare bar starts a drag when the bar sits in a dock bar. Turning
// the bar or updating commands can replace items, so pointers to them are cleared or looked up
// again in m_items.
IMPLEMENT_DYNAMIC(WHalvoToolBar, CControlBar)

namespace {

// Edges are half open: rectangles that only touch do not meet. For 0-10 and 10-20, the test 10 <
// 10 fails.
BOOL RectsMeet(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The right and bottom edges lie outside, so a point on the border of two adjoining items belongs
// to one of them only.
BOOL Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

int Clamp(long long v) { return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v); }

}  // namespace

// ---- command update object --------------------------------------------------

void WToolCmdUI::Enable(BOOL bOn) {
  // Set even without an item: DoUpdate of the base class reads it to learn whether a handler
  // already decided the state, and otherwise may disable the command itself.
  m_bEnableChanged = TRUE;
  if (m_pItem) m_pItem->Enable(bOn);
}
void WToolCmdUI::SetCheck(int nCheck) {
  if (m_pItem) m_pItem->SetCheck(nCheck);
}
void WToolCmdUI::SetRadio(BOOL bOn) {
  // Items have no radio state of their own here; a radio mark is shown as an ordinary check.
  if (m_pItem) m_pItem->SetCheck(bOn ? 1 : 0);
}
void WToolCmdUI::SetText(LPCSTR lpszText) {
  if (m_pItem) m_pItem->SetText(lpszText);
}
void WToolCmdUI::SetCurrentTool(UINT commandId) {
  if (m_pItem) m_pItem->SetCurrentTool(commandId);
}

// ---- construction and creation -----------------------------------------------

WHalvoToolBar::WHalvoToolBar() = default;

// Also covers a bar that never got a window. After WM_DESTROY the first two steps find nothing
// left to do, since the timer id is zero and the item list empty.
WHalvoToolBar::~WHalvoToolBar() {
  StopItemTimer();
  DeleteItems();
  ToolbarForgetBar(this);
}

BOOL WHalvoToolBar::Create(CFrameWnd* frame, UINT barId, DWORD style, UINT controlId) {
  m_dwStyle = (style & CBRS_ALL) | (controlId == TB_BAR_CONTROL_ID ? CBRS_HIDE_INPLACE : 0);
  CRect empty(0, 0, 0, 0);
  if (!CWnd::Create(AFX_WNDCONTROLBAR, nullptr, style, empty, frame, controlId)) return FALSE;
  m_pOwnerFrame = frame;
  // Needs m_pOwnerFrame and the window already set: the id is compared with the frame's other bars
  // under the same parent window.
  SetBarId(barId);
  // The class style of every bar window: double clicks, nothing else.
  SetClassLongA(m_hWnd, GCL_STYLE, LONG(CS_DBLCLKS));
  ToolbarBarList* list = ToolbarGetBarList(frame);
  // Flyout bars stay out of the list, so the bar menu does not show them and their ids do not
  // clash with those of listed bars.
  if (!m_bFlyoutStyle && list) list->bars.push_back(this);
  // Only an attached object may be kept: temporary ones go at idle time.
  if (list && list->commandWindow) {
    // The handle is kept even when no permanent object is attached to it; CommandTarget then still
    // finds the window.
    m_hCommandWnd = list->commandWindow;
    if (CWnd* owner = CWnd::FromHandlePermanent(list->commandWindow)) SetBarOwner(owner);
  }
  return TRUE;
}

// Two bars of a frame may share an id only when both have windows and these have different
// parents. A listed bar without a window blocks its id altogether. On FALSE the old id stays.
BOOL WHalvoToolBar::SetBarId(UINT id) {
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (ToolbarBarList* list = ToolbarGetBarList(m_pOwnerFrame)) {
    for (WHalvoToolBar* other : list->bars) {
      if (other == this || other->m_nBarId != id) continue;
      if (!other->m_hWnd || ::GetParent(other->m_hWnd) == parent) return FALSE;
    }
  }
  m_nBarId = id;
  return TRUE;
}

HWND WHalvoToolBar::CommandTarget() const {
  // The handle can outlive its window, so it is tested at each use; the owner and then the parent
  // window take over when it is gone.
  if (m_hCommandWnd && ::IsWindow(m_hCommandWnd)) return m_hCommandWnd;
  if (m_pOwner && m_pOwner->m_hWnd) return m_pOwner->m_hWnd;
  return m_hWnd ? ::GetParent(m_hWnd) : nullptr;
}

// Outside a dock bar the base class's IsFloating would answer FALSE, so the recorded side decides
// there.
BOOL WHalvoToolBar::IsFloatingBar() const { return m_pDockBar ? IsFloating() : m_nDockSide == TB_SIDE_FLOAT; }

HWND WHalvoToolBar::FloatingFrameWindow() const {
  if (!m_hWnd || !IsFloatingBar()) return nullptr;
  // A floating bar sits in a dock bar that itself sits in the floating frame, so the frame is two
  // parents up.
  HWND dockBar = ::GetParent(m_hWnd);
  return dockBar ? ::GetParent(dockBar) : nullptr;
}

void WHalvoToolBar::ShowBar(BOOL show, BOOL delay) {
  if (!m_pOwnerFrame || !m_hWnd) return;
  m_pOwnerFrame->ShowControlBar(this, show, delay);
  // A delayed show has not happened yet at this point, so there is nothing to lay out again.
  if (show && !delay) ToolbarRelayoutDocks(m_pOwnerFrame);
}

// ---- items --------------------------------------------------------------------

WBareToolItem* WHalvoToolBar::InsertItem(int index, UINT commandId, CArchive* ar) {
  WBareToolItem* item = ToolbarCreateTool(commandId);
  if (!item) return nullptr;
  if (ar) {
    BOOL read = FALSE;
    // The item is not in m_items yet, so nobody else would free it if the archive throws; it is
    // deleted here and the exception passed on.
    try {
      read = item->Serialize(*ar);
    } catch (...) {
      item->Delete();
      throw;
    }
    if (!read) {
      item->Delete();
      return nullptr;
    }
  }
  if (!ToolbarInitTool(this, item, commandId, 0, TRUE)) {
    item->Delete();
    return nullptr;
  }
  // Out-of-range positions are pulled to the nearest end: with 4 items, -3 becomes 0 and 9 becomes
  // 4, which appends.
  if (index < 0) index = 0;
  if (index > int(m_items.size())) index = int(m_items.size());
  m_items.insert(m_items.begin() + index, item);
  return item;
}

void WHalvoToolBar::SetItems(const UINT* ids, int count) {
  // Appends to the items already there. A null array adds nothing but the layout is still
  // computed, and an id that gives no item is skipped.
  for (int i = 0; ids && i < count; ++i) InsertItem(int(m_items.size()), ids[i], nullptr);
  RecalcLayout();
}

// Each entry is an id followed by the item's own data, so the reading order must match the writing
// order exactly. No layout is done here; the cached sizes stay as they were until RecalcLayout.
void WHalvoToolBar::LoadItems(CArchive& ar, DWORD count) {
  for (DWORD i = 0; i < count; ++i) {
    DWORD id;
    ar >> id;
    // An id the tool table does not know gives no item (and its own data,
    // if it had any, is not read).
    InsertItem(int(m_items.size()), id, ToolbarFindTool(id) ? &ar : nullptr);
  }
}

// The pointers are cleared and the list emptied before the first Delete, so a call back into the
// bar during deletion finds no half-deleted items.
void WHalvoToolBar::DeleteItems() {
  m_pCapturedItem = nullptr;
  m_pTimerItem = nullptr;
  std::vector<WBareToolItem*> items;
  items.swap(m_items);
  for (WBareToolItem* item : items) item->Delete();
}

BOOL WHalvoToolBar::ResetToDefinition() {
  if (m_bResetLocked) return FALSE;
  // Looked up before anything is deleted: a bar without a definition keeps its items and the
  // result is FALSE.
  const ToolbarDefinition* def = ToolbarDefinitionById(m_nBarId);
  if (!def) return FALSE;
  BOOL vertical = !ToolbarSideIsHorizontal(m_nDockSide);
  if (vertical) SetOrientation(TRUE, TRUE);
  DeleteItems();
  for (UINT id : def->ids) InsertItem(int(m_items.size()), id, nullptr);
  // InsertItem makes items in horizontal form, so a vertical bar has to turn the new ones
  // afterwards.
  if (vertical) SetOrientation(FALSE, TRUE);
  if (m_hWnd) {
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    InflateRect(&r, -2, -2);
    PlaceItems(&r, TRUE, m_nDockSide);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    if (m_pOwnerFrame) m_pOwnerFrame->RecalcLayout();
  }
  return TRUE;
}

WBareToolItem* WHalvoToolBar::ItemAt(int x, int y) {
  POINT p{x, y};
  // Separators are found too; callers that must not act on them test IsSeparator. The first match
  // in list order wins.
  for (WBareToolItem* item : m_items) {
    RECT r;
    item->GetRect(&r);
    if (Contains(r, p)) return item;
  }
  return nullptr;
}

// Compares pointers without touching the item, so it can also tell whether a remembered item still
// belongs to the bar. Null gives -1.
int WHalvoToolBar::IndexOfItem(WBareToolItem* item) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (m_items[i] == item) return int(i);
  return -1;
}

void WHalvoToolBar::CaptureItem(WBareToolItem* item) {
  m_pCapturedItem = item;
  if (m_hWnd) ::SetCapture(m_hWnd);
}

void WHalvoToolBar::ReleaseItemCapture() {
  // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED before it returns.
  m_pCapturedItem = nullptr;
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
}

BOOL WHalvoToolBar::IsNotCapturing() const { return !m_hWnd || ::GetCapture() != m_hWnd; }

// A bar has one item timer: starting it for another item restarts the same timer id and replaces
// the waiting item.
void WHalvoToolBar::StartItemTimer(WBareToolItem* item) {
  if (!m_hWnd) return;
  m_pTimerItem = item;
  m_nItemTimer = ::SetTimer(m_hWnd, TB_ITEM_TIMER, m_nItemTimerDelay, nullptr);
}

// Leaves m_pTimerItem alone; the WM_TIMER handler stops the timer first and reads the waiting item
// after that.
void WHalvoToolBar::StopItemTimer() {
  if (m_nItemTimer && m_hWnd) ::KillTimer(m_hWnd, TB_ITEM_TIMER);
  m_nItemTimer = 0;
}

// ---- sizes and orientation ------------------------------------------------------

CSize WHalvoToolBar::CalcLayoutSize(int type) {
  // The rectangle goes in as the room allowed and is read back as the result. Floating bars are
  // bounded by the wrap width, side bars get unbounded height and the others unbounded width.
  RECT r{0, 0, 1, 1};
  if (type == TB_SIDE_FLOAT) {
    r.right = m_nWrapWidth;
  } else if (type == TB_SIDE_LEFT || type == TB_SIDE_RIGHT) {
    r.bottom = 0x7FFFFFFF;
  } else {
    r.right = 0x7FFFFFFF;
  }
  PlaceItems(&r, FALSE, type);
  // Summed in 64 bits because an extent left at 0x7FFFFFFF plus 8 would overflow an int; Clamp
  // then yields INT_MAX. An area of 120 by 22 gives 128 by 30.
  return CSize(Clamp((long long)r.right - r.left + 8), Clamp((long long)r.bottom - r.top + 8));
}

void WHalvoToolBar::SetFloatWidth(int width) {
  m_nWrapWidth = width;
  // The wrap width enters only the floating measurement, so the docked sizes need no new
  // calculation.
  m_sizeFloat = CalcLayoutSize(TB_SIDE_FLOAT);
}

void WHalvoToolBar::SetLayoutValue(int sizeClass) {
  m_nSizeClass = sizeClass;
  RecalcLayout();
}

void WHalvoToolBar::PlaceInClient() {
  if (!m_hWnd) return;
  RECT r;
  ::GetClientRect(m_hWnd, &r);
  // A window without an area yet is left alone; OnWindowPosChanged comes back here when it gets a
  // size.
  if (IsRectEmpty(&r)) return;
  InflateRect(&r, -2, -2);
  PlaceItems(&r, TRUE, m_nDockSide);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Each size must be measured with the items in the matching form: horizontal for the top and
// floating sizes, vertical for the side size. A vertical bar is turned to horizontal and back; a
// horizontal one to vertical and back. The turns may replace items, so item pointers held across
// this call can be stale.
void WHalvoToolBar::RecalcLayout() {
  BOOL vertical = !ToolbarSideIsHorizontal(m_nDockSide);
  if (vertical) SetOrientation(TRUE, TRUE);
  m_sizeHorz = CalcLayoutSize(TB_SIDE_TOP);
  m_sizeFloat = CalcLayoutSize(TB_SIDE_FLOAT);
  SetOrientation(FALSE, TRUE);
  m_sizeVert = CalcLayoutSize(TB_SIDE_LEFT);
  if (!vertical) SetOrientation(TRUE, TRUE);
  if (m_hWnd) {
    RECT w;
    ::GetWindowRect(m_hWnd, &w);
    if (!IsRectEmpty(&w)) PlaceInClient();
  }
}

void WHalvoToolBar::SetOrientation(BOOL horizontal, BOOL force) {
  // Without force the comparison is with the previous dock side, not with the items' actual form.
  // Callers that turn items only for measuring must therefore force it.
  if (!force && (ToolbarSideIsHorizontal(m_nPrevDockSide) ? 1 : 0) == (horizontal ? 1 : 0)) return;
  for (size_t i = 0; i < m_items.size(); ++i) {
    WBareToolItem* item = m_items[i];
    // An item may name a different tool for each orientation. Zero, or the id it already has,
    // means the same item is simply turned.
    UINT want = horizontal ? item->m_nHorzId : item->m_nVertId;
    if (want != 0 && want != item->m_nCurrentId) {
      // The replacement exists before the old item goes, so a failure
      // keeps the old one in its place.
      WBareToolItem* repl = ToolbarCreateTool(want);
      if (repl && ToolbarInitTool(this, repl, want, item->m_nCurrentId, horizontal)) {
        RECT r;
        item->GetRect(&r);
        repl->SetPosition(r.left, r.top);
        // Both pointers must let go of the old item before it is deleted, or later mouse or timer
        // messages would reach freed memory.
        if (m_pCapturedItem == item) m_pCapturedItem = nullptr;
        if (m_pTimerItem == item) m_pTimerItem = nullptr;
        m_items[i] = repl;
        item->Delete();
        continue;
      }
      if (repl) repl->Delete();
    }
    // Also reached when the replacement could not be made: the old item is then turned instead.
    item->SetOrientation(horizontal ? 1 : 0);
  }
}

// Only hands out cached sizes and ignores the stretch argument, so RecalcLayout must have run
// since the items last changed.
CSize WHalvoToolBar::CalcFixedLayout(BOOL, BOOL bHorz) {
  if (IsFloatingBar()) return m_sizeFloat;
  return bHorz ? m_sizeHorz : m_sizeVert;
}

// ---- docking places -------------------------------------------------------------

RECT WHalvoToolBar::DockedRectInDockBar() const {
  RECT r{0, 0, 0, 0};
  if (!m_hWnd) return r;
  ::GetWindowRect(m_hWnd, &r);
  CWnd* dock = ToolbarDockBarOf(m_pOwnerFrame, m_nDockSide);
  // Turns screen into dock bar coordinates: with the dock bar's client corner at (100, 50), a bar
  // at (110, 60)-(210, 90) gives (10, 10)-(110, 40). Without a dock bar window the rectangle stays
  // in screen coordinates.
  if (dock && dock->m_hWnd) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(dock->m_hWnd, &a);
    ::ScreenToClient(dock->m_hWnd, &b);
    r = RECT{a.x, a.y, b.x, b.y};
  }
  return r;
}

// Records the place that RestorePos goes back to: the floating frame's screen corner, or the
// docked rectangle. It must run while the bar is still in that place.
void WHalvoToolBar::SaveDockPos() {
  if (!m_hWnd) return;
  if (IsFloatingBar()) {
    if (HWND f = FloatingFrameWindow()) {
      RECT r;
      ::GetWindowRect(f, &r);
      m_ptFloat = POINT{r.left, r.top};
    }
  } else if (m_pDockBar) {
    m_rcDocked = DockedRectInDockBar();
  }
}

void WHalvoToolBar::SetDockSide(UINT dockBarId) {
  int side = ToolbarSideOfDockBarId(dockBarId);
  // Setting the same side again must not overwrite the previous one. After top, float, float the
  // previous side is still top, and RestorePos docks the bar there.
  if (side != m_nDockSide) {
    m_nPrevDockSide = m_nDockSide;
    m_nDockSide = side;
  }
}

void WHalvoToolBar::RestorePos() {
  CFrameWnd* frame = m_pOwnerFrame;
  if (!frame) return;
  if (IsFloatingBar()) {
    // Only the sides from top to right can take the bar back; a floating bar whose previous side
    // is not one of them stays where it is.
    if (m_nPrevDockSide < TB_SIDE_TOP || m_nPrevDockSide > TB_SIDE_RIGHT) return;
    RECT r = m_rcDocked;
    if (CWnd* dock = ToolbarDockBarOf(frame, m_nPrevDockSide)) {
      // Undoes the conversion of DockedRectInDockBar, so the saved place follows a dock bar that
      // has moved on the screen since.
      POINT a{r.left, r.top}, b{r.right, r.bottom};
      ::ClientToScreen(dock->m_hWnd, &a);
      ::ClientToScreen(dock->m_hWnd, &b);
      r = RECT{a.x, a.y, b.x, b.y};
    }
    ToolbarDockBar(frame, this, ToolbarDockBarIdOfSide(m_nPrevDockSide), &r);
    frame->RecalcLayout();
  } else {
    ToolbarFloatBar(frame, this, m_ptFloat.x, m_ptFloat.y, (m_dwDockStyle & CBRS_FLOAT_MULTI) | CBRS_ALIGN_TOP);
  }
}

// ---- painting -------------------------------------------------------------------------

void WHalvoToolBar::DoPaint(CDC* pDC) {
  if (!pDC || !pDC->m_hDC) return;
  HDC target = pDC->m_hDC;
  RECT clip{};
  ::GetClipBox(target, &clip);
  int w = clip.right - clip.left, h = clip.bottom - clip.top;
  if (w <= 0 || h <= 0) return;
  // Drawn off screen in a bitmap the size of the clip box to avoid flicker. If the context or the
  // bitmap cannot be had, everything is drawn straight to the target.
  HDC mem = CreateCompatibleDC(target);
  HBITMAP bitmap = mem ? CreateCompatibleBitmap(target, w, h) : nullptr;
  HDC draw = target;
  HGDIOBJ oldBitmap = nullptr;
  if (mem && bitmap) {
    oldBitmap = SelectObject(mem, bitmap);
    // Lets items draw in bar coordinates: with the clip box at (40, 10), the point (40, 10) lands
    // on pixel (0, 0) of the bitmap.
    SetWindowOrgEx(mem, clip.left, clip.top, nullptr);
    // Patterns (the checked faces' checkerboard) keep the bar's alignment,
    // not the drawn part's corner.
    POINT origin{0, 0};
    GetBrushOrgEx(target, &origin);
    SetBrushOrgEx(mem, origin.x - clip.left, origin.y - clip.top, nullptr);
    draw = mem;
  }
  // The face colour under everything (an opaque text output without text).
  COLORREF oldBk = SetBkColor(draw, GetSysColor(COLOR_BTNFACE));
  ExtTextOutA(draw, 0, 0, ETO_OPAQUE, &clip, "", 0, nullptr);
  SetBkColor(draw, oldBk);
  {
    CDC borders;
    borders.Attach(draw);
    CControlBar::DoPaint(&borders);
    // Without the detach the CDC destructor would delete the context, which is still needed below.
    borders.Detach();
  }
  for (WBareToolItem* item : m_items) {
    RECT r;
    item->GetRect(&r);
    if (RectsMeet(r, clip)) item->Draw(draw);
  }
  // The source corner is the clip corner as well, since the memory context has the shifted window
  // origin.
  if (draw == mem) BitBlt(target, clip.left, clip.top, w, h, mem, clip.left, clip.top, SRCCOPY);
  if (mem) {
    // The bitmap must be out of the context before it is deleted; a selected bitmap cannot be.
    if (oldBitmap) SelectObject(mem, oldBitmap);
    DeleteDC(mem);
  }
  if (bitmap) DeleteObject(bitmap);
}

// ---- command update -----------------------------------------------------------

void WHalvoToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
  if (!pTarget || !m_hWnd) return;
  HWND focus = ::GetFocus();
  // With the focus on the bar or in one of its child windows the whole bar is skipped, so an
  // update cannot change a field while it is being edited.
  if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus))) return;
  const ToolbarSwitches& sw = ToolbarGetSwitches();
  // A copy of the array: an update may replace items.
  std::vector<WBareToolItem*> items = m_items;
  for (size_t i = 0; i < items.size(); ++i) {
    WBareToolItem* item = items[i];
    // The lookup comes first: an item replaced by an earlier update is already deleted, and
    // IsSeparator must not be called on it.
    if (IndexOfItem(item) < 0 || item->IsSeparator()) continue;
    WToolCmdUI ui;
    ui.m_pItem = item;
    ui.m_nID = item->GetCommandId();
    ui.m_nIndex = UINT(i);
    ui.m_nIndexMax = UINT(items.size());
    // While the customise dialog is open each item shows as enabled and unchecked, and the command
    // handlers are not asked.
    if (sw.customiseDialogOpen) {
      item->Enable(TRUE);
      item->SetCheck(0);
    } else {
      ui.DoUpdate(pTarget, bDisableIfNoHndler);
      // The update itself may have replaced this item, so it is looked up once more before being
      // used.
      if (IndexOfItem(item) >= 0) item->AfterUpdate();
    }
  }
}

INT_PTR WHalvoToolBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const {
  // The base class gets the first say, and its hit is returned unchanged. Disabled items and
  // separators count as hits in the search below.
  INT_PTR hit = CControlBar::OnToolHitTest(point, pTI);
  if (hit != -1) return hit;
  POINT p{point.x, point.y};
  for (WBareToolItem* item : m_items) {
    RECT r;
    item->GetRect(&r);
    if (!Contains(r, p)) continue;
    if (pTI) {
      pTI->hwnd = m_hWnd;
      pTI->uId = item->GetHelpId();
      pTI->rect = r;
    }
    return INT_PTR(item->GetHelpId());
  }
  return -1;
}

// ---- messages -----------------------------------------------------------------------

LRESULT WHalvoToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_COMPAREITEM:
    case WM_COMMAND: {
      // Controls inside items notify the bar, being their parent; the message is passed on and the
      // target's answer returned to the control.
      HWND to = CommandTarget();
      return to ? ::SendMessageA(to, message, wParam, lParam) : 0;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased, since DoPaint fills it with the face colour; erasing
      // here too would flicker.
      return 1;
    case WM_WINDOWPOSCHANGING:
      OnWindowPosChanging(reinterpret_cast<WINDOWPOS*>(lParam));
      break;
    case WM_WINDOWPOSCHANGED: {
      // The base class finishes first, so the items are then placed in the final client area.
      LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
      OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lParam));
      return r;
    }
    case WM_LBUTTONDOWN: OnLButtonDown(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;
    case WM_LBUTTONUP: OnLButtonUp(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_MOUSEMOVE: OnMouseMove(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;
    case WM_RBUTTONDBLCLK:
      OnRButtonDblClk(UINT(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_RBUTTONUP: {
      CPoint p(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      WBareToolItem* item = TargetItem(POINT{p.x, p.y});
      if (item && item->IsEnabled() && item->OnRButtonUp(UINT(wParam), POINT{p.x, p.y})) return 0;
      // The default handling follows with the context menu message.
      return CControlBar::WindowProc(message, wParam, lParam);
    }
    case WM_CONTEXTMENU:
      OnContextMenu(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      return 0;
    case WM_TIMER:
      if (wParam == TB_ITEM_TIMER) {
        // The timer fires once per start. The waiting item is also cleared before the call, so
        // OnItemTimer can start the timer again without its new state being wiped.
        StopItemTimer();
        WBareToolItem* waiting = m_pTimerItem;
        m_pTimerItem = nullptr;
        if (auto* b = dynamic_cast<WToolCurrentFlyoutButton*>(waiting)) b->OnItemTimer();
      } else if (wParam == TB_TIP_TIMER) {
        {
          CControlBarTipLock lock;
          AfxGetControlBarTipState()->bTipsShowing = TRUE;
        }
        // A timer message carries no mouse position, so the cursor is asked for one.
        POINT cursor;
        GetCursorPos(&cursor);
        FilterTipMessage(this, WM_TIMER, cursor);
      }
      break;
    case WM_DESTROY: {
      LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
      StopItemTimer();
      DeleteItems();
      return r;
    }
    case WM_HELPHITTEST:
      return OnHelpHitTest(wParam, lParam);
    case WM_CAPTURECHANGED:
      // A drag loop waiting for input learns of the lost capture at once.
      if ((m_bDragging || m_bToolDragging || m_bFlyoutTracking) && HWND(lParam) != m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
      break;
    default:
      break;
  }
  return CControlBar::WindowProc(message, wParam, lParam);
}

void WHalvoToolBar::PostNcDestroy() {
  if (m_bAutoDelete) delete this;
}

void WHalvoToolBar::OnWindowPosChanging(WINDOWPOS* pos) {
  // Shown with the items' states current: those of the frame the bar
  // sends its commands to (a second frame's bars and flyouts, such as the
  // workshop's, run commands the main window does not have), else the
  // application's main window.  A flyout takes the focus once shown, and
  // a bar holding the focus is not updated: its first states stay.
  if (pos && (pos->flags & SWP_SHOWWINDOW)) {
    CFrameWnd* frame = m_pOwnerFrame && m_pOwnerFrame->m_hWnd ? m_pOwnerFrame : nullptr;
    if (!frame) frame = dynamic_cast<CFrameWnd*>(AfxGetApp() ? AfxGetApp()->m_pMainWnd : nullptr);
    if (frame) OnUpdateCmdUI(frame, TRUE);
  }
}

void WHalvoToolBar::OnWindowPosChanged(WINDOWPOS* pos) {
  // A move without a size change leaves the items' client positions valid, so nothing is placed
  // again.
  if (!pos || (pos->flags & SWP_NOSIZE)) return;
  PlaceInClient();
}

WBareToolItem* WHalvoToolBar::TargetItem(POINT client) {
  // The captured item gets the mouse even outside its rectangle, but only while it is still one of
  // the bar's items.
  if (m_pCapturedItem && IndexOfItem(m_pCapturedItem) >= 0) return m_pCapturedItem;
  return ItemAt(client.x, client.y);
}

void WHalvoToolBar::OnLButtonDown(UINT flags, CPoint point) {
  POINT p{point.x, point.y};
  WBareToolItem* item = TargetItem(p);
  POINT screen = p;
  ::ClientToScreen(m_hWnd, &screen);
  // Separators count as bare bar, so pressing one drags the bar. A press on a disabled item ends
  // here without any drag.
  if (item && !item->IsSeparator()) {
    const ToolbarSwitches& sw = ToolbarGetSwitches();
    // Tools can be dragged with the customise dialog open, or with Alt held when it is not. This
    // is decided before the enabled test, so disabled tools can be moved as well.
    BOOL toolDrag = sw.customiseAllowed && !ToolbarIsLayoutLocked() &&
                    (sw.customiseDialogOpen || GetKeyState(VK_MENU) < 0);
    if (toolDrag) StartToolDrag(screen);
    else if (m_bFlyoutStyle) FlyoutTrackBegin(flags, p);
    else if (item->IsEnabled()) item->OnLButtonDown(flags, p);
    return;
  }
  if (m_pDockBar) BeginDrag(screen.x, screen.y);
}

void WHalvoToolBar::OnLButtonUp(UINT flags, CPoint point) {
  POINT p{point.x, point.y};
  WBareToolItem* item = TargetItem(p);
  if (item && item->IsEnabled()) item->OnLButtonUp(flags, p);
}

void WHalvoToolBar::OnMouseMove(UINT flags, CPoint point) {
  POINT p{point.x, point.y};
  WBareToolItem* item = TargetItem(p);
  if (item && item->IsEnabled()) item->OnMouseMove(flags, p);
}

void WHalvoToolBar::OnRButtonDown(UINT flags, CPoint point) {
  POINT p{point.x, point.y};
  WBareToolItem* item = TargetItem(p);
  if (item && item->IsEnabled()) item->OnRButtonDown(flags, p);
}

void WHalvoToolBar::OnRButtonUp(UINT flags, CPoint point) {
  POINT p{point.x, point.y};
  WBareToolItem* item = TargetItem(p);
  if (item && item->IsEnabled()) item->OnRButtonUp(flags, p);
}

void WHalvoToolBar::OnRButtonDblClk(UINT flags, CPoint point) {
  POINT p{point.x, point.y};
  WBareToolItem* item = TargetItem(p);
  if (item && item->IsEnabled()) item->OnRButtonDblClk(flags, p);
}

void WHalvoToolBar::OnLButtonDblClk(UINT flags, CPoint point) {
  POINT p{point.x, point.y};
  WBareToolItem* item = TargetItem(p);
  if (item && !item->IsSeparator()) {
    if (item->IsEnabled()) item->OnLButtonDblClk(flags, p);
    return;
  }
  // A double click on bare bar or a separator switches the bar between its docked and floating
  // places.
  RestorePos();
}

LRESULT WHalvoToolBar::OnHelpHitTest(WPARAM, LPARAM lParam) {
  WBareToolItem* item = ItemAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  return item ? LRESULT(item->GetHelpId()) : LRESULT(0x54010000);
}

BOOL WHalvoToolBar::PreTranslateMessage(MSG* pMsg) {
  if (!pMsg) return FALSE;
  WHalvoToolBar* open = ToolbarOpenFlyout();
  // While a flyout is open only the flyout itself handles tips; the bars behind it stay quiet.
  if ((WLibGetToolbarSwitch() || ToolbarGetSwitches().statusPrompts) && (!open || open == this)) {
    POINT screen = pMsg->pt;
    FilterTipMessage(this, pMsg->message, screen);
  }
  if (pMsg->message == WM_KEYDOWN && pMsg->hwnd && ::IsChild(m_hWnd, pMsg->hwnd) &&
      (pMsg->wParam == VK_TAB || pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    RECT cr;
    ::GetWindowRect(pMsg->hwnd, &cr);
    // The item is found by the centre of the control that has the key, not by the mouse position.
    POINT centre{(cr.left + cr.right) / 2, (cr.top + cr.bottom) / 2};
    ::ScreenToClient(m_hWnd, &centre);
    WBareToolItem* item = ItemAt(centre.x, centre.y);
    int at = IndexOfItem(item);
    if (pMsg->wParam == VK_TAB) {
      int n = int(m_items.size());
      int step = GetKeyState(VK_SHIFT) < 0 ? -1 : 1;
      for (int k = 1; n > 0 && k < n; ++k) {
        // Wraps both ways; adding n is needed because the remainder is negative going backwards.
        // With n = 5, at = 1, step = -1 and k = 2 it is (1 - 2 + 5) % 5 = 4. As k stays below n,
        // the search never returns to its start.
        int j = ((at < 0 ? 0 : at) + step * k % n + n) % n;
        WBareToolItem* next = m_items[size_t(j)];
        if (next->HasWindow() && next->IsWindowShown() && next->IsEnabled()) {
          // The input is taken over before the focus moves, and only when there is an item to move
          // to.
          if (item) item->CommitInput();
          next->FocusEnter();
          break;
        }
      }
    } else {
      if (item) {
        if (pMsg->wParam == VK_RETURN) item->CommitInput();
        else item->CancelInput();
      }
      // Return and Escape both end the input and give the focus back to the frame; they differ
      // only in keeping or dropping what was typed.
      if (m_pOwnerFrame && m_pOwnerFrame->m_hWnd) ::SetFocus(m_pOwnerFrame->m_hWnd);
    }
    return TRUE;
  }
  return CControlBar::PreTranslateMessage(pMsg);
}

// ---- the bar menu ------------------------------------------------------------------

void WHalvoToolBar::OnContextMenu(CPoint point) {
  POINT screen{point.x, point.y};
  // The point arrives in screen coordinates: the item search needs client ones, the menu and the
  // item's own handler the screen ones.
  POINT client = screen;
  ::ScreenToClient(m_hWnd, &client);
  WBareToolItem* item = ItemAt(client.x, client.y);
  if (item && item->IsEnabled() && item->OnContextMenu(screen)) return;
  UINT command = RunBarMenu(screen);
  if (command) ApplyBarMenuCommand(command);
}

BOOL WHalvoToolBar::IsListed() const {
  if (m_bOtherFramesBar) return FALSE;
  // A bar marked m_bMenuVisibleOnly is listed only while visible, so the menu can hide it but not
  // bring it back.
  return !m_bMenuVisibleOnly || (m_hWnd && IsVisible());
}

HMENU WHalvoToolBar::BuildBarMenu() {
  ToolbarBarList* list = ToolbarGetBarList(m_pOwnerFrame);
  CString text = RtLoadString(IDS_TB_BAR_MENU);
  // The text holds two entries divided by a line break. For "A\nB" the cut is 1: "A" becomes
  // command 1 at the top, and "B" command 2, added only when bars are left over.
  int cut = text.Find('\n');
  // A line break at the very start counts as none.
  BOOL twoPart = cut > 0;
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  if (twoPart) {
    AppendMenuA(menu, MF_STRING, 1, text.Left(cut));
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  }
  int listed = 0;
  BOOL more = FALSE;
  if (list) {
    for (WHalvoToolBar* bar : list->bars) {
      if (!bar->IsListed()) continue;
      BOOL visible = bar->m_hWnd && bar->IsVisible();
      // Tested after IsListed, so the second entry appears only if a sixteenth bar really
      // qualifies; exactly 15 bars fit without it.
      if (listed == 15) {
        more = TRUE;
        break;
      }
      CString title = ToolbarWindowText(bar->m_hWnd);
      // Commands 1 and 2 belong to the text entries, so bar ids are shifted by 2: bar 5 becomes
      // command 7, and ApplyBarMenuCommand subtracts it again.
      AppendMenuA(menu, MF_STRING | (visible ? MF_CHECKED : MF_UNCHECKED), bar->m_nBarId + 2, title);
      ++listed;
    }
  }
  if (twoPart && more) AppendMenuA(menu, MF_STRING, 2, text.Mid(cut + 1));
  return menu;
}

UINT WHalvoToolBar::RunBarMenu(POINT screen) {
  HMENU menu = BuildBarMenu();
  if (!menu) return 0;
  // TPM_RETURNCMD makes the call return the chosen command instead of posting WM_COMMAND; 0 means
  // the menu was dismissed.
  UINT command = UINT(TrackPopupMenuEx(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_LEFTALIGN, screen.x, screen.y,
                                       m_hWnd, nullptr));
  DestroyMenu(menu);
  return command;
}

void WHalvoToolBar::ApplyBarMenuCommand(UINT command) {
  if (command == 1 || command == 2) {
    ToolbarRunCustomize();
    return;
  }
  WHalvoToolBar* bar = ToolbarFindBarById(command - 2, m_pOwnerFrame);
  if (!bar) return;
  // Toggles the bar: a visible one is hidden, and a hidden one is shown at once with the docks
  // laid out again.
  bar->ShowBar(!(bar->m_hWnd && bar->IsVisible()), FALSE);
}

CString ToolbarWindowText(HWND hwnd) {
  CString text;
  if (!hwnd) return text;
  int len = GetWindowTextLengthA(hwnd);
  if (len <= 0) return text;
  // One extra character leaves room for the terminator. The reported length may exceed the real
  // one, so ReleaseBuffer cuts the string to what was actually copied.
  LPSTR p = text.GetBufferSetLength(len + 1);
  int got = GetWindowTextA(hwnd, p, len + 1);
  text.ReleaseBuffer(got < 0 ? 0 : got);
  return text;
}
