// The numbox's spin arrows, drag strip, keys, auto-repeat, context menu,
// unit commands and wide edit.
#include <string>

#include "platform/gdi/rect.h"
#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/menu.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxopts.h"
#include "suite/controls/numbox.h"
#include "suite/runtime/btnface.h"
#include "suite/ui/settings.h"

namespace {

// Arrow faces (button flags): square corners, the face colour kept when
// pressed, the glyph pointing up or down.
constexpr DWORD kUpFace = 0x830;
constexpr DWORD kDownFace = 0x230;
constexpr DWORD kPressed = 0x002;
constexpr DWORD kDisabled = 0x004;

constexpr UINT kDelayMs = 500;
constexpr UINT kRepeatMs = 100;
// Repeat time from which every repeat makes ten steps.
constexpr UINT kFastAfterMs = 3000;

// The previous-state bit of a key message: the key was already down (the
// keyboard's own auto-repeat).
constexpr LPARAM kKeyWasDown = LPARAM(1) << 30;

// The unit commands of the context menu: the length kinds the menu lists.
// Kind 10 (kilometres) is in the built-in unit list, so its entry acts too.
bool IsUnitCommand(UINT id) { return (id >= 1 && id <= 10) || id == 12 || id == 13; }

void DrawArrow(HWND window, const RECT& r, DWORD face) {
  HDC dc = ::GetDC(window);
  if (!dc) return;
  BtnDrawArrowButton(dc, &r, face);
  ::ReleaseDC(window, dc);
}

}  // namespace

void WNumbox::Layout() {
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  m_rcEdit = {c.left, c.top, c.right - 14, c.bottom};
  m_rcSpin = {c.right - 14, c.top + 3, c.right - 2, c.bottom - 3};
}

BOOL WNumbox::CreateEditField() {
  DWORD style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP;
  if (!(m_nStyle & NBXS_NOAUTOSCROLL)) style |= ES_AUTOHSCROLL;
  m_edit.SetOwner(this);
  if (!m_edit.CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", style, m_rcEdit.left, m_rcEdit.top,
                        m_rcEdit.right - m_rcEdit.left, m_rcEdit.bottom - m_rcEdit.top, m_hWnd,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(NBX_EDIT_ID))))
    return FALSE;
  return TRUE;
}

void WNumbox::SpinRects(RECT* up, RECT* strip, RECT* down) const {
  const RECT& s = m_rcSpin;
  int height = s.bottom - s.top;
  *up = {s.left, s.top, s.right, s.top + height / 2 - 1};
  *down = {s.left, up->bottom + 2, s.right, s.bottom};
  if (s.right - s.left < up->bottom - s.top) {
    up->bottom -= 1;
    down->top += 1;
  }
  if (height % 2 != 0) down->top += 1;
  *strip = {s.left, up->bottom, s.right, down->top};
}

// ---------------------------------------------------------------------------
// Stepping

void WNumbox::Step(int n) {
  if (!m_bValueShown) return;
  // The step starts from what the field shows, typed text included.
  double base = ParseText(FALSE);
  double step = UnitFromInternal(m_nUnit, m_dResolution, m_dStep);
  if (step == 0) step = DefaultStep();
  double multiplier;
  if (m_bDragging) {
    multiplier = n;
  } else {
    multiplier = m_nDirection;
    if (m_nRepeatMs >= kFastAfterMs) multiplier *= 10;
  }
  SetValueInternal(UnitToInternal(m_nUnit, m_dResolution, base + multiplier * step));
  if (!m_bDragging) Notify(NBXN_STEP);
}

// ---------------------------------------------------------------------------
// Painting

