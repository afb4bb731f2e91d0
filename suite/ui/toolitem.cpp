// Tool items: the item family's operations, the button faces and the mouse
// handling of each button class.
#include "suite/ui/toolitem.h"

#include <new>

#include "platform/kernel/clock.h"
#include "platform/user/menu.h"
#include "suite/runtime/rtstring.h"
#include "suite/ui/btnimages.h"
#include "suite/ui/toolbar.h"

namespace {

// The string of the id split at its first line break.
CString StringPart(UINT id, BOOL after) {
  // A tool's string holds the prompt, a line break and the tip: "Open a file\nOpen" gives "Open a
  // file" for the prompt and "Open" for the tip. A string without a break gives an empty text for
  // both.
  CString text = RtLoadString(id);
  int cut = text.Find('\n');
  if (cut < 0) return CString();
  return after ? text.Mid(cut + 1) : text.Left(cut);
}

// Posts the command of a chosen tool: from a flyout to the flyout's command
// target (the flyout then closes), else to the bar window, which passes it
// to its owner.
void PostToolCommand(WHalvoToolBar* bar, UINT commandId) {
  if (!bar || !bar->m_hWnd) return;
  // Adding 0x10000 puts 1 into the high word, so command 0x8003 travels as 0x18003. The message is
  // posted, not sent, so its handler runs only after the mouse handler has finished with the item.
  WPARAM wp = WPARAM(commandId) + 0x10000;
  if (bar->m_bFlyoutStyle) {
    ::PostMessageA(bar->CommandTarget(), WM_COMMAND, wp, 0);
  } else {
    ::PostMessageA(bar->m_hWnd, WM_COMMAND, wp, 0);
  }
}

// The right and bottom edges are outside, so two cells that touch never both hold a point.
BOOL PointInRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The screen rectangle of an item of a bar.
RECT ScreenRectOf(WBareToolItem* item) {
  RECT r{};
  item->GetRect(&r);
  // Without a bar window the rectangle stays in client coordinates.
  if (item->m_pBar && item->m_pBar->m_hWnd) {
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ClientToScreen(item->m_pBar->m_hWnd, &a);
    ::ClientToScreen(item->m_pBar->m_hWnd, &b);
    r = RECT{a.x, a.y, b.x, b.y};
  }
  return r;
}

POINT ToScreen(WHalvoToolBar* bar, POINT client) {
  if (bar && bar->m_hWnd) ::ClientToScreen(bar->m_hWnd, &client);
  return client;
}

}  // namespace

// ---- bare tool item --------------------------------------------------------

void WBareToolItem::Delete() { delete this; }

// A nonzero orientation selects the horizontal id as the current one, zero the vertical. The
// position parameters are ignored here, since a bare item has no place; WToolItem keeps them.
BOOL WBareToolItem::Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow,
                         int imageColumn, int, int) {
  m_nHorzId = horizontalId;
  m_nVertId = verticalId;
  m_nCurrentId = orientation ? horizontalId : verticalId;
  m_nImageRow = imageRow;
  m_nImageColumn = imageColumn;
  m_nOrientation = orientation ? 1 : 0;
  m_pBar = bar;
  return TRUE;
}

