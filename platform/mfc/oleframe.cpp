// The frames of in-place activation (holders of windows and pointers).
#include "platform/mfc/oleframe.h"

IMPLEMENT_DYNAMIC(COleCntrFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(COleIPFrameWnd, CFrameWnd)

COleCntrFrameWnd::COleCntrFrameWnd(COleIPFrameWnd* pInPlaceFrame) : m_pInPlaceFrame(pInPlaceFrame) {}

COleCntrFrameWnd::~COleCntrFrameWnd() = default;

void COleCntrFrameWnd::RecalcLayout(BOOL bNotify) {
  if (m_hWnd) CFrameWnd::RecalcLayout(bNotify);
}

BEGIN_MESSAGE_MAP(COleIPFrameWnd, CFrameWnd)
  ON_WM_SETFOCUS()
END_MESSAGE_MAP()

COleIPFrameWnd::COleIPFrameWnd() : m_pMainFrame(nullptr), m_pDocFrame(nullptr), m_hWndContainer(nullptr) {}

COleIPFrameWnd::~COleIPFrameWnd() {
  // The wrappers only hold the container's windows: they let them go and
  // never destroy them.
  if (m_pDocFrame && m_pDocFrame != m_pMainFrame) {
    if (m_pDocFrame->m_hWnd) m_pDocFrame->Detach();
    delete m_pDocFrame;
  }
  if (m_pMainFrame) {
    if (m_pMainFrame->m_hWnd) m_pMainFrame->Detach();
    delete m_pMainFrame;
  }
}

void COleIPFrameWnd::OnSetFocus(CWnd*) { Default(); }
