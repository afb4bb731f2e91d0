// The "Button" control: push buttons (and the default one), check boxes,
// three-state boxes, radio buttons, group boxes and owner-drawn buttons.
//
// A press with the mouse captures it and shows the button pushed while the
// pointer stays over it; the release over it clicks.  Space does the same
// from the keyboard.  A click of an automatic kind changes its check first
// (an automatic radio button unchecks the others of its group), then
// WM_COMMAND (BN_CLICKED) goes to the parent.
#include <map>

#include "platform/gdi/wingdi.h"
#include "platform/gdi/wingdifont.h"
#include "platform/user/dialogpriv.h"
#include "platform/user/uidraw.h"
#include "platform/user/wndobj.h"

namespace {

// What the control remembers per window beyond its style and text. `tracking` and `spaceDown` keep
// mouse and keyboard presses apart, so a release clicks only if its own kind of press began here.
// The font and image are only referred to; nothing here deletes them.
struct ButtonState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;
  bool focus = false;
  bool tracking = false;  // a mouse press is being followed
  bool spaceDown = false;
  HFONT font = nullptr;
  HANDLE image = nullptr;
  UINT imageType = IMAGE_BITMAP;
};

std::map<HWND, ButtonState>& Buttons() {
  static std::map<HWND, ButtonState> buttons;
  return buttons;
}

// Creates a default entry when the window has none, so calling it after WM_NCDESTROY would leave a
// stale entry behind. A reference stays valid while other buttons come and go, because map nodes
// do not move, but not past the window's own WM_NCDESTROY.
ButtonState& State(HWND hwnd) { return Buttons()[hwnd]; }

// Read from the window each time and not cached, so a change by BM_SETSTYLE or SetWindowLongA
// takes effect at the next use.
DWORD Style(HWND hwnd) { return DWORD(GetWindowLongA(hwnd, GWL_STYLE)); }
DWORD Type(HWND hwnd) { return Style(hwnd) & BS_TYPEMASK; }

bool IsCheckKind(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
         type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}
bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsPushKind(DWORD type) {
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_PUSHBOX || type == BS_USERBUTTON;
}

// The message is sent, not posted, so the parent's handler has run by the time this returns and
// may have destroyed the button. Without a parent the notification is dropped.
void Notify(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), LPARAM(hwnd));
}

void Redraw(HWND hwnd) { DlgRedrawControl(hwnd); }

std::string TextOf(HWND hwnd) {
  int n = GetWindowTextLengthA(hwnd);
  // One extra byte leaves room for the terminator; the string is then cut to the length really
  // copied.
  std::string s(size_t(n) + 1, '\0');
  n = GetWindowTextA(hwnd, s.data(), n + 1);
  s.resize(size_t(n > 0 ? n : 0));
  return s;
}

UINT TextFormat(DWORD style, UINT defaultAlign) {
  UINT f = 0;
  // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask for the alignment. With
  // neither bit set the caller's default applies: centred on push buttons, left beside a check
  // box.
  switch (style & BS_CENTER) {
    case BS_LEFT: f |= DT_LEFT; break;
    case BS_RIGHT: f |= DT_RIGHT; break;
    case BS_CENTER: f |= DT_CENTER; break;
    default: f |= defaultAlign;
  }
  if (style & BS_MULTILINE)
    f |= DT_WORDBREAK;
  else
    f |= DT_SINGLELINE | DT_VCENTER;
  return f;
}

// Draws multi-line text centred vertically in the rectangle (single-line
// text is centred by DT_VCENTER).
void DrawLabel(HDC dc, const std::string& text, RECT r, UINT format, RECT* drawn) {
  RECT calc = r;
  // Measures with the same format as the drawing, so that line breaks, and with them the height,
  // agree.
  DrawTextA(dc, text.c_str(), int(text.size()), &calc, format | DT_CALCRECT);
  int h = calc.bottom - calc.top, w = calc.right - calc.left;
  if (!(format & DT_SINGLELINE)) {
    // A text 26 high in a rectangle from 0 to 40 gets top 7 and bottom 33. A text taller than the
    // rectangle sticks out equally above and below.
    int top = r.top + (r.bottom - r.top - h) / 2;
    r.top = top;
    r.bottom = top + h;
  }
  DrawTextA(dc, text.c_str(), int(text.size()), &r, format);
  if (drawn) {
    // DT_CALCRECT gives only the extent, so the place of the text is worked out from the
    // alignment: 30 wide and centred in 0 to 100 starts at 35. The result is clipped to the
    // drawing rectangle so that a focus frame follows the visible text.
    int left = (format & DT_CENTER) ? r.left + (r.right - r.left - w) / 2
               : (format & DT_RIGHT) ? r.right - w
                                     : r.left;
    int top = (format & DT_SINGLELINE) ? r.top + (r.bottom - r.top - h) / 2 : r.top;
    *drawn = RECT{left, top, left + w, top + h};
    IntersectRect(drawn, drawn, &r);
  }
}