// The defaults from here on describe an inert item. Its mouse handlers return FALSE, its rectangle
// is empty and its edits do nothing, so a derived class defines only what it supports.
BOOL WBareToolItem::WantsSeparators() { return FALSE; }
BOOL WBareToolItem::IsSeparator() { return FALSE; }
BOOL WBareToolItem::HasWindow() { return FALSE; }
BOOL WBareToolItem::IsWindowShown() { return FALSE; }
UINT WBareToolItem::GetHelpId() { return m_nCurrentId; }
UINT WBareToolItem::GetCommandId() { return m_nCurrentId; }
// Prompt and tip both go through GetHelpId, so a class that answers another id there changes both
// texts at once.
CString WBareToolItem::GetPrompt() { return StringPart(GetHelpId(), FALSE); }
CString WBareToolItem::GetTipText() { return StringPart(GetHelpId(), TRUE); }
void WBareToolItem::Draw(HDC) {}
void WBareToolItem::GetRect(RECT* rect) {
  if (rect) *rect = RECT{0, 0, 0, 0};
}
void WBareToolItem::SetPosition(int, int) {}
void WBareToolItem::SetOrientation(int horizontal) { m_nOrientation = horizontal ? 1 : 0; }
void WBareToolItem::SetFont(HFONT) {}
void WBareToolItem::Placed(BOOL) {}
void WBareToolItem::Enable(BOOL) {}
BOOL WBareToolItem::IsEnabled() { return FALSE; }
void WBareToolItem::SetCheck(int) {}
void WBareToolItem::SetText(LPCSTR) {}
void WBareToolItem::SetCurrentTool(UINT) {}
void WBareToolItem::AfterUpdate() {}
// Nothing to store counts as success. FALSE would make ToolbarCopyItem give up the copy.
BOOL WBareToolItem::Serialize(CArchive&) { return TRUE; }
BOOL WBareToolItem::OnContextMenu(POINT) { return FALSE; }
BOOL WBareToolItem::OnLButtonDown(UINT, POINT) { return FALSE; }
BOOL WBareToolItem::OnLButtonUp(UINT, POINT) { return FALSE; }
BOOL WBareToolItem::OnLButtonDblClk(UINT, POINT) { return FALSE; }
BOOL WBareToolItem::OnRButtonDown(UINT, POINT) { return FALSE; }
BOOL WBareToolItem::OnRButtonUp(UINT, POINT) { return FALSE; }
BOOL WBareToolItem::OnRButtonDblClk(UINT, POINT) { return FALSE; }
BOOL WBareToolItem::OnMouseMove(UINT, POINT) { return FALSE; }
void WBareToolItem::PressAt(UINT, POINT) {}
void WBareToolItem::ReleaseAt(UINT, POINT) {}
void WBareToolItem::FocusEnter() {}
void WBareToolItem::CommitInput() {}
void WBareToolItem::CancelInput() {}

// ---- tool item and separator ----------------------------------------------

BOOL WToolItem::Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow,
                     int imageColumn, int left, int top) {
  WBareToolItem::Init(bar, orientation, horizontalId, verticalId, imageRow, imageColumn, left, top);
  m_nLeft = left;
  m_nTop = top;
  m_bEnabled = TRUE;
  return TRUE;
}

void WToolItem::SetPosition(int left, int top) {
  m_nLeft = left;
  m_nTop = top;
}

BOOL WToolSeparator::IsSeparator() { return TRUE; }

void WToolSeparator::GetRect(RECT* rect) {
  // A separator measures 7 by 21 whatever the bar's size class.
  if (rect) *rect = RECT{m_nLeft, m_nTop, m_nLeft + 7, m_nTop + 21};
}

// On failure the size is left untouched, so callers preset 24 by 22 and may ignore the result.
// Class 1 gives 32 by 30 and class 2 gives 40 by 38.
BOOL ToolButtonCellSize(int sizeClass, SIZE* size) {
  static const SIZE cells[3] = {{24, 22}, {32, 30}, {40, 38}};
  if (sizeClass < 0 || sizeClass > 2 || !size) return FALSE;
  *size = cells[sizeClass];
  return TRUE;
}

// ---- button -----------------------------------------------------------------

BOOL WToolButton::Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow,
                       int imageColumn, int left, int top) {
  WToolItem::Init(bar, orientation, horizontalId, verticalId, imageRow, imageColumn, left, top);
  // The whole state word is assigned here, so a check state left in it is cleared as well.
  m_dwState = TOOL_PRESS_UP;
  return TRUE;
}

void WToolButton::GetRect(RECT* rect) {
  if (!rect) return;
  SIZE cell{24, 22};
  ToolButtonCellSize(m_pBar ? m_pBar->m_nSizeClass : 0, &cell);
  *rect = RECT{m_nLeft, m_nTop, m_nLeft + cell.cx, m_nTop + cell.cy};
}

// Translates the item's state into drawing flags. The press is applied last and takes away
// BTN_DOWN, so a checked button shows the pressed face while it is held; the disabled and
// indeterminate flags stay.
DWORD WToolButton::FaceFlags() {
  DWORD flags = 0;
  if (!m_bEnabled) flags |= BTN_DISABLED;
  int check = CheckBits();
  if (check == TOOL_CHECK_CHECKED) flags |= BTN_DOWN;
  else if (check == TOOL_CHECK_MIXED) flags |= BTN_INDETERMINATE;
  if (IsPressed()) flags = (flags | BTN_PRESSED) & ~BTN_DOWN;
  if (HasFlyout()) flags |= BTN_MARK_CORNER;
  return flags;
}

