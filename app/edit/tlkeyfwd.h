// Controls that hand the Delete and D key-ups to their parent window, so a
// dialog gets those keys while the focus sits in one of its buttons or
// combo boxes.  The key-up is posted (not sent), with wParam the virtual
// key and lParam the received key flags (the high 16 bits of the received
// lParam: scan code and flags) in its low 16 bits; the repeat count is not
// passed on.
#pragma once

#include <cstdint>

#include "platform/mfc/ctlwrap.h"
#include "platform/user/winuser.h"

// The keys forwarded.
enum : UINT { kTlFwdKeyDelete = 0x2E, kTlFwdKeyD = 0x44 };

// The lParam posted for a received key-up's lParam.
inline LPARAM TlForwardedKeyFlags(LPARAM received) {
  return (LPARAM)(((uint32_t)received >> 16) & 0xFFFFu);
}

// A bitmap push button with four bitmaps (normal, selected, focused,
// disabled).  Its key-ups never reach the default handling: Delete and D go
// to the parent, other keys are dropped.
class CFourStateButton : public CButton {
 public:
  CFourStateButton();
  ~CFourStateButton() override;
  CFourStateButton(const CFourStateButton&) = delete;
  CFourStateButton& operator=(const CFourStateButton&) = delete;

  // Loads the four bitmaps by resource id (0: none); FALSE when the first
  // cannot be loaded.
  BOOL LoadBitmaps(UINT normal, UINT selected = 0, UINT focused = 0, UINT disabled = 0);
  HBITMAP Bitmap(int index) const { return (index >= 0 && index < 4) ? m_bitmaps[index] : nullptr; }
  // Takes the four bitmaps (any may be null) in place of the ones held.
  void SetBitmaps(HBITMAP normal, HBITMAP selected, HBITMAP focused, HBITMAP disabled);
  // Loads the bitmaps named `base` + "U", "D", "F" and "X" through the
  // resource library's name table `table`; with the "U" one found the
  // button is drawn with them (owner-drawn, as large as that bitmap) and
  // TRUE is answered.  Otherwise it keeps its face and caption: FALSE.
  BOOL LoadNamedBitmaps(UINT table, const char* base);
  // Draws the bitmap of the item's state (WM_DRAWITEM): down while pushed,
  // focus while focused, disabled while disabled, each only when loaded,
  // else up.  FALSE without bitmaps.
  BOOL DrawBitmap(const DRAWITEMSTRUCT* dis) const;

 protected:
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()

 private:
  void FreeBitmaps();
  HBITMAP m_bitmaps[4];
};

// The bitmap named `name` through the resource library's name table
// `table` (raw data: each entry a name, a zero byte and the 16-bit bitmap
// number; names compare without case).  Null when the name or its bitmap
// is missing.
HBITMAP TlLoadNamedBitmap(HINSTANCE instance, UINT table, const char* name);

// A combo box that hands Delete and D key-ups to its parent; other keys get
// the combo box's own handling.
class CKeyUpCombo : public CComboBox {
 public:
  CKeyUpCombo();
  ~CKeyUpCombo() override;

 protected:
  afx_msg void OnKeyUp(UINT key, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()
};
