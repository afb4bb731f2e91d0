// The bitmap button: the bitmaps of its states, drawn when its parent
// reflects WM_DRAWITEM.
#include "platform/mfc/bitmapbtn.h"

#include "platform/gdi/wingdi.h"
#include "platform/mfc/module.h"
#include "platform/user/resload.h"

IMPLEMENT_DYNAMIC(CBitmapButton, CButton)

CBitmapButton::CBitmapButton() = default;
CBitmapButton::~CBitmapButton() { FreeBitmaps(); }

void CBitmapButton::FreeBitmaps() {
  for (HBITMAP& b : m_bitmaps) {
    if (b) ::DeleteObject(b);
    // Cleared so that a second call, such as the destructor's after a failed LoadBitmaps, does not
    // delete a handle twice.
    b = nullptr;
  }
}

BOOL CBitmapButton::LoadBitmaps(UINT normal, UINT pushed, UINT focus, UINT disabled) {
  FreeBitmaps();
  HINSTANCE module = AfxGetResourceHandle();
  const UINT ids[4] = {normal, pushed, focus, disabled};
  for (int i = 0; i < 4; ++i)
    if (ids[i]) m_bitmaps[i] = ::LoadBitmapA(module, MAKEINTRESOURCEA(ids[i]));
  // Only the normal bitmap is required; a failed load of another leaves its slot null, which
  // BitmapFor covers.
  if (!m_bitmaps[0]) {
    FreeBitmaps();
    return FALSE;
  }
  return TRUE;
}

void CBitmapButton::SizeToContent() {
  BITMAP bm{};
  // Without a window or a readable normal bitmap the size stays as it is.
  if (!m_hWnd || !m_bitmaps[0] || !::GetObjectA(m_bitmaps[0], sizeof bm, &bm)) return;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The first matching bit wins: a pressed button with the focus (ODS_SELECTED | ODS_FOCUS) takes
// slot 1. If slot 1 is null the answer is slot 0, not the focus bitmap in slot 2.
HBITMAP CBitmapButton::BitmapFor(UINT state) const {
  HBITMAP chosen = nullptr;
  if (state & ODS_SELECTED)
    chosen = m_bitmaps[1];
  else if (state & ODS_FOCUS)
    chosen = m_bitmaps[2];
  else if (state & ODS_DISABLED)
    chosen = m_bitmaps[3];
  return chosen ? chosen : m_bitmaps[0];
}

void CBitmapButton::DrawItem(LPDRAWITEMSTRUCT dis) {
  HBITMAP bitmap = dis ? BitmapFor(dis->itemState) : nullptr;
  if (!bitmap) return;
  HDC memory = ::CreateCompatibleDC(dis->hDC);
  if (!memory) return;
  // GDI does not delete a bitmap that is selected into a context, so the old object goes back in
  // before the context is deleted.
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  const RECT& r = dis->rcItem;
  ::BitBlt(dis->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, SRCCOPY);
  ::SelectObject(memory, old);
  ::DeleteDC(memory);
}

BOOL CBitmapButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM) return CButton::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult) *pResult = TRUE;
  return TRUE;
}
