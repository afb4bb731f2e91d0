// The graphic list box's mouse: cell clicks, the column menu, the swatch,
// drag reordering, and the in-place label editor.
#include <algorithm>
#include <cstring>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/mfc/module.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/menu.h"
#include "platform/user/vkeys.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "suite/controls/glbctl.h"

namespace {
// Turns mouse and key input on a list box with cell columns beside its labels into cell changes,
// swatch clicks, item moves and label edits. A button press first settles an open editor and
// records the caret; the release then picks one outcome from that record and the drag flags. The
// parent is told through Notify, and a zero answer vetoes a drop, a column-wide change or a new
// label. The label editor hands Enter and loss of focus back to the list box, which commits the
// text before it closes the window.
constexpr int kEditChars = 31;
}

// ---------------------------------------------------------------------------
// Cells

void WGraphicListBox::CellClick(int column, int index) {
  GlbCell* cell = CellOf(index, column);
  // This test must precede the use of m_columns, since a caller may pass a column of -1.
  if (!cell || !cell->enabled) return;
  const GlbColumn& col = m_columns[size_t(column)];
  if (col.radio)
    MakeHolder(column, index);
  else
    cell->value = cell->value ? 0 : 1;
  // Key and value are copied so that both notifications report the same change, whatever the
  // parent does during the first one.
  const int key = col.key;
  const int value = cell->value;
  const unsigned side = column < m_leftCount ? kLeft : kRight;
  Notify(GLBN_CELLCHANGED, index, key, value);
  RepaintRow(index, side);
  Notify(GLBN_CELLSDONE, index, key, value);
}

// ---------------------------------------------------------------------------
// Mouse

void WGraphicListBox::OnLButtonDown(UINT, POINT pt) {
  const GlbLayout lay = Layout();
  const bool outside = pt.x < lay.L || pt.x >= lay.RS;
  // A refused label keeps its editor open, and the press is dropped so that the selection cannot
  // move away from it.
  if ((m_style & GLBS_EDITLABELS) && m_editor.m_hWnd && !FinishEdit()) return;
  if (outside || ItemAtPoint(pt) < 0) return;
  // Read before Default, which moves the caret to the pressed item. OnLButtonUp compares the two,
  // so the first click on an item selects it and a later one edits its label.
  m_pressCaret = int(::SendMessageA(m_hWnd, LB_GETCARETINDEX, 0, 0));
  HWND self = m_hWnd;
  Default();
  // Default processing can notify the parent, which may destroy the list box; the saved handle
  // shows that before members are used again.
  if (!::IsWindow(self)) return;
  if (m_style & GLBS_DRAGREORDER) {
    m_dragArmed = 1;
    m_dragSource = int(::SendMessageA(m_hWnd, LB_GETCARETINDEX, 0, 0));
  }
}

void WGraphicListBox::OnMouseMove(UINT flags, POINT pt) {
  if (m_dragging) {
    DropLine(pt);
  } else if (m_dragArmed && (flags & MK_LBUTTON) && ItemAtPoint(pt) != m_dragSource) {
    m_dragging = 1;
    m_dropItem = -1;
    ::SetCapture(m_hWnd);
  }
  // Runs during a drag too: the caret that the list box's own tracking leaves behind is the drop
  // target in OnLButtonUp.
  Default();
}

