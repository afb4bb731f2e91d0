// The "ComboBox" control: a selection field (an "Edit" child for CBS_SIMPLE
// and CBS_DROPDOWN, drawn by the combo box itself for CBS_DROPDOWNLIST) and
// a list of class "ComboLBox": a child below the field for CBS_SIMPLE, else
// a popup shown below the combo box while dropped down.
//
// The height the combo box is made with is the height of the field and the
// dropped list together; a drop-down combo box keeps only the field's
// height.  CB_ messages about items go to the list as LB_ messages.  The
// owner measures an owner-drawn combo box's field (item -1) and its items
// (item 0, or every item for CBS_OWNERDRAWVARIABLE) when it is made, then
// draws the field and the rows shown.
//
// Choosing an item in the dropped list (a release on it, or Enter) sets the
// selection and sends CBN_SELENDOK, CBN_CLOSEUP, then CBN_SELCHANGE when it
// changed; a press outside the list, Esc or losing the focus sends
// CBN_SELENDCANCEL and CBN_CLOSEUP and keeps the old selection.  F4,
// Alt+Down and Alt+Up open and close the list (Down too with the extended
// interface); arrows change the selection of a closed combo box at once.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/ctlprivate.h"
#include "platform/user/wndfamily.h"

namespace {

// State of one combo box. ComboBoxProc allocates it on WM_NCCREATE, keeps the pointer in the
// window's extra slot 0 and deletes it on WM_NCDESTROY. A notification runs the parent's code,
// which may destroy the window, so code that goes on afterwards fetches the pointer again through
// ControlData and stops when it is null.
struct Combo {
  HWND hwnd = nullptr;
  HWND edit = nullptr;
  HWND list = nullptr;
  WNDPROC editProc = nullptr;  // the edit's own procedure, under ours
  int fieldHeight = 20;
  int droppedHeight = 100;  // the whole height the combo box was made with
  // A minimum: DroppedRect takes the larger of this and the combo box's own width, so 0 means as
  // wide as the box.
  int droppedWidth = 0;
  bool dropped = false;
  bool extendedUI = false;
  bool focused = false;
  bool settingText = false;  // the combo box changes its edit's text itself
  // The list's selection when it opened, -1 for none: a cancel puts it back, and a choice is
  // compared with it to decide on CBN_SELCHANGE.
  int selectionAtDrop = -1;
  HFONT font = nullptr;
};

DWORD Style(const Combo* c) { return DWORD(GetWindowLongA(c->hwnd, GWL_STYLE)); }
// The kind is a number in the low two bits (simple 1, drop-down 2, drop-down list 3), not a set of
// flags: 3 contains both others, so compare it for equality.
UINT Kind(const Combo* c) { return Style(c) & 3; }
bool OwnerDraw(const Combo* c) { return (Style(c) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list made without CBS_HASSTRINGS keeps item values and no text, so callers must
// not ask it for strings.
bool HasStrings(const Combo* c) { return !OwnerDraw(c) || (Style(c) & CBS_HASSTRINGS); }

// CB_ERR is negative, as the list's own errors are, so a caller that tests for a negative result
// also covers a combo box whose list does not exist yet.
LRESULT ToList(Combo* c, UINT message, WPARAM wParam, LPARAM lParam) {
  return c->list ? SendMessageA(c->list, message, wParam, lParam) : CB_ERR;
}

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

RECT ClientRect(const Combo* c) {
  RECT r;
  GetClientRect(c->hwnd, &r);
  return r;
}

// The field, in client coordinates, without the button.
RECT FieldRect(const Combo* c) {
  // The right edge here equals the left edge of ButtonRect, so the two never overlap. With a
  // client width of 100 and a 16 pixel button the field ends at 84; a box narrower than the button
  // has a field of width 0.
  RECT r = ClientRect(c);
  r.bottom = std::min<LONG>(r.bottom, c->fieldHeight);
  if (Kind(c) != CBS_SIMPLE) r.right = std::max<LONG>(r.left, r.right - ButtonWidth());
  return r;
}

RECT ButtonRect(const Combo* c) {
  RECT r = ClientRect(c);
  r.bottom = std::min<LONG>(r.bottom, c->fieldHeight);
  r.left = std::max<LONG>(r.left, r.right - ButtonWidth());
  return r;
}

// Asks the length first, which also rejects a bad index (negative answer, empty text). The buffer
// has one byte more for the NUL that LB_GETTEXT writes, and the resize drops it again.
std::string ItemText(Combo* c, int i) {
  LRESULT n = ToList(c, LB_GETTEXTLEN, WPARAM(i), 0);
  if (n < 0 || !HasStrings(c)) return "";
  std::string s(size_t(n) + 1, '\0');
  ToList(c, LB_GETTEXT, WPARAM(i), LPARAM(s.data()));
  s.resize(size_t(n));
  return s;
}

void Notify(Combo* c, int code) { ControlNotify(c->hwnd, code); }

// The field shows the item: the edit's text, or the drawn field.
void ShowSelection(Combo* c) {
  // With an edit, its text is replaced and selected whole. The settingText flag is up meanwhile so
  // that the edit's EN_UPDATE and EN_CHANGE are not passed to the parent as if the user had typed.
  int i = ComboListSelection(c->list);
  if (c->edit) {
    c->settingText = true;
    SetWindowTextA(c->edit, i >= 0 ? ItemText(c, i).c_str() : "");
    SendMessageA(c->edit, EM_SETSEL, 0, -1);
    c->settingText = false;
  }
  InvalidateRect(c->hwnd, nullptr, FALSE);
}

// The edit sits 2 pixels inside the field, leaving the frame Paint draws visible: an 84 by 20
// field holds an 80 by 16 edit. A popup list is not placed here, as DropDown computes its place at
// each opening.
void PlaceChildren(Combo* c) {
  RECT r = ClientRect(c);
  if (c->edit) {
    RECT f = FieldRect(c);
    SetWindowPos(c->edit, nullptr, f.left + 2, f.top + 2, std::max<LONG>(0, f.right - f.left - 4),
                 std::max<LONG>(0, f.bottom - f.top - 4), SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (Kind(c) == CBS_SIMPLE && c->list)
    SetWindowPos(c->list, nullptr, 0, c->fieldHeight, r.right, std::max<LONG>(0, r.bottom - c->fieldHeight),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Screen rectangle of field and list together, starting at the top of the combo box. The list gets
// what the made height leaves under the field, but one row and its border at least: 100 with a
// field of 20 gives 80, while 20 with rows of 16 gives 18.
RECT DroppedRect(const Combo* c) {
  RECT w;
  GetWindowRect(c->hwnd, &w);
  int width = std::max<int>(int(w.right - w.left), c->droppedWidth);
  int item = c->list ? int(SendMessageA(c->list, LB_GETITEMHEIGHT, 0, 0)) : 16;
  int listHeight = std::max(c->droppedHeight - c->fieldHeight, item + 2);
  return RECT{w.left, w.top, w.left + width, w.top + c->fieldHeight + listHeight};
}

// The shown list's height: what its entries need with the list's border,
// at most the height the box was made with, one entry's at least.
int ShownListHeight(const Combo* c, const RECT& dropped) {
  // Takes the field off again, which leaves the list height DroppedRect allowed.
  const int made = int(dropped.bottom - dropped.top) - c->fieldHeight;
  const int count = int(SendMessageA(c->list, LB_GETCOUNT, 0, 0));
  auto rowHeight = [&](int i) {
    // Asked per row because rows of a CBS_OWNERDRAWVARIABLE list differ; an error or zero height,
    // as an empty list may give, counts as 16.
    const LRESULT h = SendMessageA(c->list, LB_GETITEMHEIGHT, WPARAM(i), 0);
    return h > 0 ? int(h) : 16;
  };
  int need = 2;
  // Stops as soon as the rows fill the allowed height, so a long list is not asked about each row.
  // With 80 allowed and rows of 16, three items need 2 + 48 = 50; twenty items stop at 82 after
  // five rows and are cut to 80. An empty list counts as one row.
  for (int i = 0; i < std::max(count, 1) && need < made; ++i) need += rowHeight(count > 0 ? i : 0);
  return std::max(std::min(need, made), rowHeight(0) + 2);
}

void CloseUp(Combo* c, bool chosen);

// Opens the popup list. CBN_DROPDOWN goes out before anything is read because a parent may fill
// the list in answer to it: selection, row count and height must be those after the handler ran.
// `buttonDown` tells the list that the mouse button that opened it is still held.
void DropDown(Combo* c, bool buttonDown) {
  if (c->dropped || Kind(c) == CBS_SIMPLE || !c->list) return;
  HWND hwnd = c->hwnd;
  Notify(c, CBN_DROPDOWN);
  if (!(c = ControlData<Combo>(hwnd))) return;
  c->selectionAtDrop = ComboListSelection(c->list);
  RECT w;
  GetWindowRect(hwnd, &w);
  RECT d = DroppedRect(c);
  int height = ShownListHeight(c, d);
  // Below the combo box, else above it when the screen has room only
  // there; with room on neither side, on the roomier side cut to its room.
  const int below = GetSystemMetrics(SM_CYSCREEN) - int(w.bottom), above = int(w.top);
  // Screen height 600, box from 500 to 520: 80 below, 500 above, so a list of 100 goes above
  // uncut. Screen height 100, box from 50 to 70: 30 below, 50 above, so a list of 80 is cut to 50
  // and goes above. The floor of 1 keeps the height positive when the box reaches the bottom of
  // the screen or lies beyond it.
  if (height > below && (height <= above || above > below)) height = std::min(height, above);
  else height = std::min(height, std::max(below, 1));
  // The final height still tells which side was picked: the first branch leaves it greater than
  // the room below, so this test fails just for a list placed above.
  const int top = height <= below ? int(w.bottom) : int(w.top) - height;
  // Shown without activation so that the focus stays in the combo box; losing it would make
  // FocusChanged cancel the list at once.
  SetWindowPos(c->list, HWND_TOPMOST, d.left, top, d.right - d.left, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  ComboListSetSelection(c->list, c->selectionAtDrop, true);
  c->dropped = true;
  ComboListSetDropped(c->list, true, buttonDown);
  // With the capture the list also receives mouse presses outside its own window, which it needs
  // to notice a press that should close it.
  SetCapture(c->list);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Closes the popup. With `chosen` the list's present selection stands and the field shows it;
// without, the selection from the opening is put back. Nothing happens when the list is not
// dropped.
void CloseUp(Combo* c, bool chosen) {
  if (!c->dropped) return;
  HWND hwnd = c->hwnd;
  // Cleared before anything else: releasing the capture and the notifications below can lead back
  // here, and the second call must return at once.
  c->dropped = false;
  ComboListSetDropped(c->list, false, false);
  if (GetCapture() == c->list) ReleaseCapture();
  // Read before the parent is notified, as a handler may change the selection. Opened on item 2
  // and closed with Enter on item 5, this holds 5 and CBN_SELCHANGE follows; closed on item 2
  // again, it does not.
  int now = ComboListSelection(c->list);
  if (!chosen) ComboListSetSelection(c->list, c->selectionAtDrop, false);
  if (chosen) ShowSelection(c);
  Notify(c, chosen ? CBN_SELENDOK : CBN_SELENDCANCEL);
  if (!(c = ControlData<Combo>(hwnd))) return;
  // The list is hidden before CBN_CLOSEUP, so a parent that opens a dialog in answer to that or to
  // CBN_SELCHANGE does not leave the popup over it.
  ShowWindow(c->list, SW_HIDE);
  Notify(c, CBN_CLOSEUP);
  if (!(c = ControlData<Combo>(hwnd))) return;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (chosen && now != c->selectionAtDrop) Notify(c, CBN_SELCHANGE);
}

// Moves the selection by a key: while dropped only the list's, else the
// field's too, with CBN_SELCHANGE.
void MoveSelection(Combo* c, int to) {
  // The early return covers an empty list and a missing one (CB_ERR), and guarantees the clamp
  // below a valid range.
  int count = int(ToList(c, LB_GETCOUNT, 0, 0));
  if (count <= 0) return;
  // Callers may pass targets past either end: with 5 items, a page down from 3 asks for 11 and
  // gets 4. A key that leads to the present item ends below without a notification.
  to = std::clamp(to, 0, count - 1);
  int old = ComboListSelection(c->list);
  if (to == old) return;
  ComboListSetSelection(c->list, to, true);
  ShowSelection(c);
  // Last, because the handler may destroy the combo box and `c` with it.
  Notify(c, CBN_SELCHANGE);
}

// Keys of the combo box and of its edit; true when used.
bool Key(Combo* c, UINT message, UINT vk) {
  // Keys pressed with Alt held arrive as WM_SYSKEYDOWN. Both the combo box's own procedure and
  // ComboEditProc call this function and swallow a key for which it returns true.
  bool alt = message == WM_SYSKEYDOWN;
  int sel = ComboListSelection(c->list);
  int page = 8;
  // Alt+F4 is left out and falls through to the `alt` return below, so the default procedure still
  // gets it to close the window.
  if (vk == VK_F4 && !alt) {
    if (c->dropped)
      CloseUp(c, true);
    else
      DropDown(c, false);
    return true;
  }
  if (alt && (vk == VK_DOWN || vk == VK_UP)) {
    if (c->dropped)
      CloseUp(c, true);
    else
      DropDown(c, false);
    return true;
  }
  if (alt) return false;
  switch (vk) {
    case VK_DOWN:
      // A simple combo box is excluded because DropDown does nothing for it; there Down moves the
      // selection instead.
      if (c->extendedUI && !c->dropped && Kind(c) != CBS_SIMPLE) {
        DropDown(c, false);
        return true;
      }
      MoveSelection(c, sel + 1);
      return true;
    case VK_UP:
      MoveSelection(c, sel < 0 ? 0 : sel - 1);
      return true;
    case VK_NEXT:
      MoveSelection(c, sel + page);
      return true;
    case VK_PRIOR:
      MoveSelection(c, sel - page);
      return true;
    case VK_HOME:
      // Home and End move the caret when there is an edit, so they are left to it.
      if (c->edit) return false;
      MoveSelection(c, 0);
      return true;
    case VK_END:
      if (c->edit) return false;
      MoveSelection(c, int(ToList(c, LB_GETCOUNT, 0, 0)) - 1);
      return true;
    case VK_RETURN:
      // With the list closed, Enter is not used here and goes on to the edit or the default
      // procedure; Esc below is treated alike.
      if (!c->dropped) return false;
      CloseUp(c, true);
      return true;
    case VK_ESCAPE:
      if (!c->dropped) return false;
      CloseUp(c, false);
      return true;
  }
  return false;
}

// Both window procedures report focus here, and repeated reports of the same state are dropped, so
// the parent gets one CBN_SETFOCUS and one CBN_KILLFOCUS for each stay. An open list is cancelled
// first, which puts CBN_SELENDCANCEL and CBN_CLOSEUP before CBN_KILLFOCUS.
void FocusChanged(Combo* c, bool gained) {
  if (c->focused == gained) return;
  c->focused = gained;
  if (!gained && c->dropped) CloseUp(c, false);
  InvalidateRect(c->hwnd, nullptr, FALSE);
  Notify(c, gained ? CBN_SETFOCUS : CBN_KILLFOCUS);
}

// The edit's procedure under the combo box's: the list keys, and the focus.
LRESULT ComboEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND comboWnd = GetParent(edit);
  Combo* c = ControlData<Combo>(comboWnd);
  // Without a Combo there is no saved procedure to read, so the message goes straight to the
  // standard EditProc.
  WNDPROC base = c && c->editProc ? c->editProc : EditProc;
  if (!c) return CallWindowProcA(base, edit, message, wParam, lParam);
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (Key(c, message, UINT(wParam))) return 0;
      break;
    case WM_CHAR:
      // Enter and Esc belong to the list while it is dropped.
      if (c->dropped && (wParam == '\r' || wParam == 0x1B)) return 0;
      break;
    case WM_SETFOCUS: {
      // The edit handles the focus first, then its text is selected. The Combo is fetched again
      // since handling the message can run other code.
      LRESULT r = CallWindowProcA(base, edit, message, wParam, lParam);
      if ((c = ControlData<Combo>(comboWnd))) {
        SendMessageA(edit, EM_SETSEL, 0, -1);
        FocusChanged(c, true);
      }
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = CallWindowProcA(base, edit, message, wParam, lParam);
      HWND next = HWND(wParam);
      // Focus moving from the edit to the combo box itself is not a loss: WM_SETFOCUS there hands
      // it straight back to the edit.
      if ((c = ControlData<Combo>(comboWnd)) && next != comboWnd) FocusChanged(c, false);
      return r;
    }
    case WM_GETDLGCODE: {
      LRESULT r = CallWindowProcA(base, edit, message, wParam, lParam);
      // In a dialog, Enter and Esc would otherwise be taken for the default and cancel buttons.
      // Claiming the keys while the list is dropped lets Key close the list with them.
      return c->dropped ? r | DLGC_WANTALLKEYS : r;
    }
  }
  return CallWindowProcA(base, edit, message, wParam, lParam);
}

void DrawButton(Combo* c, HDC dc) {
  RECT b = ButtonRect(c);
  if (b.right <= b.left) return;
  FillRect(dc, &b, GetSysColorBrush(COLOR_BTNFACE));
  // While the list is dropped both edge colours are the same shadow, which makes the button look
  // pressed.
  HBRUSH light = GetSysColorBrush(c->dropped ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
  HBRUSH dark = GetSysColorBrush(c->dropped ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW);
  RECT t{b.left, b.top, b.right, b.top + 1};
  FillRect(dc, &t, light);
  t = {b.left, b.top, b.left + 1, b.bottom};
  FillRect(dc, &t, light);
  t = {b.left, b.bottom - 1, b.right, b.bottom};
  FillRect(dc, &t, dark);
  t = {b.right - 1, b.top, b.right, b.bottom};
  FillRect(dc, &t, dark);
  int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
  int size = std::max(2, int(std::min(b.right - b.left, b.bottom - b.top)) / 4);
  HBRUSH arrow = GetSysColorBrush(IsWindowEnabled(c->hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  // Row i is 2 * (size - i) - 1 pixels wide, centred on cx. A button of 16 by 20 gives size 4 and
  // rows of 7, 5, 3 and 1: an arrow pointing down.
  for (int i = 0; i < size; ++i) {
    RECT line{cx - (size - 1 - i), cy - size / 2 + i, cx + (size - i), cy - size / 2 + i + 1};
    FillRect(dc, &line, arrow);
  }
}

void Paint(Combo* c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(c->hwnd, &ps);
  if (!dc) {
    EndPaint(c->hwnd, &ps);
    return;
  }
  RECT field = FieldRect(c);
  HWND parent = GetParent(c->hwnd);
  HBRUSH brush = nullptr;
  UINT colorMessage = c->edit ? WM_CTLCOLOREDIT : WM_CTLCOLORLISTBOX;
  // The parent may choose the brush and set the text colour in this DC; a null answer falls back
  // to the default procedure's brush. Text that is neither disabled nor highlighted is later drawn
  // in whatever colour this step left.
  if (parent) brush = reinterpret_cast<HBRUSH>(SendMessageA(parent, colorMessage, WPARAM(dc), LPARAM(c->hwnd)));
  if (!brush) brush = reinterpret_cast<HBRUSH>(DefWindowProcA(c->hwnd, colorMessage, WPARAM(dc), LPARAM(c->hwnd)));
  FillRect(dc, &field, brush);
  // A sunken frame around the field.
  RECT t{field.left, field.top, field.right, field.top + 1};
  FillRect(dc, &t, GetSysColorBrush(COLOR_BTNSHADOW));
  t = {field.left, field.top, field.left + 1, field.bottom};
  FillRect(dc, &t, GetSysColorBrush(COLOR_BTNSHADOW));
  t = {field.left, field.bottom - 1, field.right, field.bottom};
  FillRect(dc, &t, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  // The other kinds have the drop-down button at this edge, so a simple box alone gets the light
  // right side.
  if (Kind(c) == CBS_SIMPLE) {
    t = {field.right - 1, field.top, field.right, field.bottom};
    FillRect(dc, &t, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
  }
  if (!c->edit) {
    RECT inner{field.left + 2, field.top + 2, field.right - 1, field.bottom - 2};
    int i = ComboListSelection(c->list);
    // While the list is dropped it shows the selection itself, so the field is not highlighted as
    // well.
    bool highlight = c->focused && !c->dropped;
    if (OwnerDraw(c)) {
      // With nothing selected the item number is -1 and the item data 0, which the parent's
      // drawing code must accept. ODS_COMBOBOXEDIT lets it tell the field from a row of the list.
      DRAWITEMSTRUCT d{ODT_COMBOBOX, UINT(GetDlgCtrlID(c->hwnd)), UINT(i), ODA_DRAWENTIRE,
                       UINT(ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) |
                            (IsWindowEnabled(c->hwnd) ? 0 : ODS_DISABLED)),
                       c->hwnd, dc, inner, i >= 0 ? ULONG_PTR(ToList(c, LB_GETITEMDATA, WPARAM(i), 0)) : 0};
      if (parent) SendMessageA(parent, WM_DRAWITEM, WPARAM(d.CtlID), LPARAM(&d));
    } else {
      if (highlight) FillRect(dc, &inner, GetSysColorBrush(COLOR_HIGHLIGHT));
      std::string s = i >= 0 ? ItemText(c, i) : "";
      HGDIOBJ old = SelectObject(dc, ControlFont(c->font));
      SetBkMode(dc, TRANSPARENT);
      if (!IsWindowEnabled(c->hwnd))
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      else if (highlight)
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
      ExtTextOutA(dc, inner.left + 1, inner.top, ETO_CLIPPED, &inner, s.data(), UINT(s.size()), nullptr);
      SelectObject(dc, old);
      if (highlight) DrawFocusRect(dc, &inner);
    }
  }
  if (Kind(c) != CBS_SIMPLE) DrawButton(c, dc);
  EndPaint(c->hwnd, &ps);
}

// Sets fieldHeight to the content height plus 6 for frame and margins. An owner-drawn box asks its
// parent with item -1 and the font's height already filled in, so a parent that leaves the
// structure alone gets that: 16 gives 22, an answer of 24 gives 30. CB_SETITEMHEIGHT and
// CB_GETITEMHEIGHT use the same 6.
void MeasureField(Combo* c) {
  int h, ave;
  ControlFontMetrics(c->font, &h, &ave);
  c->fieldHeight = h + 6;
  if (OwnerDraw(c)) {
    HWND parent = GetParent(c->hwnd);
    MEASUREITEMSTRUCT m{ODT_COMBOBOX, UINT(GetDlgCtrlID(c->hwnd)), UINT(-1), 0, UINT(h), 0};
    if (parent) SendMessageA(parent, WM_MEASUREITEM, WPARAM(m.CtlID), LPARAM(&m));
    c->fieldHeight = int(m.itemHeight) + 6;
  }
}

// Keeps a drop-down combo box as high as its field.
void FitHeight(Combo* c) {
  // Needs fieldHeight up to date. The resize passes through WM_WINDOWPOSCHANGING, which computes
  // the same field-plus-frame height, finds it equal and so does not mistake it for a new dropped
  // height.
  if (Kind(c) == CBS_SIMPLE) return;
  RECT w;
  GetWindowRect(c->hwnd, &w);
  RECT cl = ClientRect(c);
  int frame = int(w.bottom - w.top) - int(cl.bottom);
  if (w.bottom - w.top != c->fieldHeight + frame)
    SetWindowPos(c->hwnd, nullptr, 0, 0, w.right - w.left, c->fieldHeight + frame,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

// The list reports to its combo box through this function. Selection changes in a popup list are
// ignored here; a popup's outcome arrives as COMBOLIST_CHOSEN or COMBOLIST_CANCEL and goes through
// CloseUp.
void ComboListNotify(HWND comboWnd, HWND list, int code) {
  Combo* c = ControlData<Combo>(comboWnd);
  if (!c) return;
  switch (code) {
    case COMBOLIST_CHOSEN:
      CloseUp(c, true);
      break;
    case COMBOLIST_CANCEL:
      CloseUp(c, false);
      break;
    case LBN_SELCHANGE:
      // The always shown list of a simple combo box.
      if (Kind(c) == CBS_SIMPLE) {
        ShowSelection(c);
        Notify(c, CBN_SELCHANGE);
      }
      break;
    case LBN_DBLCLK:
      if (Kind(c) == CBS_SIMPLE) Notify(c, CBN_DBLCLK);
      break;
  }
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Combo* c = ControlData<Combo>(hwnd);
  if (!c) {
    // Messages that come before WM_NCCREATE, or after WM_NCDESTROY has cleared the slot, find no
    // Combo and get default handling.
    if (message != WM_NCCREATE) return DefWindowProcA(hwnd, message, wParam, lParam);
    c = new Combo;
    c->hwnd = hwnd;
    SetWindowLongPtrA(hwnd, 0, LONG_PTR(c));
    // Scroll bar styles given to a combo box are its list's (which always
    // scrolls): the box itself shows none beside its field.
    const LONG_PTR style = GetWindowLongPtrA(hwnd, GWL_STYLE);
    if (style & (WS_VSCROLL | WS_HSCROLL)) SetWindowLongPtrA(hwnd, GWL_STYLE, style & ~LONG_PTR(WS_VSCROLL | WS_HSCROLL));
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      DWORD style = Style(c);
      // Taken from the creation data because FitHeight below shrinks a drop-down box to its field,
      // after which the window no longer tells this height.
      c->droppedHeight = cs ? cs->cy : 100;
      // Must precede the list's creation, whose position and height depend on fieldHeight.
      MeasureField(c);
      DWORD listStyle = WS_VSCROLL | LBS_NOTIFY | WS_BORDER;
      if (style & CBS_SORT) listStyle |= LBS_SORT;
      if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
      if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
      if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
      if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
      listStyle |= LBS_NOINTEGRALHEIGHT;
      RECT r = ClientRect(c);
      if (Kind(c) == CBS_SIMPLE) {
        // A simple box's list is a visible child under the field; the other kinds get a hidden
        // popup. Both receive the combo box's handle as creation parameter.
        c->list = CreateWindowExA(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | listStyle, 0, c->fieldHeight, r.right,
                                  std::max<LONG>(0, r.bottom - c->fieldHeight), hwnd, HMENU(1000), nullptr, hwnd);
      } else {
        c->list = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "ComboLBox", "", WS_POPUP | listStyle, 0, 0,
                                  r.right, std::max(1, c->droppedHeight - c->fieldHeight), hwnd, nullptr, nullptr,
                                  hwnd);
      }
      // Creating the list can run the parent's code, so the Combo is fetched again. Returning -1
      // from WM_CREATE makes the creation of the combo box fail.
      if (!(c = ControlData<Combo>(hwnd)) || !c->list) return -1;
      if (Kind(c) != CBS_DROPDOWNLIST) {
        DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
        c->edit = CreateWindowExA(0, "Edit", cs && cs->lpszName ? cs->lpszName : "", editStyle, 0, 0, 10, 10, hwnd,
                                  HMENU(1001), nullptr, nullptr);
        if (c->edit) {
          // The old procedure is saved before ComboEditProc replaces it, since ComboEditProc
          // forwards to the saved one. The edit's 10 by 10 size is provisional until PlaceChildren
          // runs.
          c->editProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(c->edit, GWLP_WNDPROC));
          SetWindowLongPtrA(c->edit, GWLP_WNDPROC, LONG_PTR(ComboEditProc));
        }
      }
      FitHeight(c);
      // Called explicitly because FitHeight causes no WM_SIZE when the height already fits.
      PlaceChildren(c);
      return 0;
    }
    case WM_DESTROY:
      // The popup list is not a child window and is destroyed here; a simple box's list goes with
      // the children.
      if (c->list && Kind(c) != CBS_SIMPLE) DestroyWindow(c->list);
      return 0;
    case WM_NCDESTROY:
      // The slot is cleared before the delete so that a message arriving later finds null and not
      // a freed Combo.
      SetWindowLongPtrA(hwnd, 0, 0);
      delete c;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_WINDOWPOSCHANGING: {
      // A drop-down combo box given another height keeps its field's and
      // takes the new one as that of field and dropped list together, as
      // the height it was made with.
      auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
      // With a field of 20 and no frame, a request for 150 stores 150 as droppedHeight and lets
      // the window stay at 20; a request for 20 changes nothing. Moves without a size are passed
      // over, as their cy means nothing.
      if (Kind(c) != CBS_SIMPLE && wp && !(wp->flags & SWP_NOSIZE)) {
        RECT w;
        GetWindowRect(hwnd, &w);
        const int field = c->fieldHeight + int(w.bottom - w.top) - int(ClientRect(c).bottom);
        if (wp->cy != field) {
          c->droppedHeight = wp->cy;
          wp->cy = field;
        }
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    case WM_SIZE:
      PlaceChildren(c);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_PAINT:
      Paint(c);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background as erased: Paint fills the field and button itself, and erasing
      // first would flicker.
      return 1;
    case WM_SETFONT:
      c->font = reinterpret_cast<HFONT>(wParam);
      if (c->edit) SendMessageA(c->edit, WM_SETFONT, wParam, lParam);
      if (c->list) SendMessageA(c->list, WM_SETFONT, wParam, lParam);
      // An owner-drawn field keeps the height its parent gave, so a new font does not change it.
      if (!OwnerDraw(c)) {
        MeasureField(c);
        FitHeight(c);
        PlaceChildren(c);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETFONT:
      return LRESULT(c->font);
    case WM_SETFOCUS:
      // With an edit the focus is passed on, and ComboEditProc reports it to FocusChanged.
      if (c->edit) {
        SetFocus(c->edit);
        return 0;
      }
      FocusChanged(c, true);
      return 0;
    case WM_KILLFOCUS:
      if (c->edit && HWND(wParam) == c->edit) return 0;
      FocusChanged(c, false);
      return 0;
    case WM_ENABLE:
      if (c->edit) EnableWindow(c->edit, BOOL(wParam));
      if (c->list) EnableWindow(c->list, BOOL(wParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_MOUSEWHEEL:
      // The wheel over the field scrolls the list that is shown: the
      // dropped one, or a simple combo box's own.
      if (c->list && (c->dropped || Kind(c) == CBS_SIMPLE)) return SendMessageA(c->list, message, wParam, lParam);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (Key(c, message, UINT(wParam))) return 0;
      break;
    case WM_CHAR:
      if (!c->edit && wParam >= 0x20 && HasStrings(c)) {
        char prefix[2] = {char(wParam), 0};
        // LB_FINDSTRING begins after the given item and wraps round, so typing the same letter
        // repeatedly steps through the items that start with it. Control characters are excluded
        // by the 0x20 test.
        int at = int(ToList(c, LB_FINDSTRING, WPARAM(ComboListSelection(c->list)), LPARAM(prefix)));
        if (at >= 0) MoveSelection(c, at);
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (GetFocus() != hwnd && GetFocus() != c->edit) SetFocus(hwnd);
      // Taking the focus notifies the parent, which may have destroyed the combo box.
      if (!(c = ControlData<Combo>(hwnd))) return 0;
      RECT b = ButtonRect(c);
      // A drop-down list opens from a press anywhere on it, a drop-down box from its button, since
      // its field belongs to the edit. A press while open cancels.
      if (Kind(c) == CBS_DROPDOWNLIST || (Kind(c) == CBS_DROPDOWN && PtInRect(&b, pt))) {
        if (c->dropped)
          CloseUp(c, false);
        else
          DropDown(c, true);
      }
      return 0;
    }
    case WM_COMMAND:
      // Changes the combo box makes itself, marked by settingText, are not reported as edits.
      if (HWND(lParam) == c->edit && !c->settingText) {
        if (HIWORD(wParam) == EN_CHANGE) Notify(c, CBN_EDITCHANGE);
        if (HIWORD(wParam) == EN_UPDATE) Notify(c, CBN_EDITUPDATE);
      }
      return 0;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
      // The children's colours come from the combo box's parent.
      if (HWND parent = GetParent(hwnd)) {
        if (LRESULT r = SendMessageA(parent, message, wParam, lParam)) return r;
      }
      break;
    case WM_SETTEXT:
      if (c->edit) {
        c->settingText = true;
        SetWindowTextA(c->edit, reinterpret_cast<LPCSTR>(lParam));
        c->settingText = false;
        return TRUE;
      } else {
        // Without an edit, setting the text means selecting the item with exactly that text,
        // searched from the top (-1). When no item matches, the selection stays and CB_ERR is
        // returned.
        int i = lParam ? int(ToList(c, LB_FINDSTRINGEXACT, WPARAM(-1), lParam)) : -1;
        if (i < 0) return CB_ERR;
        ComboListSetSelection(c->list, i, true);
        ShowSelection(c);
        return TRUE;
      }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (c->edit) return SendMessageA(c->edit, message, wParam, lParam);
      int i = ComboListSelection(c->list);
      std::string s = i >= 0 ? ItemText(c, i) : "";
      if (message == WM_GETTEXTLENGTH) return LRESULT(s.size());
      if (!lParam || wParam == 0) return 0;
      // Room is kept for the NUL; a size of 0 was turned away above, as subtracting 1 would wrap.
      // "Courier" into 5 bytes copies "Cour" and returns 4.
      size_t n = std::min(s.size(), size_t(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), s.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return LRESULT(n);
    }

    case CB_ADDSTRING:
      return ToList(c, LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING:
      return ToList(c, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
      LRESULT r = ToList(c, LB_DELETESTRING, wParam, lParam);
      // The field may have been showing the deleted item.
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    case CB_RESETCONTENT:
      ToList(c, LB_RESETCONTENT, 0, 0);
      if (c->edit) {
        c->settingText = true;
        SetWindowTextA(c->edit, "");
        c->settingText = false;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return CB_OKAY;
    case CB_GETCOUNT:
      return ToList(c, LB_GETCOUNT, 0, 0);
    case CB_GETLBTEXT:
      return ToList(c, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
      return ToList(c, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRING:
      return ToList(c, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT:
      return ToList(c, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SETITEMDATA:
      return ToList(c, LB_SETITEMDATA, wParam, lParam);
    case CB_GETITEMDATA:
      return ToList(c, LB_GETITEMDATA, wParam, lParam);
    case CB_GETTOPINDEX:
      return ToList(c, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX:
      return ToList(c, LB_SETTOPINDEX, wParam, 0);
    case CB_SETHORIZONTALEXTENT:
      return ToList(c, LB_SETHORIZONTALEXTENT, wParam, 0);
    case CB_GETHORIZONTALEXTENT:
      return ToList(c, LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_INITSTORAGE:
      return ToList(c, LB_INITSTORAGE, wParam, lParam);
    case CB_DIR:
      return ToList(c, LB_DIR, wParam, lParam);
    case CB_GETLOCALE:
    case CB_SETLOCALE:
      return 0;
    case CB_SETCURSEL: {
      int i = int(wParam);
      int count = int(ToList(c, LB_GETCOUNT, 0, 0));
      // An index out of range clears the selection. With 3 items, 2 selects and returns 2, while 7
      // clears and returns CB_ERR; -1 clears too and also returns CB_ERR. No CBN_SELCHANGE is
      // sent, as the caller made the change.
      if (i < -1 || i >= count) i = -1;
      ComboListSetSelection(c->list, i, true);
      ShowSelection(c);
      return i == int(wParam) && i >= 0 ? i : CB_ERR;
    }
    case CB_GETCURSEL: {
      int i = ComboListSelection(c->list);
      return i >= 0 ? i : CB_ERR;
    }
    case CB_SELECTSTRING: {
      int i = int(ToList(c, LB_FINDSTRING, wParam, lParam));
      if (i < 0) return CB_ERR;
      ComboListSetSelection(c->list, i, true);
      ShowSelection(c);
      return i;
    }
    case CB_SHOWDROPDOWN:
      // Hiding the list by message counts as a cancel, so the selection from the opening is
      // restored.
      if (wParam)
        DropDown(c, false);
      else
        CloseUp(c, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c->dropped;
    case CB_GETDROPPEDCONTROLRECT:
      if (!lParam) return CB_ERR;
      *reinterpret_cast<RECT*>(lParam) = DroppedRect(c);
      return CB_OKAY;
    case CB_SETDROPPEDWIDTH:
      c->droppedWidth = int(wParam);
      // Returns the width in effect, not the one asked for: 80 on a box 120 wide gives 120.
      return DroppedRect(c).right - DroppedRect(c).left;
    case CB_GETDROPPEDWIDTH:
      return DroppedRect(c).right - DroppedRect(c).left;
    case CB_SETITEMHEIGHT:
      // Item -1 addresses the field, whose content height must be 1 to 255; other numbers go to
      // the list's rows.
      if (int(wParam) == -1) {
        int h = int(lParam);
        if (h <= 0 || h > 255) return CB_ERR;
        c->fieldHeight = h + 6;
        FitHeight(c);
        PlaceChildren(c);
        InvalidateRect(hwnd, nullptr, FALSE);
        return CB_OKAY;
      }
      return ToList(c, LB_SETITEMHEIGHT, wParam, lParam);
    case CB_GETITEMHEIGHT:
      if (int(wParam) == -1) return c->fieldHeight - 6;
      return ToList(c, LB_GETITEMHEIGHT, wParam, 0);
    case CB_LIMITTEXT:
      if (!c->edit) return CB_ERR;
      SendMessageA(c->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SETEDITSEL:
      if (!c->edit) return CB_ERR;
      // The casts to short keep the sign, so a packed 0xFFFF reaches the edit as -1, which
      // EM_SETSEL takes as the end of the text.
      SendMessageA(c->edit, EM_SETSEL, WPARAM(short(LOWORD(lParam))), LPARAM(short(HIWORD(lParam))));
      return TRUE;
    case CB_GETEDITSEL:
      if (!c->edit) return CB_ERR;
      return SendMessageA(c->edit, EM_GETSEL, wParam, lParam);
    case CB_SETEXTENDEDUI:
      c->extendedUI = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return c->extendedUI;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}