void WToolButton::Draw(HDC dc) {
  WButtonImageSet* images = ToolbarGetImageSet();
  // Without an image set the button is not drawn at all.
  if (!images || !dc) return;
  DWORD flags = FaceFlags();
  RECT r;
  GetRect(&r);
  // Size classes 0 and 2 draw the small strips, class 1 the large ones.
  int sizeClass = m_pBar ? m_pBar->m_nSizeClass : 0;
  images->Draw(dc, &r, m_nImageRow, m_nImageColumn, flags, sizeClass != 1);
}

void WToolButton::Enable(BOOL enable) {
  // The value is reduced to TRUE or FALSE first, so that any nonzero argument compares equal to an
  // enabled button. An unchanged state costs no repaint.
  enable = enable ? TRUE : FALSE;
  if (m_bEnabled == enable) return;
  m_bEnabled = enable;
  Repaint();
}

BOOL WToolButton::IsEnabled() { return m_bEnabled; }

void WToolButton::SetCheck(int state) {
  // A value outside 0 to 2 clears the check. The two check bits could hold a 3, but it cannot be
  // set this way.
  if (state < 0 || state > 2) state = TOOL_CHECK_NONE;
  if (CheckBits() == state) return;
  SetCheckBits(state);
  Repaint();
}

// Reads back what SetCheck stored, except that the bit value 3, which SetCheck refuses, is
// reported as -1.
int WToolButton::GetCheckState() {
  switch (CheckBits()) {
    case 1: return 1;
    case 2: return 2;
    case 3: return -1;
    default: return 0;
  }
}

void WToolButton::SetPressed(BOOL pressed) {
  SetPressBits(pressed ? TOOL_PRESS_DOWN : TOOL_PRESS_UP);
  Repaint();
}

BOOL WToolButton::HasFlyout() { return FALSE; }

// m_dwState packs two fields: bits 0 and 1 hold the press, bits 2 and 3 the check. Each setter
// masks out only its own field. From 0x5 (check 1, press 1), SetCheckBits(2) gives 0x9, with the
// press kept. Neither setter repaints, so callers follow with Repaint.
void WToolButton::SetPressBits(DWORD press) { m_dwState = (m_dwState & ~3u) | (press & 3u); }
void WToolButton::SetCheckBits(int check) { m_dwState = (m_dwState & ~0xCu) | ((DWORD(check) & 3u) << 2); }

BOOL WToolButton::PointInside(POINT point) {
  RECT r;
  GetRect(&r);
  return PointInRect(r, point);
}

void WToolButton::Repaint(BOOL erase) {
  // An item without a bar window has nothing to repaint, so state can be set before the window
  // exists.
  if (!m_pBar || !m_pBar->m_hWnd) return;
  RECT r;
  GetRect(&r);
  ::InvalidateRect(m_pBar->m_hWnd, &r, erase);
}

// Starts a click: the item takes the bar's item capture, and OnMouseMove and OnLButtonUp act only
// while it holds it. A disabled button returns FALSE and takes nothing.
BOOL WToolButton::OnLButtonDown(UINT, POINT) {
  if (!m_bEnabled || !m_pBar) return FALSE;
  m_pBar->CaptureItem(this);
  SetPressBits(TOOL_PRESS_DOWN);
  Repaint();
  return TRUE;
}

BOOL WToolButton::OnMouseMove(UINT, POINT point) {
  if (!m_pBar || m_pBar->GetCapturedItem() != this) return FALSE;
  // While held, the button goes up when the cursor leaves it and down again when it returns. The
  // release then needs no position test, as the press state already tells whether it counts. Only
  // a change repaints.
  DWORD want = PointInside(point) ? TOOL_PRESS_DOWN : TOOL_PRESS_UP;
  if (want != PressState()) {
    SetPressBits(want);
    Repaint();
  }
  return TRUE;
}

BOOL WToolButton::OnLButtonUp(UINT, POINT) {
  if (!m_pBar || m_pBar->GetCapturedItem() != this) return FALSE;
  // The bar is kept in a local because the item may be gone after CloseFlyout below.
  WHalvoToolBar* bar = m_pBar;
  bar->ReleaseItemCapture();
  BOOL pressed = IsPressed();
  // The command id is read and posted before the flyout is closed, since closing deletes this
  // item.
  if (pressed) PostToolCommand(bar, m_nCurrentId);
  if (bar->m_bFlyoutStyle) {
    // A release outside the button leaves the flyout open and only resets the face.
    if (pressed) {
      // The flyout closes and deletes this item with its bar.
      CloseFlyout();
      return TRUE;
    }
  }
  SetPressBits(TOOL_PRESS_UP);
  Repaint();
  return TRUE;
}