// Lets the parent paint the button by sending it WM_DRAWITEM; `action` says whether the whole
// button, the pushed state or the focus changed. The state flags are gathered before any message
// goes out.
void DrawOwner(HWND hwnd, HDC dc, UINT action) {
  ButtonState& s = State(hwnd);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = UINT(GetDlgCtrlID(hwnd));
  dis.itemAction = action;
  dis.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focus ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  DlgControlBrush(hwnd, dc, WM_CTLCOLORBTN);
  if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, WPARAM(dis.CtlID), LPARAM(&dis));
}

// The image of a BS_ICON or BS_BITMAP push button, centred in `r`; false
// when the button shows its text.
bool DrawImage(HDC dc, const ButtonState& s, DWORD style, const RECT& r) {
  if (!s.image) return false;
  // The style bit and the kind of the stored image must agree; otherwise the caller draws the text
  // instead.
  if ((style & BS_ICON) && s.imageType == IMAGE_ICON) {
    int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
    // Adding both edges before halving centres the icon: 32 wide in 10 to 74 starts at (84 - 32) /
    // 2 = 26.
    DrawIconEx(dc, (r.left + r.right - w) / 2, (r.top + r.bottom - h) / 2, static_cast<HICON>(s.image), 0, 0, 0,
               nullptr, DI_NORMAL);
    return true;
  }
  if ((style & BS_BITMAP) && s.imageType == IMAGE_BITMAP) {
    BITMAP bm{};
    if (!GetObjectA(s.image, sizeof bm, &bm)) return false;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s.image);
    BitBlt(dc, (r.left + r.right - bm.bmWidth) / 2, (r.top + r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight,
           mem, 0, 0, SRCCOPY);
    // The bitmap is taken out of the memory DC before the DC goes, so it is free to be selected
    // elsewhere.
    SelectObject(mem, old);
    DeleteDC(mem);
    return true;
  }
  return false;
}

