// The library's frame windows, which host WHalvoToolBar bars: they dock
// and float the bars with the library's floating frame, turn the bars'
// items when they change sides, and keep the bars' visibility across print
// preview and the first showing of the frame.
//
// WHalvoSDIFrameWnd (the application's scene and shop frames derive from
// it) and WHalvoMDIFrameWnd also apply, on their first showing, the
// visibility read from bars.cfg; WHalvoOleIPFrameWnd does the same for the
// container's main frame the first time it gets the focus;
// WHalvoOleCntrFrameWnd wraps a container's frame during in-place
// activation.  None can be made from its run-time record.
#pragma once

#include "platform/mfc/ctlbar.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/oleframe.h"

class WHalvoToolBar;

// The docking calls that the SDI, MDI and container frames share.
//   EnableDocking: the platform's, then WFloatFrame as floating-frame class.
//   DockToolBar: a WHalvoToolBar keeps its place, takes the side of the dock
//     bar and turns its items (vertical on the left and right dock bars,
//     horizontal on the others); then the platform's DockControlBar.
//   FloatToolBar: a bar alone in a floating frame of a shared alignment
//     (0xF000 bits of style) only moves that frame; otherwise a new
//     WHalvoMiniFrameWnd takes the bar (created with bar style 0x80C83500),
//     which keeps its place, takes side 1 and turns horizontal; the frame is
//     laid out, placed at (x, y) on top and shown without activation when
//     the bar's window is visible.  A frame object that cannot be made is
//     the platform's memory exception, a window that cannot be made its
//     resource exception.
void HalvoFrameEnableDocking(CFrameWnd* frame, DWORD sides);
void HalvoFrameDockToolBar(CFrameWnd* frame, CControlBar* bar, UINT dockBarId, const RECT* rect);
void HalvoFrameFloatToolBar(CFrameWnd* frame, CControlBar* bar, int x, int y, DWORD style);

class WHalvoSDIFrameWnd : public CFrameWnd {
  DECLARE_DYNAMIC(WHalvoSDIFrameWnd)

 public:
  WHalvoSDIFrameWnd();
  ~WHalvoSDIFrameWnd() override;
  void EnableDocking(DWORD sides) { HalvoFrameEnableDocking(this, sides); }
  void DockToolBar(CControlBar* bar, UINT dockBarId, const RECT* rect) {
    HalvoFrameDockToolBar(this, bar, dockBarId, rect);
  }
  void FloatToolBar(CControlBar* bar, int x, int y, DWORD style) { HalvoFrameFloatToolBar(this, bar, x, y, style); }
  // With a bar list: entering stores every bar's visibility before the
  // platform hides the bars; leaving shows or hides every bar by it after
  // the platform has put them back.
  void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) override;

  BOOL m_bFirstShow;  // 1 until the first showing applied the bars' visibility

 protected:
  afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
  DECLARE_MESSAGE_MAP()
};

class WHalvoMDIFrameWnd : public CMDIFrameWnd {
  DECLARE_DYNAMIC(WHalvoMDIFrameWnd)

 public:
  WHalvoMDIFrameWnd();
  ~WHalvoMDIFrameWnd() override;
  void EnableDocking(DWORD sides) { HalvoFrameEnableDocking(this, sides); }
  void DockToolBar(CControlBar* bar, UINT dockBarId, const RECT* rect) {
    HalvoFrameDockToolBar(this, bar, dockBarId, rect);
  }
  void FloatToolBar(CControlBar* bar, int x, int y, DWORD style) { HalvoFrameFloatToolBar(this, bar, x, y, style); }
  void OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState) override;

  BOOL m_bFirstShow;

 protected:
  // The first showing applies the visibility of the main frame's bars.
  afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
  DECLARE_MESSAGE_MAP()
};

class WHalvoOleCntrFrameWnd : public COleCntrFrameWnd {
  DECLARE_DYNAMIC(WHalvoOleCntrFrameWnd)

 public:
  explicit WHalvoOleCntrFrameWnd(COleIPFrameWnd* pInPlaceFrame);
  ~WHalvoOleCntrFrameWnd() override;
  void EnableDocking(DWORD sides) { HalvoFrameEnableDocking(this, sides); }
  void DockToolBar(CControlBar* bar, UINT dockBarId, const RECT* rect) {
    HalvoFrameDockToolBar(this, bar, dockBarId, rect);
  }
  void FloatToolBar(CControlBar* bar, int x, int y, DWORD style) { HalvoFrameFloatToolBar(this, bar, x, y, style); }
};

class WHalvoOleIPFrameWnd : public COleIPFrameWnd {
  DECLARE_DYNAMIC(WHalvoOleIPFrameWnd)

 public:
  WHalvoOleIPFrameWnd();
  ~WHalvoOleIPFrameWnd() override;
  // Puts a WHalvoOleCntrFrameWnd in place of the container frame object:
  // the window moves over to the new object, which becomes the main
  // container frame; the old object is deleted and the pointer replaced.
  void WrapContainerFrame(COleCntrFrameWnd*& containerFrame);

  BOOL m_bFirstFocus;  // 1 until the first focus applied the container's bars' visibility

 protected:
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  DECLARE_MESSAGE_MAP()
};

// The thread's main window as a frame; for an in-place frame, the
// container frame it keeps.  Null when the main window is no frame.
CFrameWnd* ToolbarGetMainFrame();
// The toolbar float and dock calls of a frame: those of the SDI, MDI or
// container frame it is; any other frame does nothing.
void ToolbarFloatBar(CFrameWnd* frame, WHalvoToolBar* bar, int x, int y, DWORD style);
void ToolbarDockBar(CFrameWnd* frame, WHalvoToolBar* bar, UINT dockBarId, const RECT* rect);