// PressAt and ReleaseAt are the pair without item capture: ReleaseAt therefore tests the point
// itself instead of asking the bar who holds the capture.
void WToolButton::PressAt(UINT, POINT) {
  SetPressBits(TOOL_PRESS_DOWN);
  Repaint();
}

void WToolButton::ReleaseAt(UINT, POINT point) {
  WHalvoToolBar* bar = m_pBar;
  if (PointInside(point) && IsPressed()) {
    // Posted straight to the command target, not through the bar window as PostToolCommand does
    // for a bar that is no flyout.
    if (bar) ::PostMessageA(bar->CommandTarget(), WM_COMMAND, WPARAM(m_nCurrentId) + 0x10000, 0);
    if (bar && bar->m_bFlyoutStyle) {
      CloseFlyout();
      // Nothing of the item may be touched after CloseFlyout, so the press state is not reset on
      // this path.
      return;
    }
  }
  if (PressState() != TOOL_PRESS_UP) {
    SetPressBits(TOOL_PRESS_UP);
    Repaint();
  }
}

// ---- check and radio buttons -----------------------------------------------

BOOL WToolCheckButton::OnLButtonUp(UINT flags, POINT point) {
  // The check is toggled before the base call, because in a flyout the base may close the bar and
  // delete this item. The test repeats the conditions under which the base posts the command, so
  // the check changes only with a real click. A mixed button goes to unchecked.
  if (m_pBar && m_pBar->GetCapturedItem() == this && IsPressed())
    SetCheckBits(CheckBits() == TOOL_CHECK_NONE ? TOOL_CHECK_CHECKED : TOOL_CHECK_NONE);
  return WToolButton::OnLButtonUp(flags, point);
}

BOOL WToolRadioButton::OnLButtonUp(UINT, POINT) {
  if (!m_pBar || m_pBar->GetCapturedItem() != this) return FALSE;
  WHalvoToolBar* bar = m_pBar;
  bar->ReleaseItemCapture();
  // A click on a radio button that is already checked posts nothing and leaves a flyout open; only
  // its face goes back up.
  if (IsPressed() && CheckBits() != TOOL_CHECK_CHECKED) {
    // The check is set here at once, not left to a later update, and before CloseFlyout can delete
    // the item.
    SetCheckBits(TOOL_CHECK_CHECKED);
    PostToolCommand(bar, m_nCurrentId);
    if (bar->m_bFlyoutStyle) {
      CloseFlyout();
      return TRUE;
    }
  }
  SetPressBits(TOOL_PRESS_UP);
  Repaint();
  return TRUE;
}

void WToolRadioButton::ReleaseAt(UINT, POINT point) {
  WHalvoToolBar* bar = m_pBar;
  // The same rule as in OnLButtonUp, with the point tested in place of the capture.
  if (PointInside(point) && IsPressed() && CheckBits() != TOOL_CHECK_CHECKED) {
    SetCheckBits(TOOL_CHECK_CHECKED);
    if (bar) ::PostMessageA(bar->CommandTarget(), WM_COMMAND, WPARAM(m_nCurrentId) + 0x10000, 0);
    if (bar && bar->m_bFlyoutStyle) {
      CloseFlyout();
      return;
    }
  }
  SetPressBits(TOOL_PRESS_UP);
  Repaint();
}

// ---- flyout button ---------------------------------------------------------

BOOL WToolFlyoutButton::Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow,
                             int imageColumn, int left, int top) {
  WToolButton::Init(bar, orientation, horizontalId, verticalId, imageRow, imageColumn, left, top);
  // The id chosen by the orientation is kept apart, as the key under which OpenFlyoutHere looks up
  // the flyout's definition.
  m_nFlyoutButtonId = m_nCurrentId;
  return TRUE;
}

BOOL WToolFlyoutButton::HasFlyout() { return TRUE; }