// Draws the whole button from its state and style. Owner-drawn buttons leave early; the others
// share the font and text set up here and fall into three forms: push-like, group box, and box
// with text beside it.
void Paint(HWND hwnd, HDC dc) {
  ButtonState& s = State(hwnd);
  DWORD style = Style(hwnd);
  DWORD type = style & BS_TYPEMASK;
  if (type == BS_OWNERDRAW) {
    DrawOwner(hwnd, dc, ODA_DRAWENTIRE);
    return;
  }
  RECT rc;
  GetClientRect(hwnd, &rc);
  bool disabled = !IsWindowEnabled(hwnd);
  // The font must be selected before any text is measured, and the old one is put back at the end
  // so that the DC does not keep hold of it.
  HGDIOBJ oldFont = SelectObject(dc, s.font ? static_cast<HGDIOBJ>(s.font) : GetStockObject(SYSTEM_FONT));
  std::string text = TextOf(hwnd);
  SetBkMode(dc, TRANSPARENT);
  bool pushLike = IsPushKind(type) || (IsCheckKind(type) && (style & BS_PUSHLIKE));
  if (pushLike) {
    DlgControlBrush(hwnd, dc, WM_CTLCOLORBTN);
    RECT r = rc;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
      // The frame of the default button takes one pixel on each side, so the raised edge moves
      // inside it.
      InflateRect(&r, -1, -1);
    }
    // A push-like check box or radio button stays sunken while it is checked, not only while it is
    // pressed.
    bool down = s.pushed || (IsCheckKind(type) && s.check != BST_UNCHECKED);
    // BF_ADJUST shrinks `r` to the inside of the edge; the label and the focus frame below are
    // placed in that smaller rectangle.
    DrawEdge(dc, &r, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
    RECT t = r;
    // The label moves one pixel right and down with the press, while the focus frame, taken from
    // `r`, stays in place.
    if (down) OffsetRect(&t, 1, 1);
    SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
    if (!DrawImage(dc, s, style, t)) DrawLabel(dc, text, t, TextFormat(style, DT_CENTER), nullptr);
    if (s.focus) {
      RECT f = r;
      InflateRect(&f, -1, -1);
      DrawFocusRect(dc, &f);
    }
  } else if (type == BS_GROUPBOX) {
    HBRUSH brush = DlgControlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    RECT frame = rc;
    // The top line runs through the middle of the caption: with a font 16 high it starts at 8.
    // Only the frame and the caption are painted, so the inside keeps what is already there.
    frame.top += tm.tmHeight / 2;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      RECT calc{0, 0, rc.right, rc.bottom};
      DrawTextA(dc, text.c_str(), int(text.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
      RECT t{8, 0, 8 + (calc.right - calc.left), tm.tmHeight};
      if (t.right > rc.right - 2) t.right = rc.right - 2;
      // Wipes the frame line behind the caption with two pixels to spare on each side, so this has
      // to follow DrawEdge and precede the text. A caption 50 wide lies at 8 to 58 and the wiped
      // strip at 6 to 60.
      RECT back{t.left - 2, t.top, t.right + 2, t.bottom};
      FillRect(dc, &back, brush);
      if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
      DrawTextA(dc, text.c_str(), int(text.size()), &t, DT_SINGLELINE | DT_LEFT | DT_TOP);
    }
  } else {
    // Check boxes and radio buttons: the box, then the text beside it.
    HBRUSH brush = DlgControlBrush(hwnd, dc, WM_CTLCOLORSTATIC);
    FillRect(dc, &rc, brush);
    const int box = 13;
    // In a client area 20 high the 13-pixel box starts at (20 - 13) / 2 = 3. The text keeps four
    // pixels clear of it, so it starts at 17, or with BS_LEFTTEXT ends 17 short of the right edge.
    int top = rc.top + (rc.bottom - rc.top - box) / 2;
    bool leftText = (style & BS_LEFTTEXT) != 0;
    RECT b = leftText ? RECT{rc.right - box, top, rc.right, top + box} : RECT{rc.left, top, rc.left + box, top + box};
    UINT state = IsRadio(type) ? DFCS_BUTTONRADIO
                 : (s.check == BST_INDETERMINATE) ? DFCS_BUTTON3STATE
                                                  : DFCS_BUTTONCHECK;
    if (s.check != BST_UNCHECKED) state |= DFCS_CHECKED;
    if (s.pushed) state |= DFCS_PUSHED;
    if (disabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &b, DFC_BUTTON, state);
    RECT t = leftText ? RECT{rc.left, rc.top, rc.right - box - 4, rc.bottom}
                      : RECT{rc.left + box + 4, rc.top, rc.right, rc.bottom};
    // The text colour is set only for a disabled button; otherwise the colour already in the DC
    // stays.
    if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    RECT drawn{};
    DrawLabel(dc, text, t, TextFormat(style, DT_LEFT), &drawn);
    if (s.focus && !text.empty()) {
      InflateRect(&drawn, 1, 1);
      DrawFocusRect(dc, &drawn);
    }
  }
  SelectObject(dc, oldFont);
}

// Stores a check value after fitting it to the kind. Other kinds of button ignore it, and only the
// three-state kinds can hold BST_INDETERMINATE; elsewhere it becomes BST_CHECKED, as does a value
// above it.
void SetCheck(HWND hwnd, UINT check) {
  DWORD type = Type(hwnd);
  if (!IsCheckKind(type)) return;
  if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  ButtonState& s = State(hwnd);
  // A radio button that is checked is the tab stop of its group.
  if (IsRadio(type)) {
    DWORD style = Style(hwnd);
    DWORD want = check ? (style | WS_TABSTOP) : (style & ~DWORD(WS_TABSTOP));
    if (want != style) SetWindowLongA(hwnd, GWL_STYLE, LONG(want));
  }
  // This comes after the tab stop update, so a radio button whose check is unchanged still gets
  // its WS_TABSTOP brought into line.
  if (s.check == check) return;
  s.check = check;
  Redraw(hwnd);
}

// The click of the button: the automatic kinds change their check first.
void Click(HWND hwnd) {
  DWORD type = Type(hwnd);
  ButtonState& s = State(hwnd);
  switch (type) {
    case BS_AUTOCHECKBOX:
      SetCheck(hwnd, s.check ? BST_UNCHECKED : BST_CHECKED);
      break;
    case BS_AUTO3STATE:
      // The cycle runs unchecked, checked, indeterminate and back to unchecked.
      SetCheck(hwnd, s.check == BST_UNCHECKED ? BST_CHECKED : s.check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED);
      break;
    case BS_AUTORADIOBUTTON: {
      HWND parent = GetParent(hwnd);
      SetCheck(hwnd, BST_CHECKED);
      // The other automatic radio buttons of the group lose the check.
      HWND h = hwnd;
      // The walk goes round the group and ends on returning to this button, or when there is no
      // next item. Radio buttons without the automatic style keep their check.
      while (parent && (h = GetNextDlgGroupItem(parent, h, FALSE)) && h != hwnd) {
        if ((DlgCode(h) & DLGC_RADIOBUTTON) && (GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
          SendMessageA(h, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      break;
    }
  }
  // The messages sent above can run code that destroys the window, so it is checked before the
  // parent is told. The kinds not listed in the switch only notify; the program changes their
  // check itself with BM_SETCHECK.
  if (IsWindow(hwnd)) Notify(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, bool pushed) {
  ButtonState& s = State(hwnd);
  // Mouse moves call this repeatedly during a press; without this test each of them would draw the
  // button again.
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  if (Type(hwnd) == BS_OWNERDRAW) {
    // An owner-drawn button is drawn at once through its own DC, with ODA_SELECT telling the
    // parent that only the pushed state changed.
    if (HDC dc = GetDC(hwnd)) {
      DrawOwner(hwnd, dc, ODA_SELECT);
      ReleaseDC(hwnd, dc);
    }
    return;
  }
  if (Type(hwnd) != BS_GROUPBOX) Redraw(hwnd);
}

bool Inside(HWND hwnd, LPARAM lParam) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  // With the mouse captured the pointer may be left of or above the window, so the coordinates are
  // read as signed: a low word of 0xFFFB is -5, which is outside.
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return PtInRect(&rc, p);
}

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      // Called only to create the entry, before other messages need it.
      State(hwnd);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_NCDESTROY:
      Buttons().erase(hwnd);
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_NCHITTEST:
      // A group box lets the pointer through to what lies under it.
      if (Type(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE:
      switch (Type(hwnd)) {
        // Click looks for DLGC_RADIOBUTTON among these codes when it unchecks the rest of a group,
        // so both radio kinds must report it.
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_PUSHBOX:
        case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_ERASEBKGND:
      // Reports the background as erased, so that it is not filled first and then painted over,
      // which would flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) Paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETFONT:
      State(hwnd).font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return LRESULT(State(hwnd).font);
    case WM_SETTEXT: {
      // The default procedure stores the new text, so the redraw has to come after it.
      LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_SETFOCUS: {
      ButtonState& s = State(hwnd);
      s.focus = true;
      if (Type(hwnd) == BS_OWNERDRAW) {
        if (HDC dc = GetDC(hwnd)) {
          DrawOwner(hwnd, dc, ODA_FOCUS);
          ReleaseDC(hwnd, dc);
        }
      } else {
        Redraw(hwnd);
      }
      if (Style(hwnd) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      ButtonState& s = State(hwnd);
      s.focus = false;
      // Losing the focus cancels a press of the space bar without a click: with `spaceDown`
      // cleared, the later WM_KEYUP does nothing.
      if (s.spaceDown) {
        s.spaceDown = false;
        s.pushed = false;
      }
      // Gives up a mouse press as well; WM_CAPTURECHANGED then clears `tracking` and the pushed
      // look.
      if (GetCapture() == hwnd) ReleaseCapture();
      if (Type(hwnd) == BS_OWNERDRAW) {
        if (HDC dc = GetDC(hwnd)) {
          DrawOwner(hwnd, dc, ODA_FOCUS);
          ReleaseDC(hwnd, dc);
        }
      } else {
        Redraw(hwnd);
      }
      if (IsWindow(hwnd) && (Style(hwnd) & BS_NOTIFY)) Notify(hwnd, BN_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      DWORD type = Type(hwnd);
      // These buttons report the double click and start no press, so the release that follows
      // finds `tracking` off and does not click. For the others the second press counts as an
      // ordinary one, so two quick clicks toggle a check box twice.
      if (IsRadio(type) || type == BS_OWNERDRAW || type == BS_USERBUTTON || (Style(hwnd) & BS_NOTIFY)) {
        Notify(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    }
    case WM_LBUTTONDOWN: {
      if (Type(hwnd) == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      // The focus change runs other handlers, which may destroy the window; going on would also
      // create a new entry for it in the map.
      if (!IsWindow(hwnd)) return 0;
      SetCapture(hwnd);
      State(hwnd).tracking = true;
      SetPushed(hwnd, true);
      return 0;
    }
    case WM_MOUSEMOVE: {
      ButtonState& s = State(hwnd);
      // The button pops up when the pointer leaves it and goes down again when it returns, as long
      // as the press lasts.
      if (s.tracking && GetCapture() == hwnd) SetPushed(hwnd, Inside(hwnd, lParam));
      return 0;
    }
    case WM_LBUTTONUP: {
      ButtonState& s = State(hwnd);
      if (!s.tracking) return 0;
      // Cleared before the capture is released, so that the WM_CAPTURECHANGED this causes finds no
      // press to cancel.
      s.tracking = false;
      bool click = Inside(hwnd, lParam);
      SetPushed(hwnd, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (click && IsWindow(hwnd)) Click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      // Looks the entry up without State, so that a message arriving for a window already removed
      // from the map does not add it again.
      auto it = Buttons().find(hwnd);
      if (it != Buttons().end() && it->second.tracking) {
        it->second.tracking = false;
        SetPushed(hwnd, false);
      }
      return 0;
    }
    case WM_KEYDOWN:
      // Automatic repeats of a held key are left to the default procedure; only the first key
      // press starts a push.
      if (wParam == VK_SPACE && !(HIWORD(lParam) & KF_REPEAT) && Type(hwnd) != BS_GROUPBOX) {
        State(hwnd).spaceDown = true;
        SetPushed(hwnd, true);
        return 0;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        ButtonState& s = State(hwnd);
        if (!s.spaceDown) return 0;
        s.spaceDown = false;
        bool was = s.pushed;
        SetPushed(hwnd, false);
        // Clicks only if the button was still shown pushed, so a BM_SETSTATE that released it in
        // the meantime prevents the click.
        if (was && IsWindow(hwnd)) Click(hwnd);
        return 0;
      }
      return DefWindowProcA(hwnd, message, wParam, lParam);
    case BM_GETCHECK:
      return IsCheckKind(Type(hwnd)) ? State(hwnd).check : BST_UNCHECKED;
    case BM_SETCHECK:
      SetCheck(hwnd, UINT(wParam));
      return 0;
    case BM_GETSTATE: {
      ButtonState& s = State(hwnd);
      // The check value takes the low two bits and the flags lie above it: checked, pushed and
      // focused gives 1 | 4 | 8 = 13.
      return (IsCheckKind(Type(hwnd)) ? s.check : 0) | (s.pushed ? BST_PUSHED : 0) | (s.focus ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
      SetPushed(hwnd, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = Style(hwnd);
      // Only the low 16 bits, which hold the button styles, are replaced; window styles such as
      // WS_VISIBLE stay. 0x50010000 with a wParam of 1 becomes 0x50010001.
      DWORD next = (style & 0xFFFF0000u) | (DWORD(wParam) & 0xFFFFu);
      if (next != style) SetWindowLongA(hwnd, GWL_STYLE, LONG(next));
      if (LOWORD(lParam)) Redraw(hwnd);
      return 0;
    }
    case BM_CLICK:
      // Goes straight to the click without showing the button pushed.
      if (IsWindowEnabled(hwnd) && Type(hwnd) != BS_GROUPBOX) Click(hwnd);
      return 0;
    case BM_GETIMAGE: {
      ButtonState& s = State(hwnd);
      return s.imageType == wParam ? LRESULT(s.image) : 0;
    }
    case BM_SETIMAGE: {
      ButtonState& s = State(hwnd);
      // There is one slot for both kinds of image. The previous handle is returned only when it
      // was of the kind now being set; otherwise the result is null.
      HANDLE old = s.imageType == wParam ? s.image : nullptr;
      s.image = reinterpret_cast<HANDLE>(lParam);
      s.imageType = UINT(wParam);
      Redraw(hwnd);
      return LRESULT(old);
    }
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

void ButtonRegisterClass() {
  // Makes repeated calls harmless: the class is registered only once.
  if (ClassFind("Button")) return;
  WNDCLASSA wc{};
  // WM_LBUTTONDBLCLK arrives only with CS_DBLCLKS. The two redraw styles repaint the whole button
  // on a change of size, since its label and box are centred.
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ButtonProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = "Button";
  RegisterClassA(&wc);
}
