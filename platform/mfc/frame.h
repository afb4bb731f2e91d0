// CFrameWnd: the least frame window the rollup manager needs.  A frame is
// a top-level window whose client area is shared by control bars along its
// edges and the view pane (the child with id AFX_IDW_PANE_FIRST) in what
// the bars leave free.  The bar layout is CWnd::RepositionBars (wnd.h): every
// child in an id range is offered the parent-size message so that it can
// take its part of the client area, and the leftover child gets the rest.
//
// Here a frame has no bars of its own, no menus, docking, command update
// or document/view plumbing; those come with the toolbars.  It answers the
// free client area (RepositionBars in query mode) and keeps its view pane
// in that area when it is sized (RecalcLayout).
#pragma once

#include "platform/mfc/wnd.h"

// Child ids the frame's layout knows.  The view pane is the leftover child.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;
constexpr UINT AFX_IDW_PANE_LAST = 0xE9FF;
// The range of control bars the frame offers the layout to.
constexpr UINT AFX_IDW_CONTROLBAR_FIRST = 0xE800;
constexpr UINT AFX_IDW_CONTROLBAR_LAST = 0xE8FF;

// Sent by RepositionBars to each child in its id range; lParam points to
// the layout record.  A child that takes room moves itself (through the
// record's deferred-move list when it is not null; in query mode it is
// null and nothing may move) and takes its part out of the record's rect.
constexpr UINT WM_SIZEPARENT = 0x0361;

struct AFX_SIZEPARENTPARAMS {
  HDWP hDWP;        // the deferred moves of this layout, or null (query mode)
  RECT rect;        // the part of the parent's client area still free
  SIZE sizeTotal;   // the room the children took so far (for their use)
  BOOL bStretch;    // children stretch along the free edge
};

class CFrameWnd : public CWnd {
  DECLARE_DYNAMIC(CFrameWnd)

 public:
  CFrameWnd();
  ~CFrameWnd() override;

  // Makes the frame window through the creation hook.  A null class name
  // takes the framework's frame class (registered on first use with the
  // instance handle).  The parent, when given, owns the frame.  FALSE when
  // the window is not made.
  BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle = WS_OVERLAPPEDWINDOW,
              const RECT& rect = rectDefault, CWnd* pParentWnd = nullptr, DWORD dwExStyle = 0);

  // Lays the bars out and puts the view pane in what they leave free.
  virtual void RecalcLayout(BOOL bNotify = TRUE);

  // The window that is the view area of the frame: its child with id
  // AFX_IDW_PANE_FIRST, or null.
  CWnd* GetViewPane() const;

  // The default position and size of a frame: the window system's default.
  static const RECT rectDefault;

  // The class a null class name stands for.
  static constexpr const char* kFrameClassName = "KinraFrameWnd";

 protected:
  // The layout follows every size change except minimising.
  afx_msg void OnSize(UINT nType, int cx, int cy);

  DECLARE_MESSAGE_MAP()

 private:
  using CWnd::Create;
};
