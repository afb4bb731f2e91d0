// Buttons and combo boxes that hand the Delete and D key-ups to their
// parent window.
#include "app/edit/tlkeyfwd.h"

#include <strings.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/dialog.h"
#include "platform/user/resload.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/runtime/dlgutil.h"

namespace {

// Catches WM_KEYUP in two control classes and posts the chosen keys to the parent. The message map
// splits the message, OnKeyUp tests the key with Forwarded, and PostToParent puts the flags back
// into an lParam. The button also owns up to four bitmap handles in the fixed order normal,
// selected, focused, disabled; its loaders fill them, DrawBitmap picks one by item state, and
// FreeBitmaps deletes them on replacement and destruction.
bool Forwarded(UINT key) { return key == kTlFwdKeyDelete || key == kTlFwdKeyD; }

// Posts the key-up to the window's parent as it is now: the virtual key,
// and the received key flags in the low 16 bits.
void PostToParent(HWND window, UINT key, UINT flags) {
  HWND parent = window ? ::GetParent(window) : nullptr;
  // Posting lets this handler return before the parent acts on the key, even if the parent then
  // destroys the control.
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
    // Cleared so that a second call does not delete the same handle again.
    b = nullptr;
  }
}

BOOL CFourStateButton::LoadBitmaps(UINT normal, UINT selected, UINT focused, UINT disabled) {
  // The old bitmaps go before the new ones are tried, so a failed load leaves the button without
  // its former set.
  FreeBitmaps();
  const UINT ids[4] = {normal, selected, focused, disabled};
  HINSTANCE instance = AfxGetResourceHandle();
  for (int i = 0; i < 4; ++i)
    if (ids[i]) m_bitmaps[i] = ::LoadBitmapA(instance, MAKEINTRESOURCEA(ids[i]));
  return m_bitmaps[0] != nullptr;
}

void CFourStateButton::SetBitmaps(HBITMAP normal, HBITMAP selected, HBITMAP focused, HBITMAP disabled) {
  // The handles passed in become the button's to delete. They must not be ones it already holds,
  // since those are deleted here first.
  FreeBitmaps();
  m_bitmaps[0] = normal;
  m_bitmaps[1] = selected;
  m_bitmaps[2] = focused;
  m_bitmaps[3] = disabled;
}

HBITMAP TlLoadNamedBitmap(HINSTANCE instance, UINT table, const char* name) {
  if (!name || !*name) return nullptr;
  HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(table), RT_RCDATA);
  const DWORD size = found ? ::SizeofResource(instance, found) : 0;
  const auto* bytes = size ? static_cast<const uint8_t*>(::LockResource(::LoadResource(instance, found))) : nullptr;
  if (!bytes) return nullptr;
  const size_t length = std::strlen(name);
  for (DWORD at = 0; at < size;) {
    const DWORD start = at;
    while (at < size && bytes[at]) ++at;
    // The zero byte and both number bytes must lie inside the data. A two-letter name in a table
    // of 5 bytes just fits: at is 2, and 2 + 3 is not above 5.
    if (at + 3 > size) break;  // no zero byte and number left
    const size_t entry = at - start;
    // Low byte first: the bytes 05 01 give 0x0105, which is 261.
    const UINT id = UINT(bytes[at + 1]) | (UINT(bytes[at + 2]) << 8);
    at += 3;
    // Comparing the lengths first keeps a name from matching a longer one that begins with it. The
    // first match decides, and number 0 counts as no bitmap.
    if (entry == length && strncasecmp(reinterpret_cast<const char*>(bytes + start), name, length) == 0)
      return id ? ::LoadBitmapA(instance, MAKEINTRESOURCEA(id)) : nullptr;
  }
  return nullptr;
}

BOOL CFourStateButton::LoadNamedBitmaps(UINT table, const char* base) {
  if (!m_hWnd || !base) return FALSE;
  HINSTANCE instance = AfxGetResourceHandle();
  HBITMAP loaded[4] = {};
  const char suffix[4] = {'U', 'D', 'F', 'X'};
  // Loaded into a local array, so that a failure leaves the held bitmaps, the style and the size
  // as they were.
  for (int i = 0; i < 4; ++i) loaded[i] = TlLoadNamedBitmap(instance, table, (std::string(base) + suffix[i]).c_str());
  if (!loaded[0]) {
    for (HBITMAP b : loaded)
      if (b) ::DeleteObject(b);
    return FALSE;
  }
  SetBitmaps(loaded[0], loaded[1], loaded[2], loaded[3]);
  // Just the button type bits are replaced; the other style bits stay.
  const LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
  ::SetWindowLongA(m_hWnd, GWL_STYLE, (style & ~LONG(BS_TYPEMASK)) | BS_OWNERDRAW);
  BITMAP info{};
  if (::GetObjectA(loaded[0], sizeof info, &info))
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, info.bmWidth, info.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return TRUE;
}

BOOL CFourStateButton::DrawBitmap(const DRAWITEMSTRUCT* dis) const {
  if (!dis || !dis->hDC || !m_bitmaps[0]) return FALSE;
  HBITMAP bitmap = m_bitmaps[0];
  // Pushed comes before disabled, and disabled before focused. A state without a bitmap falls
  // through to the next: a pushed, focused button with no selected bitmap shows the focused one.
  if ((dis->itemState & ODS_SELECTED) && m_bitmaps[1]) bitmap = m_bitmaps[1];
  else if ((dis->itemState & ODS_DISABLED) && m_bitmaps[3]) bitmap = m_bitmaps[3];
  else if ((dis->itemState & ODS_FOCUS) && m_bitmaps[2]) bitmap = m_bitmaps[2];
  return RtDrawBitmapAt(dis->hDC, bitmap, dis->rcItem.left, dis->rcItem.top);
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
  // Default() passes on the message being handled with its original parameters, so the combo box
  // sees other keys unchanged.
  if (Forwarded(key)) PostToParent(m_hWnd, key, flags);
  else Default();
}