// Tests against the window rectangle of whichever flyout is open, in screen coordinates. With none
// open, or none with a window, the answer is FALSE.
BOOL WToolFlyoutButton::PointInOpenFlyout(POINT screen) {
  WHalvoToolBar* flyout = ToolbarOpenFlyout();
  if (!flyout) return FALSE;
  HWND w = flyout->m_hWnd;
  if (!w) return FALSE;
  RECT r{};
  ::GetWindowRect(w, &r);
  return PointInRect(r, screen);
}

void WToolFlyoutButton::OpenFlyoutHere() {
  WHalvoToolBar* bar = m_pBar;
  if (!bar || !bar->m_hWnd) return;
  RECT barRect{}, item{};
  ::GetWindowRect(bar->m_hWnd, &barRect);
  GetRect(&item);
  // The shape of the bar's window decides the side. A square bar counts as vertical.
  BOOL horizontal = (barRect.right - barRect.left) > (barRect.bottom - barRect.top);
  // The flyout opens below the item on a horizontal bar and to its right on a vertical one,
  // overlapping it by one pixel. For an item at (0, 0) of 24 by 22 the corner is (0, 21) or (23,
  // 0).
  POINT at = horizontal ? POINT{item.left, item.bottom - 1} : POINT{item.right - 1, item.top};
  at = ToScreen(bar, at);
  UINT definitionId = 0;
  ToolbarFlyoutBarOf(m_nFlyoutButtonId, &definitionId);
  CString title;
  UINT* ids = nullptr;
  int count = 0;
  // When no definition is found, nothing opens and the button is just pressed.
  if (!ToolbarFindDefinition(definitionId, &title, &ids, &count)) return;
  OpenFlyout(bar, this, at.x, at.y, definitionId, horizontal, bar->m_nSizeClass, title, ids, count);
  // The id array handed out by ToolbarFindDefinition belongs to this function, which frees it once
  // OpenFlyout has returned.
  delete[] ids;
}

BOOL WToolFlyoutButton::OnLButtonDown(UINT, POINT) {
  if (!m_bEnabled || !m_pBar) return FALSE;
  m_pBar->CaptureItem(this);
  OpenFlyoutHere();
  SetPressBits(TOOL_PRESS_DOWN);
  Repaint();
  return TRUE;
}

BOOL WToolFlyoutButton::OnLButtonUp(UINT, POINT point) {
  if (!m_pBar || m_pBar->GetCapturedItem() != this) return FALSE;
  m_pBar->ReleaseItemCapture();
  POINT screen = ToScreen(m_pBar, point);
  WHalvoToolBar* flyout = ToolbarOpenFlyout();
  // Released over the flyout or over the button itself, the flyout stays open and gets the focus,
  // so a tool can be picked by a second click. Released elsewhere, it closes.
  if (flyout && (PointInOpenFlyout(screen) || PointInside(point))) {
    ::SetFocus(flyout->m_hWnd);
  } else {
    CloseFlyout();
  }
  return TRUE;
}

BOOL WToolFlyoutButton::OnMouseMove(UINT flags, POINT point) {
  if (!m_pBar || m_pBar->GetCapturedItem() != this) return FALSE;
  WHalvoToolBar* fly = ToolbarOpenFlyout();
  // The handover happens once: after the capture is released, the test at the top turns further
  // moves away.
  if (!PointInside(point) && fly && IsPressed()) {
    // The press goes on in the flyout: its tracking takes over there.
    m_pBar->ReleaseItemCapture();
    // The point goes from this bar's client coordinates through the screen to the flyout's, which
    // is what FlyoutTrackBegin is given.
    POINT p = ToScreen(m_pBar, point);
    if (fly->m_hWnd) ::ScreenToClient(fly->m_hWnd, &p);
    fly->FlyoutTrackBegin(flags, p);
  }
  return TRUE;
}

void WToolFlyoutButton::PressAt(UINT, POINT) {
  // Repeated calls while the button is down must not open the flyout again.
  if (IsPressed()) return;
  SetPressBits(TOOL_PRESS_DOWN);
  Repaint();
  OpenFlyoutHere();
  // Paints the pressed face at once instead of waiting for the next paint message.
  if (m_pBar && m_pBar->m_hWnd) ::UpdateWindow(m_pBar->m_hWnd);
}