void WGraphicListBox::OnLButtonUp(UINT, POINT pt) {
  m_dragArmed = 0;
  if (m_dragging) {
    Default();
    m_dragging = 0;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    if (Multiple()) DeselectAll();
    const int source = m_dragSource;
    const int target = int(::SendMessageA(m_hWnd, LB_GETCARETINDEX, 0, 0));
    const int allow = Notify(GLBN_DROPITEM, source, 0, 0, target);
    if (HDC dc = ::GetDC(m_hWnd)) {
      DrawDropLine(dc, m_dropItem, m_dropAbove);
      ::ReleaseDC(m_hWnd, dc);
    }
    m_dropItem = -1;
    GlbItem* record = ItemOf(source);
    // The indexes need no correction for the removed entry. With source 1 and target 3, deleting
    // shifts old item 3 to index 2 and the insert at 3 lands after it; with source 3 and target 1
    // the record lands before old item 1. The item data is zeroed first so that the deleted entry
    // no longer refers to the record being moved.
    if (allow && record && target >= 0 && target < Count()) {
      // The record moves; the list box's entry for it is made again.
      ::SendMessageA(m_hWnd, LB_SETITEMDATA, WPARAM(source), 0);
      ::SendMessageA(m_hWnd, LB_DELETESTRING, WPARAM(source), 0);
      ::SendMessageA(m_hWnd, LB_INSERTSTRING, WPARAM(target), reinterpret_cast<LPARAM>(record));
      SelectItem(target);
    } else {
      m_pressCaret = target;
      // After a refusal the selection returns to the source, provided the parent has not removed
      // that item meanwhile.
      if (ItemOf(source)) SelectItem(source);
    }
    return;
  }
  const int index = ItemAtPoint(pt);
  if (index < 0) {
    Default();
    return;
  }
  const GlbLayout lay = Layout();
  if (pt.x < lay.L || pt.x >= lay.RS) {
    // ColumnAtX less one is the index into m_columns. The list box gets no default processing
    // here, so a click on a cell leaves the selection alone.
    CellClick(ColumnAtX(pt.x) - 1, index);
    return;
  }
  HWND self = m_hWnd;
  Default();
  if (!::IsWindow(self)) return;
  const int caret = int(::SendMessageA(m_hWnd, LB_GETCARETINDEX, 0, 0));
  if (m_style & GLBS_SWATCH) {
    // Both ends are exclusive: with LR 100, S 16 and no separator, e is 102 and x from 103 to 117
    // hits the swatch.
    const int e = lay.LR + ((m_style & GLBS_SWATCHSEPARATOR) ? 3 : 2);
    if (pt.x > e && pt.x < e + lay.S) {
      Notify(GLBN_SWATCHCLICK, caret, 0, 0);
      return;
    }
  }
  GlbItem* item = ItemOf(caret);
  if ((m_style & GLBS_EDITLABELS) && caret == m_pressCaret && item && item->editable && !m_editor.m_hWnd)
    OpenEditor(caret);
}

// ---------------------------------------------------------------------------
// Context menu

void WGraphicListBox::OnContextMenu(LPARAM lParam, WPARAM wParam) {
  const bool fromKeys = lParam == -1;
  if (!fromKeys) {
    POINT client{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &client);
    const int index = ItemAtPoint(client);
    if (index >= 0) {
      const GlbLayout lay = Layout();
      if (client.x < lay.L || client.x >= lay.RS) {
        ColumnMenu(client);
        return;
      }
      // A right click on an unselected item replaces the selection, while one on a selected item
      // keeps the others. LB_GETSEL gives a negative value on error, hence the test for zero or
      // less.
      if (Multiple() && ::SendMessageA(m_hWnd, LB_GETSEL, WPARAM(index), 0) <= 0) DeselectAll();
      SelectItem(index);
    }
  }
  if (HWND parent = ::GetParent(m_hWnd)) ::SendMessageA(parent, WM_CONTEXTMENU, wParam, lParam);
}

