// Small frames: CMiniFrameWnd, a frame with a thin caption, and
// CMiniDockFrameWnd, the floating frame of control bars.
//
// A floating frame is a popup owned by the frame that docks its bars (its
// dock site); inside it stands one floating dock bar (id
// AFX_IDW_DOCKBAR_FLOAT) that holds the bars.  Its layout sizes the frame to
// the dock bar; it hides while none of its bars is visible, and closing it
// hides its bars.  It is made by CFrameWnd::FloatControlBar through the
// dock site's floating-frame class and destroyed when its last bar leaves.
#pragma once

#include "platform/mfc/ctlbar.h"
#include "platform/mfc/frame.h"

// Mini-frame styles (the low word of the window style).
#define MFS_SYNCACTIVE 0x00000100L    // activates with the owner
#define MFS_4THICKFRAME 0x00000200L   // sized along the four edges, no corners
#define MFS_THICKFRAME 0x00000400L
#define MFS_MOVEFRAME 0x00000800L     // the whole frame moves the window
#define MFS_BLOCKSYSMENU 0x00001000L  // no system menu on the caption
// Floating frames: the frame snaps to its bars' sizes.
#define FWS_SNAPTOBARS 0x00002000L

class CMiniFrameWnd : public CFrameWnd {
  DECLARE_DYNCREATE(CMiniFrameWnd)

 public:
  CMiniFrameWnd();
  ~CMiniFrameWnd() override;

  // The window class of mini frames (double clicks, arrow cursor, no background).
  static constexpr const char* kMiniFrameClassName = "KinraMiniFrame";
  // Makes the frame; a null class name takes kMiniFrameClassName
  // (registered on first use).
  BOOL Create(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd = nullptr,
              UINT nID = 0);
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd = nullptr, UINT nID = 0);
  // The window rectangle for a client rectangle (AdjustWindowRectEx of the
  // frame's style), in place.
  virtual void CalcWindowRect(LPRECT lpClientRect);

  using CWnd::CreateEx;
};

class CMiniDockFrameWnd : public CMiniFrameWnd {
  DECLARE_DYNCREATE(CMiniDockFrameWnd)

 public:
  CMiniDockFrameWnd();
  ~CMiniDockFrameWnd() override;

  // The floating dock bar.
  CDockBar m_wndDockBar;

  // The object deletes itself after its window is gone (objects are made
  // with new, by the dock site's floating-frame class); a failed Create
  // leaves it to the caller.
  // Makes the frame as a popup of pParent (the dock site) with a small
  // caption and its dock bar (made under pParent with WS_CHILD |
  // WS_VISIBLE | dwBarStyle's CBRS_ALIGN_ and CBRS_FLOAT_MULTI bits, then
  // moved into the frame).  FALSE when either cannot be made.
  virtual BOOL Create(CWnd* pParent, DWORD dwBarStyle);
  using CMiniFrameWnd::Create;
  // Sizes the frame to its dock bar (position kept), shows it (without
  // activation) when a bar is visible and hides it when none is.
  void RecalcLayout(BOOL bNotify = TRUE) override;

  // Destroys the window now, or, while one of the frame's own messages is
  // being handled, as soon as that handling is over (posted).
  void DestroyWhenIdle();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Hides the bars instead of destroying the frame.
  afx_msg void OnClose();
  void PostNcDestroy() override;
  DECLARE_MESSAGE_MAP()

 private:
  int m_nInMessage = 0;
  BOOL m_bDestroyPosted = FALSE;
  BOOL m_bDeletePending = FALSE;
  BOOL m_bCreating = FALSE;
};
