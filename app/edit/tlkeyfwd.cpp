// Buttons and combo boxes that hand the Delete and D key-ups to their
// parent window.
#include "app/edit/tlkeyfwd.h"

#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/user/resload.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

bool Forwarded(UINT key) { return key == kTlFwdKeyDelete || key == kTlFwdKeyD; }

// Posts the key-up to the window's parent as it is now: the virtual key,
// and the received key flags in the low 16 bits.
void PostToParent(HWND window, UINT key, UINT flags) {
  HWND parent = window ? ::GetParent(window) : nullptr;
  if (parent) ::PostMessageA(parent, WM_KEYUP, (WPARAM)key, (LPARAM)(flags & 0xFFFFu));
}

}  // namespace

// WM_KEYUP as the class library splits it: key, repeat count (low word of
// lParam) and flags (its high word).
#define TL_ON_WM_KEYUP()                                                                       \
  KINRA_MSG_ENTRY(WM_KEYUP, 0, 0, 0,                                                           \
                  self->OnKeyUp(UINT(wParam), UINT(LOWORD(lParam)), UINT(HIWORD(lParam)));     \
                  *pResult = 0; return TRUE;)

// --- CFourStateButton --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFourStateButton, CButton)
  TL_ON_WM_KEYUP()
END_MESSAGE_MAP()

CFourStateButton::CFourStateButton() : m_bitmaps{nullptr, nullptr, nullptr, nullptr} {}

CFourStateButton::~CFourStateButton() { FreeBitmaps(); }

void CFourStateButton::FreeBitmaps() {
  for (HBITMAP& b : m_bitmaps) {
    if (b) ::DeleteObject(b);
    b = nullptr;
  }
}

BOOL CFourStateButton::LoadBitmaps(UINT normal, UINT selected, UINT focused, UINT disabled) {
  FreeBitmaps();
  const UINT ids[4] = {normal, selected, focused, disabled};
  HINSTANCE instance = AfxGetResourceHandle();
  for (int i = 0; i < 4; ++i)
    if (ids[i]) m_bitmaps[i] = ::LoadBitmapA(instance, MAKEINTRESOURCEA(ids[i]));
  return m_bitmaps[0] != nullptr;
}

void CFourStateButton::SetBitmaps(HBITMAP normal, HBITMAP selected, HBITMAP focused, HBITMAP disabled) {
  FreeBitmaps();
  m_bitmaps[0] = normal;
  m_bitmaps[1] = selected;
  m_bitmaps[2] = focused;
  m_bitmaps[3] = disabled;
}

void CFourStateButton::OnKeyUp(UINT key, UINT, UINT flags) {
  // No key-up reaches the button's default handling: a released space bar
  // must not click it a second time.
  if (Forwarded(key)) PostToParent(m_hWnd, key, flags);
}

// --- CKeyUpCombo -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CKeyUpCombo, CComboBox)
  TL_ON_WM_KEYUP()
END_MESSAGE_MAP()

CKeyUpCombo::CKeyUpCombo() = default;
CKeyUpCombo::~CKeyUpCombo() = default;

void CKeyUpCombo::OnKeyUp(UINT key, UINT, UINT flags) {
  if (Forwarded(key)) PostToParent(m_hWnd, key, flags);
  else Default();
}