void WGraphicListBox::ColumnMenu(POINT client) {
  // Kept because the menu's choice arrives later as a command, and MenuCommand finds the cell
  // again from this point.
  m_menuPoint = client;
  ::SetFocus(m_hWnd);
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(GLB_MENU_COLUMN));
  if (!menu) return;
  HMENU popup = ::GetSubMenu(menu, 0);
  const int index = ItemAtPoint(client);
  const int column = ColumnAtX(client.x) - 1;
  GlbCell* cell = CellOf(index, column);
  if (!popup || index < 0 || !cell) {
    ::DestroyMenu(menu);
    return;
  }
  if (!Multiple()) ::DeleteMenu(popup, GLB_CMD_SETSELECTED, MF_BYCOMMAND);
  const bool radio = m_columns[size_t(column)].radio != 0;
  const bool enabled = cell->enabled != 0;
  auto grey = [popup](UINT id, bool off) { ::EnableMenuItem(popup, id, MF_BYCOMMAND | (off ? MF_GRAYED : MF_ENABLED)); };
  grey(GLB_CMD_SETALL, radio || !enabled);
  // A radio cell that is already set cannot be toggled off, so the command is greyed for it.
  grey(GLB_CMD_TOGGLE, !enabled || (radio && cell->value));
  if (Multiple())
    grey(GLB_CMD_SETSELECTED, ::SendMessageA(m_hWnd, LB_GETSEL, WPARAM(index), 0) <= 0 || radio || !enabled);
  POINT screen = client;
  ::ClientToScreen(m_hWnd, &screen);
  ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}

void WGraphicListBox::MenuCommand(UINT id) {
  const int index = ItemAtPoint(m_menuPoint);
  const int column = ColumnAtX(m_menuPoint.x) - 1;
  GlbCell* cell = CellOf(index, column);
  if (!cell) return;
  if (id == GLB_CMD_TOGGLE) {
    CellClick(column, index);
    return;
  }
  const int key = m_columns[size_t(column)].key;
  // The opposite of the clicked cell's value goes to all the cells concerned; they are not flipped
  // one by one. If the clicked cell holds 0, a column of 0, 1, 0 becomes 1, 1, 1.
  const int v = cell->value == 0 ? 1 : 0;
  const unsigned side = column < m_leftCount ? kLeft : kRight;
  const bool all = id == GLB_CMD_SETALL;
  // The parent is asked once, before any cell changes. Index -1 stands for the whole column.
  if (!Notify(all ? GLBN_CELLCHANGED : GLBN_SETSELECTED, all ? -1 : 0, key, v)) return;
  const int n = Count();
  for (int i = 0; i < n; ++i) {
    GlbCell* c = CellOf(i, column);
    if (!c || !c->enabled) continue;
    if (!all && ::SendMessageA(m_hWnd, LB_GETSEL, WPARAM(i), 0) <= 0) continue;
    c->value = v;
    RepaintRow(i, side);
  }
  Notify(all ? GLBN_CELLSDONE : GLBN_SELECTEDDONE, all ? -1 : 0, key, v);
}

// ---------------------------------------------------------------------------
// Size

int WGraphicListBox::TextHeight() const {
  HDC dc = ::GetDC(m_hWnd);
  if (!dc) return 0;
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  // A null font means the system font, which the DC already has selected.
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return tm.tmHeight;
}

RECT WGraphicListBox::EditorRect(int index, int textHeight) const {
  RECT row{};
  ::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(index), LPARAM(&row));
  const GlbLayout lay = Layout();
  // Centres the text height in the row, one pixel down: for a row from 20 to 40 and a height of
  // 13, top is 20 + 3 + 1 = 24.
  const int top = row.top + (row.bottom - row.top - textHeight) / 2 + 1;
  return RECT{lay.L + 5, top, lay.LR - 1, top + textHeight};
}

void WGraphicListBox::OnSize() {
  if ((m_style & GLBS_EDITLABELS) && m_editor.m_hWnd) {
    const int th = TextHeight();
    RECT r = EditorRect(int(::SendMessageA(m_hWnd, LB_GETCARETINDEX, 0, 0)), th);
    const GlbLayout lay = Layout();
    ::MoveWindow(m_editor.m_hWnd, lay.L + 5, r.top, lay.LR - (lay.L + 5), th, TRUE);
  }
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---------------------------------------------------------------------------
// Label editor

void WGraphicListBox::OpenEditor(int index) {
  GlbItem* item = ItemOf(index);
  if (!item) return;
  RECT row{};
  ::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(index), LPARAM(&row));
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  int textHeight = 0;
  if (HDC dc = ::GetDC(m_hWnd)) {
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    IntersectClipRect(dc, c.left, c.top, c.right, c.bottom);
    if (font) SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    textHeight = tm.tmHeight;
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    PaintRow(dc, row, index, false, kLabel | kSwatch | kText);
    ::ReleaseDC(m_hWnd, dc);
  }
  const RECT r = EditorRect(index, textHeight);
  if (!m_editor.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r, this, GLB_EDITOR_ID)) return;
  m_editor.m_item = index;
  // The modify flag is cleared once the label is in place, so CommitEdit sends nothing until the
  // user changes the text.
  if (font) ::SendMessageA(m_editor.m_hWnd, WM_SETFONT, WPARAM(font), FALSE);
  ::SetWindowTextA(m_editor.m_hWnd, item->label);
  ::SendMessageA(m_editor.m_hWnd, EM_SETMODIFY, FALSE, 0);
  m_editor.SetSel(0, -1);
  ::SetFocus(m_editor.m_hWnd);
}