void WToolFlyoutButton::ReleaseAt(UINT, POINT point) {
  if (PressState() == TOOL_PRESS_UP) return;
  POINT screen = ToScreen(m_pBar, point);
  // The button comes up only when the release closes the flyout. Over the flyout or the button it
  // stays pressed with the flyout open.
  if (ToolbarOpenFlyout() && !PointInOpenFlyout(screen) && !PointInside(point)) {
    CloseFlyout();
    SetPressBits(TOOL_PRESS_UP);
    Repaint();
  }
}

// ---- flyout button with a current tool -------------------------------------

BOOL WToolCurrentFlyoutButton::Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId,
                                    int imageRow, int imageColumn, int left, int top) {
  WToolFlyoutButton::Init(bar, orientation, horizontalId, verticalId, imageRow, imageColumn, left, top);
  m_nFlyoutId = m_nFlyoutButtonId;
  UINT first = 0;
  // A flyout without a default tool makes Init fail, since the button would have no face and no
  // command to show.
  if (!ToolbarFlyoutDefaultTool(m_nFlyoutButtonId, &first)) return FALSE;
  SetCurrentTool(first);
  return TRUE;
}

// The help id follows the current tool, so the button's prompt and tip are those of the tool it
// would start. The button's own id serves until there is one.
UINT WToolCurrentFlyoutButton::GetHelpId() { return m_nCurrentTool ? m_nCurrentTool : m_nCurrentId; }

void WToolCurrentFlyoutButton::SetCurrentTool(UINT commandId) {
  if (commandId == m_nCurrentTool) return;
  const ToolRecord* record = ToolbarFindTool(commandId);
  // An unknown command is ignored, and the button keeps its present tool and image.
  if (!record) return;
  m_nCurrentTool = commandId;
  m_nImageRow = record->imageRow;
  m_nImageColumn = record->imageColumn;
  // The background is erased too, because the button now shows another image.
  Repaint(TRUE);
}

BOOL WToolCurrentFlyoutButton::InOpenCorner(POINT point) {
  RECT r;
  GetRect(&r);
  int w = r.right - r.left, h = r.bottom - r.top;
  // The corner is the lower right third in both directions. For a 24 by 22 cell, w / 3 is 8 and h
  // / 3 is 7, so it starts 16 pixels from the left and 15 from the top.
  return point.x >= r.right - w / 3 && point.x < r.right && point.y >= r.bottom - h / 3 && point.y < r.bottom;
}

// The button has two uses. A press in the corner opens the flyout at once. A press elsewhere
// starts the item timer: held until it fires, it opens the flyout, and released earlier, it runs
// the current tool.
BOOL WToolCurrentFlyoutButton::OnLButtonDown(UINT, POINT point) {
  if (!m_bEnabled || !m_pBar) return FALSE;
  SetPressBits(TOOL_PRESS_DOWN);
  m_ptDown = point;
  m_pBar->CaptureItem(this);
  if (InOpenCorner(point)) {
    OpenFlyoutHere();
  } else {
    m_pBar->StartItemTimer(this);
  }
  Repaint();
  return TRUE;
}

void WToolCurrentFlyoutButton::OnItemTimer() {
  // The timer may fire after the cursor has left the button or the capture has gone, and the
  // flyout must not open then.
  if (m_pBar && m_pBar->GetCapturedItem() == this && IsPressed()) OpenFlyoutHere();
}

BOOL WToolCurrentFlyoutButton::OnLButtonUp(UINT flags, POINT point) {
  if (!m_pBar) return FALSE;
  WHalvoToolBar* bar = m_pBar;
  // Stopped first on every path, so that the flyout cannot open after the button was let go.
  bar->StopItemTimer();
  if (!ToolbarOpenFlyout()) {
    if (bar->GetCapturedItem() == this) bar->ReleaseItemCapture();
    // A quick click runs the current tool. While the button is checked, another click posts
    // nothing.
    if (IsPressed() && CheckBits() != TOOL_CHECK_CHECKED && m_nCurrentTool) {
      ::PostMessageA(bar->CommandTarget(), WM_COMMAND, WPARAM(m_nCurrentTool) + 0x10000, 0);
      SetCheckBits(TOOL_CHECK_CHECKED);
    }
    SetPressBits(TOOL_PRESS_UP);
    Repaint();
    return TRUE;
  }
  // With a flyout open, the base decides by the point whether it stays open.
  return WToolFlyoutButton::OnLButtonUp(flags, point);
}