void WNumbox::OnPaint() {
  PAINTSTRUCT paint;
  HDC dc = ::BeginPaint(m_hWnd, &paint);
  if (!dc) return;
  HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
  HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
  HPEN framePen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_WINDOWFRAME));
  HPEN shadowPen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
  HPEN lightPen = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
  HGDIOBJ oldPen = ::SelectObject(dc, framePen);

  RECT up, strip, down, meet;
  SpinRects(&up, &strip, &down);
  bool drawUp = ::IntersectRect(&meet, &up, &paint.rcPaint) != FALSE;
  bool drawStrip = ::IntersectRect(&meet, &strip, &paint.rcPaint) != FALSE;
  bool drawDown = ::IntersectRect(&meet, &down, &paint.rcPaint) != FALSE;
  if (::IsWindowEnabled(m_hWnd)) {
    if (drawUp) BtnDrawArrowButton(dc, &up, kUpFace);
    if (drawDown) BtnDrawArrowButton(dc, &down, kDownFace);
    if (drawStrip) ::FillRect(dc, &strip, shadow);
  } else {
    if (drawUp) BtnDrawArrowButton(dc, &up, kUpFace | kDisabled);
    if (drawDown) BtnDrawArrowButton(dc, &down, kDownFace | kDisabled);
    if (drawStrip) ::FillRect(dc, &strip, face);
    ::SelectObject(dc, shadowPen);
  }
  if (drawStrip) {
    ::MoveToEx(dc, strip.right - 1, strip.bottom - 1, nullptr);
    ::LineTo(dc, strip.right - 1, strip.top - 1);
  }
  // The edges around the arrows: the current pen and the shadow above, the
  // highlight below and up the right side.
  ::MoveToEx(dc, up.right - 1, up.top - 1, nullptr);
  ::LineTo(dc, up.left - 1, up.top - 1);
  ::SelectObject(dc, shadowPen);
  ::MoveToEx(dc, up.right + 1, up.top - 2, nullptr);
  ::LineTo(dc, up.left - 1, up.top - 2);
  ::SelectObject(dc, lightPen);
  ::MoveToEx(dc, down.left - 1, down.bottom + 1, nullptr);
  ::LineTo(dc, down.right + 1, down.bottom + 1);
  ::LineTo(dc, up.right + 1, up.top - 2);

  ::SelectObject(dc, oldPen);
  ::DeleteObject(lightPen);
  ::DeleteObject(shadowPen);
  ::DeleteObject(framePen);
  ::DeleteObject(shadow);
  ::DeleteObject(face);
  ::EndPaint(m_hWnd, &paint);
}

// ---------------------------------------------------------------------------
// Mouse

void WNumbox::OnLButtonDown(UINT, CPoint point) {
  ::SetFocus(m_hWnd);
  // A press that arrives after the button went up again is not tracked.
  if (::GetKeyState(VK_LBUTTON) < 0) {
    RECT up, strip, down;
    SpinRects(&up, &strip, &down);
    if (::PtInRect(&strip, point)) {
      HDC dc = ::GetDC(m_hWnd);
      if (dc) {
        BtnDrawArrowButton(dc, &up, kUpFace | kPressed);
        BtnDrawArrowButton(dc, &down, kDownFace | kPressed);
        HBRUSH frame = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOWFRAME));
        HBRUSH shadow = ::CreateSolidBrush(::GetSysColor(COLOR_BTNSHADOW));
        ::FillRect(dc, &strip, frame);
        RECT inside = strip;
        ::InflateRect(&inside, -1, -1);
        if (inside.right > inside.left && inside.bottom > inside.top) ::FillRect(dc, &inside, shadow);
        ::DeleteObject(shadow);
        ::DeleteObject(frame);
        ::ReleaseDC(m_hWnd, dc);
      }
      m_bDragging = TRUE;
      m_ptDrag = point;
    } else if (::PtInRect(&up, point)) {
      DrawArrow(m_hWnd, up, kUpFace | kPressed);
      m_nDirection = 1;
    } else if (::PtInRect(&down, point)) {
      DrawArrow(m_hWnd, down, kDownFace | kPressed);
      m_nDirection = -1;
    }
    // Elsewhere (the margins) the direction stays 0: the steps add nothing.
    m_bMouseSpin = TRUE;
    Step(0);
    if (!m_bDragging) ::SetTimer(m_hWnd, NBX_TIMER_DELAY, kDelayMs, nullptr);
    ::SetCapture(m_hWnd);
  }
  Default();
}

