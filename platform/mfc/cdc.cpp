// Thin device-context and brush objects, and the drag frame routine.
#include "platform/mfc/cdc.h"

#include <cstring>

#include "platform/gdi/wingdifont.h"
#include "platform/mfc/wnd.h"
#include "platform/user/winuser.h"

CBrush::CBrush(COLORREF color) { CreateSolidBrush(color); }

CBrush::~CBrush() { DeleteObject(); }

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  // A brush already held is kept and FALSE returned; overwriting m_hObject would lose the only
  // record of a handle that still has to be deleted.
  if (m_hObject) return FALSE;
  m_hObject = ::CreateSolidBrush(color);
  return m_hObject != nullptr;
}

BOOL CBrush::CreatePatternBrush(HBITMAP bitmap) {
  if (m_hObject) return FALSE;
  m_hObject = ::CreatePatternBrush(bitmap);
  return m_hObject != nullptr;
}

BOOL CBrush::Attach(HBRUSH hBrush) {
  if (m_hObject || !hBrush) return FALSE;
  m_hObject = hBrush;
  return TRUE;
}

// Gives up ownership: with m_hObject null the destructor deletes nothing, and deleting the handle
// is up to the caller.
HBRUSH CBrush::Detach() {
  HBRUSH h = m_hObject;
  m_hObject = nullptr;
  return h;
}

BOOL CBrush::DeleteObject() {
  if (!m_hObject) return FALSE;
  ::DeleteObject(m_hObject);
  m_hObject = nullptr;
  return TRUE;
}

CDC::CDC() : m_hDC(nullptr), m_hAttribDC(nullptr), m_bPrinting(FALSE), m_bOwned(FALSE) {}

CDC::~CDC() {
  // An attached context is left alone here. CWindowDC and CClientDC have already released and
  // detached theirs, since a derived destructor runs before this one.
  if (m_bOwned) DeleteDC();
}

BOOL CDC::Attach(HDC hDC) {
  if (!hDC || m_hDC) return FALSE;
  m_hDC = hDC;
  m_hAttribDC = hDC;
  m_bOwned = FALSE;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = nullptr;
  m_hAttribDC = nullptr;
  m_bOwned = FALSE;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  if (m_hDC) return FALSE;
  m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : nullptr);
  m_hAttribDC = m_hDC;
  // Ownership follows success: a failed creation leaves the object empty and not owning, so Attach
  // or another creation can still be tried.
  m_bOwned = m_hDC != nullptr;
  return m_bOwned;
}

BOOL CDC::DeleteDC() {
  // An attached context is refused and stays attached; Detach is the way to let go of it.
  if (!m_hDC || !m_bOwned) return FALSE;
  ::DeleteDC(m_hDC);
  m_hDC = nullptr;
  m_hAttribDC = nullptr;
  m_bOwned = FALSE;
  return TRUE;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ obj) { return ::SelectObject(m_hDC, obj); }
COLORREF CDC::SetBkColor(COLORREF color) { return ::SetBkColor(m_hDC, color); }
COLORREF CDC::SetTextColor(COLORREF color) { return ::SetTextColor(m_hDC, color); }
int CDC::SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }

void CDC::FillSolidRect(LPCRECT rect, COLORREF color) {
  HBRUSH brush = ::CreateSolidBrush(color);
  ::FillRect(m_hDC, rect, brush);
  ::DeleteObject(brush);
}

BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop) { return ::PatBlt(m_hDC, x, y, width, height, rop); }

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* pSrcDC, int xSrc, int ySrc, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, pSrcDC ? pSrcDC->m_hDC : nullptr, xSrc, ySrc, rop);
}

int CDC::GetClipBox(LPRECT rect) const { return ::GetClipBox(m_hDC, rect); }

BOOL CDC::TextOut(int x, int y, LPCSTR text, int count) { return ::TextOutA(m_hDC, x, y, text, count); }

// Rectangles exclude their right and bottom edges. For 0,0,10,10 the top line is 0,0,9,1 and the
// left one 0,0,1,9, while the right line is 9,0,10,10 and the bottom one 0,9,10,10. So the
// top-right and bottom-left corner pixels get the bottomRight colour.
void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight) {
  const int w = rect->right - rect->left, h = rect->bottom - rect->top;
  RECT r;
  r = {rect->left, rect->top, rect->right - 1, rect->top + 1};
  FillSolidRect(&r, topLeft);
  r = {rect->left, rect->top, rect->left + 1, rect->bottom - 1};
  FillSolidRect(&r, topLeft);
  r = {rect->left + w - 1, rect->top, rect->right, rect->bottom};
  FillSolidRect(&r, bottomRight);
  r = {rect->left, rect->top + h - 1, rect->right, rect->bottom};
  FillSolidRect(&r, bottomRight);
}

