// The engine-drawing view base: its port and its cursor.
#include "app/shell/macview.h"

#include "platform/mfc/module.h"
#include "platform/user/winuser.h"

// Stores a view's drawing port and cursor for later use, neither drawing nor showing the cursor
// here, and routes mouse moves to OnMouseMove.
IMPLEMENT_DYNAMIC(CMacView, CView)

BEGIN_MESSAGE_MAP(CMacView, CView)
  ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CMacView::CMacView() = default;

CMacView::~CMacView() = default;

// Only swaps the pointer; the former port is not released.
GrafPort* CMacView::SetMacPort(GrafPort* port) {
  GrafPort* former = m_pPort;
  m_pPort = port;
  return former;
}

void CMacView::SetCursorKind(int32_t kind) {
  static const LPCSTR kSystem[12] = {IDC_ARROW,   IDC_WAIT,   IDC_SIZEALL,  IDC_CROSS,
                                     IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE,
                                     IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE};
  HCURSOR cursor = nullptr;
  // Kind 12 reads kSystem[11], 13 loads resource 13; zero, negatives and kinds above 16 bits leave
  // cursor null.
  if (kind >= 1 && kind <= 12)
    cursor = ::LoadCursorA(nullptr, kSystem[kind - 1]);
  else if (kind > 0 && kind <= 0xFFFF)
    cursor = ::LoadCursorA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kind));
  if (!cursor) return;
  m_nCursorKind = kind;
  m_hCursor = cursor;
}

void CMacView::OnDraw(HDC) {}