void WNumbox::OnMouseMove(UINT, CPoint point) {
  RECT up, strip, down;
  SpinRects(&up, &strip, &down);
  if (m_bDragging) {
    // Every u pixels up add a step, every u pixels down take one away.
    int u = (strip.bottom - strip.top) / 2;
    if (u < 1) u = 1;
    int from = m_ptDrag.y / u;
    int to = point.y / u;
    if (from != to) {
      m_ptDrag = point;
      Step(from - to);
    }
  } else if (m_bMouseSpin && m_nDirection != 0) {
    const RECT& arrow = m_nDirection == -1 ? down : up;
    if (::PtInRect(&arrow, point)) {
      DrawArrow(m_hWnd, arrow, (m_nDirection == -1 ? kDownFace : kUpFace) | kPressed);
      m_bOffArrow = FALSE;
    } else {
      // Off the arrow the repeats pause and the acceleration starts over;
      // the arrow repaints released.
      m_bOffArrow = TRUE;
      m_nRepeatMs = 0;
      ::InvalidateRect(m_hWnd, &arrow, TRUE);
    }
  } else if (!m_bMouseSpin) {
    // The window system keeps one shared copy of a module's cursor, so this
    // follows a change of the resource library at no cost.
    HCURSOR cursor = nullptr;
    if (::PtInRect(&strip, point))
      cursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDC_NUMBOX_DRAG));
    if (!cursor) cursor = ::LoadCursorA(nullptr, IDC_ARROW);
    ::SetCursor(cursor);
  }
  Default();
}

void WNumbox::OnLButtonUp(UINT, CPoint) {
  if (m_bMouseSpin) EndMouseSpin();
  Default();
}

void WNumbox::EndMouseSpin() {
  m_bMouseSpin = FALSE;
  m_bDragging = FALSE;
  m_bOffArrow = FALSE;
  m_nDirection = 0;
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  ::KillTimer(m_hWnd, NBX_TIMER_REPEAT);
  ::KillTimer(m_hWnd, NBX_TIMER_DELAY);
  m_nRepeatMs = 0;
  ::InvalidateRect(m_hWnd, nullptr, FALSE);
  ::UpdateWindow(m_hWnd);
  if (m_bValueShown) {
    Notify(NBXN_SPINEND);
    Notify(NBXN_COMMIT);
  }
}

void WNumbox::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == NBX_TIMER_DELAY) {
    ::KillTimer(m_hWnd, NBX_TIMER_DELAY);
    ::SetTimer(m_hWnd, NBX_TIMER_REPEAT, kRepeatMs, nullptr);
  } else if (nIDEvent == NBX_TIMER_REPEAT) {
    m_nRepeatMs += kRepeatMs;
    if (!m_bOffArrow) Step(0);
  }
  Default();
}

// ---------------------------------------------------------------------------
// Keys (the edit field passes Up and Down on)

LRESULT WNumbox::OnKeyDownMsg(WPARAM wParam, LPARAM lParam) {
  if ((wParam == VK_UP || wParam == VK_DOWN) && !(m_nStyle & NBXS_NOKEYSPIN) && !(lParam & kKeyWasDown) &&
      !m_bMouseSpin) {
    RECT up, strip, down;
    SpinRects(&up, &strip, &down);
    if (wParam == VK_UP) {
      DrawArrow(m_hWnd, up, kUpFace | kPressed);
      m_nDirection = 1;
    } else {
      DrawArrow(m_hWnd, down, kDownFace | kPressed);
      m_nDirection = -1;
    }
    m_bKeySpin = TRUE;
    Step(0);
    ::SetTimer(m_hWnd, NBX_TIMER_DELAY, kDelayMs, nullptr);
  }
  return Default();
}

LRESULT WNumbox::OnKeyUpMsg(WPARAM wParam, LPARAM) {
  if ((wParam == VK_UP || wParam == VK_DOWN) && !(m_nStyle & NBXS_NOKEYSPIN) && m_bKeySpin) {
    m_nDirection = 0;
    m_nRepeatMs = 0;
    m_bKeySpin = FALSE;
    ::KillTimer(m_hWnd, NBX_TIMER_DELAY);
    ::KillTimer(m_hWnd, NBX_TIMER_REPEAT);
    if (m_bValueShown) {
      Notify(NBXN_SPINEND);
      Notify(NBXN_COMMIT);
    }
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
  }
  return Default();
}