void CDC::DrawFocusRect(LPCRECT rect) { ::DrawFocusRect(m_hDC, rect); }

namespace {

// The frame of rect with the given border widths as a region (empty when
// there is no rectangle or no border).
HRGN FrameRegion(LPCRECT rect, SIZE size) {
  // The caller owns the returned region and deletes it, also when it is empty.
  HRGN frame = ::CreateRectRgn(0, 0, 0, 0);
  if (!rect || (size.cx <= 0 && size.cy <= 0)) return frame;
  HRGN outer = ::CreateRectRgnIndirect(rect);
  RECT in = *rect;
  in.left += size.cx;
  in.right -= size.cx;
  in.top += size.cy;
  in.bottom -= size.cy;
  // Borders wider than half the rectangle would turn the hole inside out. With left 0, right 10
  // and cx 6 the edges become 6 and 4; right is raised to 6, the hole is empty and the whole
  // rectangle counts as frame.
  if (in.right < in.left) in.right = in.left;
  if (in.bottom < in.top) in.bottom = in.top;
  HRGN inner = ::CreateRectRgnIndirect(&in);
  ::CombineRgn(frame, outer, inner, RGN_DIFF);
  ::DeleteObject(outer);
  ::DeleteObject(inner);
  return frame;
}

// Inverts the region with the brush (PATINVERT through the clip).
void InvertRegion(HDC dc, HRGN region, HBRUSH brush) {
  RECT box;
  if (::GetRgnBox(region, &box) == NULLREGION) return;
  // The clip is narrowed to the region only between SaveDC and RestoreDC. RGN_AND also keeps the
  // clip the context already had, so PatBlt can fill the bounding box without touching pixels
  // outside either.
  const int saved = ::SaveDC(dc);
  ::ExtSelectClipRgn(dc, region, RGN_AND);
  HGDIOBJ old = ::SelectObject(dc, brush);
  ::PatBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, PATINVERT);
  ::SelectObject(dc, old);
  ::RestoreDC(dc, saved);
}

}  // namespace

void CDC::DrawDragRect(LPCRECT lpRect, SIZE size, LPCRECT lpRectLast, SIZE sizeLast, CBrush* pBrush,
                       CBrush* pBrushLast) {
  if (!m_hDC) return;
  HBRUSH brush = pBrush ? pBrush->m_hObject : GetHalftoneBrush()->m_hObject;
  // A null pBrushLast takes the brush just chosen for the new frame, so leaving it out leads to
  // the one-pass branch.
  HBRUSH brushLast = pBrushLast ? pBrushLast->m_hObject : brush;
  HRGN now = FrameRegion(lpRect, size);
  HRGN last = FrameRegion(lpRectLast, sizeLast);
  if (brushLast == brush) {
    // One brush: inverting the difference erases the old frame and draws
    // the new one in one pass.
    HRGN diff = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(diff, now, last, RGN_XOR);
    InvertRegion(m_hDC, diff, brush);
    ::DeleteObject(diff);
  } else {
    // Inverting twice with one brush restores the pixels, so the old frame has to be passed with
    // the rectangle, size and brush it was drawn with. Here the brushes differ, so both frames are
    // inverted in full, even where they overlap.
    InvertRegion(m_hDC, last, brushLast);
    InvertRegion(m_hDC, now, brush);
  }
  ::DeleteObject(now);
  ::DeleteObject(last);
}

CBrush* CDC::GetHalftoneBrush() {
  // Made once for the process; the brush holds its own copy of the pattern.
  static CBrush* brush = [] {
    WORD rows[8];
    // Even rows are 0x5555 and odd rows 0x5555 << 1 = 0xAAAA, so set bits alternate along a row
    // and from row to row. Each row fills a WORD because CreateBitmap expects 16-bit aligned scan
    // lines; 8 of its bits are used.
    for (int i = 0; i < 8; ++i) rows[i] = WORD(0x5555u << (i & 1));
    HBITMAP bits = ::CreateBitmap(8, 8, 1, 1, rows);
    auto* b = new CBrush;
    b->CreatePatternBrush(bits);
    ::DeleteObject(bits);
    return b;
  }();
  return brush;
}

// The window handle is kept because ReleaseDC in the destructor needs it together with the
// context.
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd)) { Attach(::GetWindowDC(m_hWnd)); }

// Detach hands over the handle and empties the base object, so ~CDC finds nothing left to delete;
// a context from GetWindowDC is given back with ReleaseDC, not DeleteDC.
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(AfxGetSafeHwnd(pWnd)) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