BOOL WToolCurrentFlyoutButton::OnMouseMove(UINT flags, POINT point) {
  if (!m_pBar) return FALSE;
  // Once the flyout is open, or without the capture, the base takes over and hands the press to
  // the flyout.
  if (ToolbarOpenFlyout() || m_pBar->GetCapturedItem() != this) return WToolFlyoutButton::OnMouseMove(flags, point);
  DWORD want = PointInside(point) ? TOOL_PRESS_DOWN : TOOL_PRESS_UP;
  if (want != PressState()) {
    SetPressBits(want);
    // Coming back onto the button starts the waiting time again, and leaving stops it, so the
    // flyout opens only over a button that is held down.
    if (want == TOOL_PRESS_DOWN) m_pBar->StartItemTimer(this);
    else m_pBar->StopItemTimer();
    Repaint();
  }
  return TRUE;
}

void WToolCurrentFlyoutButton::PressAt(UINT, POINT point) {
  if (IsPressed()) return;
  SetPressBits(TOOL_PRESS_DOWN);
  m_ptDown = point;
  if (InOpenCorner(point)) OpenFlyoutHere();
  else if (m_pBar) m_pBar->StartItemTimer(this);
  Repaint();
}

void WToolCurrentFlyoutButton::ReleaseAt(UINT, POINT point) {
  if (PressState() == TOOL_PRESS_UP || !m_pBar) return;
  WHalvoToolBar* bar = m_pBar;
  if (ToolbarOpenFlyout()) {
    POINT screen = ToScreen(bar, point);
    // The flyout stays open for a choice, and the button stays pressed with it. Any other release
    // closes it and falls through to the reset at the end.
    if (PointInOpenFlyout(screen) || PointInside(point)) {
      if (bar->m_hWnd) ::UpdateWindow(bar->m_hWnd);
      return;
    }
    CloseFlyout();
  } else {
    // No flyout opened in time, so this was a short press: the timer is stopped and the current
    // tool's command is posted if the point is still on the button.
    bar->StopItemTimer();
    if (PointInside(point) && CheckBits() != TOOL_CHECK_CHECKED && m_nCurrentTool) {
      ::PostMessageA(bar->CommandTarget(), WM_COMMAND, WPARAM(m_nCurrentTool) + 0x10000, 0);
      SetCheckBits(TOOL_CHECK_CHECKED);
    }
  }
  SetPressBits(TOOL_PRESS_UP);
  Repaint();
}

// ---- menu button -------------------------------------------------------------

BOOL WToolMenuButton::Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow,
                           int imageColumn, int left, int top) {
  WToolButton::Init(bar, orientation, horizontalId, verticalId, imageRow, imageColumn, left, top);
  m_dwMenuClosedTick = 0;
  // Until a menu has been shown, the tick of 0 means nothing. The flag keeps it from being
  // compared, since a system just started could otherwise lose its first click.
  m_bMenuShownOnce = FALSE;
  return TRUE;
}

// The plain class has no menu: a press on it marks the button and clears it again. Derived classes
// supply the handle.
HMENU WToolMenuButton::GetPopupMenu() { return nullptr; }

BOOL WToolMenuButton::OnLButtonDown(UINT, POINT) {
  if (!m_bEnabled || !m_pBar || !m_pBar->m_hWnd) return FALSE;
  // A click right after the menu closed (the click that closed it) does not
  // open it again.
  if (m_bMenuShownOnce && GetTickCount() - m_dwMenuClosedTick <= 50) return TRUE;
  // The button shows as checked for as long as the menu is open, since TrackPopupMenuEx returns
  // only when the menu has closed.
  SetCheck(TOOL_CHECK_CHECKED);
  HMENU menu = GetPopupMenu();
  if (menu) {
    RECT r;
    GetRect(&r);
    POINT corner = ToScreen(m_pBar, POINT{r.left, r.bottom});
    // The menu must not cover the button. TPMPARAMS takes the rectangle in screen coordinates,
    // hence the conversion.
    RECT exclude = ScreenRectOf(this);
    TPMPARAMS params{};
    params.cbSize = sizeof params;
    params.rcExclude = exclude;
    TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_LEFTALIGN, corner.x, corner.y, m_pBar->m_hWnd, &params);
    // Taken after the menu has closed, because the 50 ms are counted from the closing and not from
    // the opening.
    m_dwMenuClosedTick = GetTickCount();
    m_bMenuShownOnce = TRUE;
  }
  SetCheck(TOOL_CHECK_NONE);
  return TRUE;
}