// ---------------------------------------------------------------------------
// Context menu and its commands

void WNumbox::OnContextMenu(CWnd*, CPoint pos) {
  if (::GetCapture()) return;
  ::SetFocus(m_hWnd);
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDM_NUMBOX_CONTEXT));
  if (!menu) return;
  HMENU popup = ::GetSubMenu(menu, 0);
  if (!popup) {
    ::DestroyMenu(menu);
    return;
  }
  if ((m_nStyle & NBXS_NOUNITMENU) || m_nUnit == UNIT_NUMBER || m_nUnit == UNIT_WHOLE_NUMBER) {
    ::DeleteMenu(popup, 2, MF_BYPOSITION);
  } else if (HMENU units = ::GetSubMenu(popup, 2)) {
    BuildUnitMenu(units);
  }
  if (m_nStyle & NBXS_NOFULLEDIT) ::DeleteMenu(popup, ID_NUMBOX_FULLEDIT, MF_BYCOMMAND);
  // The menu key gives (-1, -1): the menu opens at the centre of the field.
  int x = pos.x, y = pos.y;
  if (x == -1 || y == -1) {
    RECT r;
    ::GetWindowRect(m_edit.m_hWnd, &r);
    x = (r.left + r.right) / 2;
    y = (r.top + r.bottom) / 2;
  }
  ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, x, y, 0, m_hWnd, nullptr);
  ::DestroyMenu(menu);
}

void WNumbox::BuildUnitMenu(HMENU unitMenu) {
  ::DeleteMenu(unitMenu, 0, MF_BYPOSITION);  // the template's placeholder
  bool follow = false;
  if (m_nStyle & NBXS_AUTOUNIT) {
    char text[128] = "";
    // @text 21771
    ::LoadStringA(AfxGetResourceHandle(), IDS_NUMBOX_AUTOUNIT, text, int(sizeof text));
    ::AppendMenuA(unitMenu, MF_STRING, ID_NUMBOX_AUTOUNIT, text);
    ::AppendMenuA(unitMenu, MF_SEPARATOR, 0, nullptr);
    follow = true;
  }
  for (const UNIT_KIND* kind = m_pUnitList; kind && *kind != -1; ++kind) {
    LPCSTR name = UnitGetName(*kind, UNIT_NAME_LIST);
    ::AppendMenuA(unitMenu, MF_STRING, UINT_PTR(*kind), name ? name : "");
  }
  if (m_nUnit == m_nDefaultUnit || m_bFollowDefault) {
    m_bFollowDefault = TRUE;
    ::CheckMenuItem(unitMenu, follow ? UINT(ID_NUMBOX_AUTOUNIT) : UINT(m_nUnit), MF_BYCOMMAND | MF_CHECKED);
  } else {
    m_bFollowDefault = FALSE;
    ::CheckMenuItem(unitMenu, UINT(m_nUnit), MF_BYCOMMAND | MF_CHECKED);
  }
}

LRESULT WNumbox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Unit commands come from the context menu (no control window).
  if (message == WM_COMMAND && lParam == 0) {
    UINT id = LOWORD(wParam);
    if (IsUnitCommand(id) || id == ID_NUMBOX_AUTOUNIT) return OnUnitCommand(wParam, lParam);
  }
  // A spin whose capture was taken away (a box, another window's capture)
  // ends as a release would, so that no timer runs on unattended.
  if (message == WM_CAPTURECHANGED && m_bMouseSpin && reinterpret_cast<HWND>(lParam) != m_hWnd) {
    EndMouseSpin();
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT WNumbox::OnUnitCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  if (id == ID_NUMBOX_AUTOUNIT) {
    m_bFollowDefault = TRUE;
    if (SetUnitKind(m_nDefaultUnit)) Notify(NBXN_UNITCHANGE);
  } else if (IsUnitCommand(id)) {
    if (SetUnit(UNIT_KIND(id))) {
      m_bFollowDefault = FALSE;
      Notify(NBXN_UNITCHANGE);
    }
  }
  return CWnd::WindowProc(WM_COMMAND, wParam, lParam);
}

