// The frames of in-place activation, as far as an in-place frame class
// needs them.  An in-place frame (COleIPFrameWnd) is the frame a server
// shows inside a container's window; while it is active the container's
// own frame is reached through a COleCntrFrameWnd wrapper that the
// in-place frame keeps (m_pMainFrame).  Nothing here activates servers:
// the objects only hold the windows and the pointers.
#pragma once

#include "platform/mfc/frame.h"

class COleIPFrameWnd;

// The wrapper of a container's frame window during in-place activation.
class COleCntrFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(COleCntrFrameWnd)

 public:
  explicit COleCntrFrameWnd(COleIPFrameWnd* pInPlaceFrame);
  ~COleCntrFrameWnd() override;
  COleIPFrameWnd* m_pInPlaceFrame;
  // Lays out only when the wrapper holds a window.
  void RecalcLayout(BOOL bNotify = TRUE) override;
};

class COleIPFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(COleIPFrameWnd)

 public:
  COleIPFrameWnd();
  ~COleIPFrameWnd() override;
  // The container's main frame and document frame (wrappers the in-place
  // frame owns; null while not active).
  COleCntrFrameWnd* m_pMainFrame;
  COleCntrFrameWnd* m_pDocFrame;
  // The container window the in-place frame stands in.
  HWND m_hWndContainer;

 protected:
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()
};