// ---- named-tool button -------------------------------------------------------

BOOL WToolNamedButton::Init(WHalvoToolBar* bar, int orientation, UINT horizontalId, UINT verticalId, int imageRow,
                            int imageColumn, int left, int top) {
  // The images come from the item's own data, read before Init.
  int row = m_nImageRow, column = m_nImageColumn;
  WToolButton::Init(bar, orientation, horizontalId, verticalId, row, column, left, top);
  return TRUE;
}

void WToolNamedButton::Delete() {
  // The tool id is given back to the category map before the item goes, and then zeroed so that it
  // cannot be given back twice.
  if (m_nToolId) CategoryReleaseTool(ToolbarGetCategoryMap(), m_nToolId);
  m_nToolId = 0;
  WToolButton::Delete();
}

UINT WToolNamedButton::GetHelpId() { return m_nToolId; }
UINT WToolNamedButton::GetCommandId() { return m_nToolId; }

// A named tool has no string resource: its prompt is looked up in the category map by category and
// tool name, and its tip is the tool name itself.
CString WToolNamedButton::GetPrompt() {
  CString out;
  CategoryGetToolPrompt(ToolbarGetCategoryMap(), m_strCategory, m_strTool, &out);
  return out;
}

CString WToolNamedButton::GetTipText() { return m_strTool; }

BOOL WToolNamedButton::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The order and the LONG width of the fields must match the reading below. The tool id is not
    // stored, because it is looked up again by name on loading.
    ar << m_strCategory << m_strTool << LONG(m_nImageRow) << LONG(m_nImageColumn);
    return TRUE;
  }
  LONG row = 0, column = 0;
  ar >> m_strCategory >> m_strTool >> row >> column;
  m_nImageRow = row;
  m_nImageColumn = column;
  // An id held from an earlier load is given back before a new one is looked up. The one obtained
  // below is given back in turn by the next load or by Delete, so each copy of a button has its
  // own.
  if (m_nToolId) CategoryReleaseTool(ToolbarGetCategoryMap(), m_nToolId);
  m_nToolId = CategoryFindTool(ToolbarGetCategoryMap(), m_strCategory, m_strTool);
  // A name that the category map does not know makes the load fail.
  return m_nToolId != 0;
}

BOOL WToolNamedButton::OnLButtonUp(UINT flags, POINT point) {
  if (!m_pBar) return FALSE;
  if (m_bEnabled && m_nToolId) {
    WHalvoToolBar* bar = m_pBar;
    // Read before the release, which would make the test fail. Only a button that was held and is
    // still pressed posts its command.
    BOOL held = bar->GetCapturedItem() == this;
    if (held) bar->ReleaseItemCapture();
    if (held && IsPressed()) ::PostMessageA(bar->CommandTarget(), WM_COMMAND, WPARAM(m_nToolId) + 0x10000, 0);
    SetPressBits(TOOL_PRESS_UP);
    Repaint();
  }
  return WToolButton::OnLButtonUp(flags, point);
}

// ---- creators ------------------------------------------------------------------

template <class T>
static WBareToolItem* Make() {
  // Returns null when memory runs out instead of throwing, so callers must check the result.
  return new (std::nothrow) T();
}

// Each creator returns an item that is not yet on a bar: Init must follow, and for a named button
// Serialize before it, because its Init keeps the image the data brought in.
WBareToolItem* ToolCreateBare() { return Make<WBareToolItem>(); }
WBareToolItem* ToolCreateItem() { return Make<WToolItem>(); }
WBareToolItem* ToolCreateSeparator() { return Make<WToolSeparator>(); }
WBareToolItem* ToolCreateButton() { return Make<WToolButton>(); }
WBareToolItem* ToolCreateCheckButton() { return Make<WToolCheckButton>(); }
WBareToolItem* ToolCreateRadioButton() { return Make<WToolRadioButton>(); }
WBareToolItem* ToolCreateFlyoutButton() { return Make<WToolFlyoutButton>(); }
WBareToolItem* ToolCreateCurrentFlyoutButton() { return Make<WToolCurrentFlyoutButton>(); }
WBareToolItem* ToolCreateMenuButton() { return Make<WToolMenuButton>(); }
WBareToolItem* ToolCreateNamedButton() { return Make<WToolNamedButton>(); }