void WNumbox::OnNumboxHelp() {
  HELPINFO info{};
  info.cbSize = sizeof(HELPINFO);
  info.iContextType = HELPINFO_WINDOW;
  ::SendMessageA(m_hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

void WNumbox::OnOptions() {
  NumboxOptionsDialog dialog;
  HINSTANCE previous = AfxGetResourceHandle();
  AfxSetResourceHandle(WLibGetResourceHandle());
  dialog.SetNumbox(this);
  dialog.DoModal();
  AfxSetResourceHandle(previous);
}

// ---------------------------------------------------------------------------
// Wide edit

void WNumbox::FullEditRect(RECT* rect) const {
  HWND parent = ::GetParent(m_hWnd);
  RECT p;
  ::GetClientRect(parent, &p);
  RECT e;
  ::GetWindowRect(m_edit.m_hWnd, &e);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&e), 2);
  int width = e.right - e.left;
  if (e.right + width <= p.right) {
    e.right += width;  // twice as wide, growing to the right
  } else {
    // Ending at the numbox's right edge, growing to the left.
    ::OffsetRect(&e, m_rcSpin.right - m_rcSpin.left, 0);
    e.left -= width;
    if (e.left < p.left) e.left = p.left + 4;
  }
  int height = e.bottom - e.top;
  if (e.bottom + height <= p.bottom) ::OffsetRect(&e, 0, height + 1);  // just below the field
  else ::OffsetRect(&e, 0, -(height + 1));                               // just above it
  ::MapWindowPoints(parent, nullptr, reinterpret_cast<LPPOINT>(&e), 2);
  *rect = e;
}

void WNumbox::OnFullEdit() {
  delete m_pFullEdit;
  m_pFullEdit = new WFullEdit;
  m_pFullEdit->SetOwner(this);
  RECT r;
  FullEditRect(&r);
  // The window system makes a window with WS_CHILD a child of its parent,
  // placed in the parent's client coordinates.
  HWND parent = ::GetParent(m_hWnd);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
  if (!m_pFullEdit->CreateEx(0, "Edit", "", WS_POPUP | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left,
                              r.top, r.right - r.left, r.bottom - r.top, parent, nullptr))
    return;
  ::SetWindowPos(m_pFullEdit->m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ::SetFocus(m_pFullEdit->m_hWnd);
  ::SendMessageA(m_pFullEdit->m_hWnd, EM_LIMITTEXT, WPARAM(m_nTextLimit), 0);
  // The field's whole text, at any length (the wide edit is for long ones).
  int length = ::GetWindowTextLengthA(m_edit.m_hWnd);
  std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
  ::GetWindowTextA(m_edit.m_hWnd, text.data(), int(text.size()));
  ::SetWindowTextA(m_pFullEdit->m_hWnd, text.c_str());
}

WFullEdit::WFullEdit() : m_bCommit(TRUE) {}
WFullEdit::~WFullEdit() = default;

LRESULT WFullEdit::OnGetDlgCode(WPARAM, LPARAM) {
  // Enter and Esc belong to the wide edit, not to the dialog's buttons.
  return Default() | DLGC_WANTALLKEYS;
}

LRESULT WFullEdit::OnKillFocus(WPARAM, LPARAM) {
  WNumbox* owner = m_pOwner;
  if (m_bCommit && owner && ::IsWindow(owner->m_hWnd)) {
    // The text is what the field showed: under NBXS_SCALED the scaled
    // number, read back as the field's own parse does.
    double value = GetValue();
    if ((owner->m_nStyle & NBXS_SCALED) && owner->m_dScale != 1.0 && owner->m_dScale != 0) value /= owner->m_dScale;
    ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    owner->SetValue(value, -1);
    ::InvalidateRect(owner->m_hWnd, nullptr, FALSE);
    owner->Notify(NBXN_COMMIT);
  }
  return Default();
}

LRESULT WFullEdit::OnKeyDown(WPARAM wParam, LPARAM) {
  if (wParam == VK_ESCAPE) {
    m_bCommit = FALSE;
    DestroyWindow();
    return 0;
  }
  if (wParam == VK_RETURN) {
    // The loss of the focus stores the value.
    if (m_pOwner) ::SetFocus(m_pOwner->m_hWnd);
    return 0;
  }
  return Default();
}