// Commits a modified text: GLBN_ENDLABELEDIT with at most 31 characters;
// a refusal selects all the text again and answers false.
bool WGraphicListBox::CommitEdit() {
  HWND edit = m_editor.m_hWnd;
  // An editor being closed (its item already -1) commits nothing.
  if (!edit || m_editor.m_item < 0 || !::SendMessageA(edit, EM_GETMODIFY, 0, 0)) return true;
  char text[kEditChars + 1] = {};
  ::GetWindowTextA(edit, text, sizeof text);
  // Copied before Notify, since a parent that closes the editor meanwhile sets m_item to -1.
  const int index = m_editor.m_item;
  if (!Notify(GLBN_ENDLABELEDIT, index, 0, 0, 0, text)) {
    if (::IsWindow(edit)) m_editor.SetSel(0, -1);
    return false;
  }
  if (GlbItem* item = ItemOf(index)) {
    std::memset(item->label, 0, sizeof item->label);
    // The text has at most 31 characters, so copying 32 takes its terminating zero along.
    std::strncpy(item->label, text, 32);
  }
  return true;
}

void WGraphicListBox::CloseEditor(bool invalidate) {
  const int index = m_editor.m_item;
  // Cleared before the window is destroyed, because destroying a focused editor sends
  // WM_KILLFOCUS, which calls CommitEdit again.
  m_editor.m_item = -1;
  if (invalidate && index >= 0) {
    RECT row{};
    if (::SendMessageA(m_hWnd, LB_GETITEMRECT, WPARAM(index), LPARAM(&row)) != LB_ERR)
      ::InvalidateRect(m_hWnd, &row, TRUE);
  }
  if (m_editor.m_hWnd) m_editor.DestroyWindow();
}

bool WGraphicListBox::FinishEdit() {
  if (!m_editor.m_hWnd) return true;
  if (!CommitEdit()) return false;
  CloseEditor(true);
  return true;
}

LRESULT WGlbLabelEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Without this a dialog would take Enter and Esc for its own default and cancel buttons.
      return DLGC_WANTALLKEYS | CEdit::WindowProc(message, wParam, lParam);
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE || wParam == VK_CANCEL) {
        HWND dialog = m_owner ? ::GetParent(m_owner->m_hWnd) : nullptr;
        if (dialog) ::SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
      }
      if (wParam == VK_RETURN) {
        // If the parent refuses the text, the editor stays open with all of it selected.
        if (m_owner) m_owner->FinishEdit();
        return 0;
      }
      break;
    case WM_CHAR:
      // Enter, Esc and Ctrl+Break were handled as keys.
      if (wParam == '\r' || wParam == 27 || wParam == 3 || wParam == '\n') return 0;
      break;
    case WM_KILLFOCUS: {
      LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      HWND to = reinterpret_cast<HWND>(wParam);
      // A move of focus to the list box itself does not commit here; OnLButtonDown calls
      // FinishEdit for that press.
      if (!m_owner || to == m_owner->m_hWnd || !m_hWnd) return r;
      if (m_owner->CommitEdit())
        m_owner->CloseEditor(true);
      else if (m_hWnd)
        SetSel(0, -1);
      return r;
    }
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}
