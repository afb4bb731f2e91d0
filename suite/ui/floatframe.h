// The floating frames of the library's bars: WHalvoMiniFrameWnd, in which
// a floating WHalvoToolBar lives, and WFloatFrame, the floating-frame class
// the library's frames name for the platform's docking.
//
// floatframe.cpp makes the classes with their run-time records,
// WHalvoMiniFrameWnd's Create (its window class, style and floating dock
// bar) and WFloatFrame's style; floatresize.cpp gives WHalvoMiniFrameWnd
// its mouse: the caption drags the bar by the bar's own drag, a double
// click on it docks the bar back, and the borders resize along one edge at
// a time, re-wrapping the bar's items.
#pragma once

#include "platform/mfc/miniframe.h"
#include "suite/ui/captureloop.h"

class WHalvoToolBar;

class WHalvoMiniFrameWnd : public CMiniDockFrameWnd, private ToolbarCaptureSteps {
  DECLARE_DYNCREATE(WHalvoMiniFrameWnd)

 public:
  WHalvoMiniFrameWnd();
  ~WHalvoMiniFrameWnd() override;

  // Makes the frame for the bar: a class of double clicks (and saved bits
  // under a flyout) with the arrow cursor and no background; the window
  // as a popup of the frame (caption, system menu and thick frame for a
  // plain bar; a four-edge frame without caption for a flyout); its
  // floating dock bar under the frame (aligned left when the bar style has
  // a left or right bit, else top; it keeps the bar style's alignment bits
  // too), then moved into this frame; no Size entry in the system menu.
  // 1, or 0 with nothing left made.
  virtual BOOL Create(CFrameWnd* frame, DWORD barStyle, WHalvoToolBar* bar);
  using CMiniDockFrameWnd::Create;

  BOOL m_bCreating;  // 1 while Create runs
  // Edge resize state (used by the edge resizing).
  int m_nTrackWidth;
  POINT m_ptAnchor;
  RECT m_rcTrack;
  RECT m_rcLastDrawn;
  UINT m_nTrackEdge;
  POINT m_ptLast;
  HDC m_hTrackDC;
  BOOL m_bTrackLocked = FALSE;  // the desktop's window updates are locked
  BOOL m_bTracking = FALSE;     // the resize loop runs
  RECT m_rcStart{0, 0, 0, 0};   // the window rectangle when the resize began

  // The floating WHalvoToolBar: the owner window's, else the first of the
  // frame's dock bar.
  WHalvoToolBar* OwnerBar() const;
  // The edge resize of the frame (HTLEFT, HTRIGHT, HTTOP or HTBOTTOM) from
  // a screen point: a modal loop that draws the new frame on the desktop
  // and, on the left button's release, gives the bar the new wrap width.
  // 1 applied, 0 cancelled or not started (another window has the capture).
  BOOL TrackEdge(UINT edge, POINT screen);

 protected:
  afx_msg void OnClose();
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg LRESULT OnCaptureChangedMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetMinMaxInfoMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ResizeStep(POINT screen);
  void StopTracking();
  // The steps of the edge resize's capture loop.
  void Move(POINT screen) override { ResizeStep(screen); }
  void Cancel() override { StopTracking(); }
};

// The platform's hit test of a sizing frame with the corners folded into
// the nearer edge, so a floating frame is only ever sized along one edge.
LRESULT FoldCornerHit(HWND frame, LRESULT hit, POINT screen);

class WFloatFrame : public CMiniDockFrameWnd, private ToolbarCaptureSteps {
  DECLARE_DYNCREATE(WFloatFrame)

 public:
  WFloatFrame();
  ~WFloatFrame() override;
  // The frame moves only by its caption: MFS_MOVEFRAME is taken out.
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;

  RECT m_rcTrack;
  RECT m_rcLastDrawn;
  RECT m_rcClient;
  UINT m_nTrackEdge;
  POINT m_ptAnchor;
  POINT m_ptLast;
  HDC m_hTrackDC;
  RECT m_rcSavedClip;
  BOOL m_bTrackLocked = FALSE;
  BOOL m_bTracking = FALSE;

  // The WToolBar the frame floats, or null (then the platform's handling
  // stands).
  class WToolBar* OwnerToolBar() const;
  // The edge resize for a WToolBar owner: as WHalvoMiniFrameWnd's, with the
  // cursor clipped to the work area and the owner's AdjustFloatRect in
  // place of a fit.  1 applied, 0 cancelled or not started.
  BOOL TrackEdge(UINT edge, POINT screen);

 protected:
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnWindowPosChanging(WINDOWPOS* pos);
  afx_msg LRESULT OnCaptureChangedMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ResizeStep(POINT screen);
  void StopTracking();
  // The steps of the edge resize's capture loop.
  void Move(POINT screen) override { ResizeStep(screen); }
  void Cancel() override { StopTracking(); }
};
