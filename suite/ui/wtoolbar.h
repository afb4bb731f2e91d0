// WToolBar: a toolbar on the class library's CToolBar that docks and floats
// by a drag of its own on the dock bars of the frame given to Create (its
// dock site), the same gesture as WHalvoToolBar's.  Its floating frames are
// the frames' WFloatFrame (floatframe.h), which keeps them hidden while the
// bar's keep-floating-frame-hidden flag is set (set from construction;
// SetKeepFloatingFrameHidden clears it) and resizes them through the bar's
// AdjustFloatRect, which does nothing here.
//
// The buttons belong to the bar's toolbar control, which fills the bar, so
// a press on a button reaches the control; only a press on the bar's own
// area (its borders) starts a drag.
#pragma once

#include "platform/mfc/ctlbar.h"
#include "platform/mfc/frame.h"

class WToolBar : public CToolBar {
  DECLARE_DYNAMIC(WToolBar)

 public:
  WToolBar();
  ~WToolBar() override;

  // The parent becomes the dock site; then the platform's creation.
  BOOL Create(CFrameWnd* parent, DWORD style, UINT id);
  // The bar's text; when floating also its floating dock bar's and the
  // floating frame's caption.
  void SetTitle(LPCSTR text);
  // The parent frame's layout with the flag, then the bar repainted.
  void RecalcParentFrame(BOOL notify);
  // Docked with an alignment of top or bottom (horizontal) or of the sides.
  BOOL IsDockedVert() const;
  BOOL IsDockedHorz() const;
  // The dock bar id remembered is the top or the bottom one.
  BOOL IsDockedHorzId() const;
  void SetKeepFloatingFrameHidden(BOOL keep) { m_bKeepFloatHidden = keep; }

  // Floating: the floating layout; docked: the horizontal or vertical one.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;

  // Docks on the dock bar id (0: the one remembered) at the rectangle
  // (screen; null: the one remembered, if any).
  virtual void Dock(UINT dockBarId, const RECT* rect);
  virtual void FloatAgain(DWORD style);
  virtual void Float(int x, int y, DWORD style);
  // The dock drag from a screen point: 1 dropped, 0 cancelled or not
  // started (another window has the capture).
  virtual int BeginDrag(int x, int y);
  virtual void EndDrag();
  virtual void DragTo(int x, int y);
  virtual void StopDrag();
  virtual BOOL CanDockHere();
  virtual BOOL CanFloatHere();
  virtual CSize CalcVertLayout();
  virtual CSize CalcHorzLayout();
  virtual CSize CalcFloatLayout(BOOL horizontal);
  // A floating frame's proposed client rectangle during (tracking) and
  // after an edge resize; nothing here.
  virtual void AdjustFloatRect(RECT* rect, BOOL tracking);

  // The dock bar id the target of a screen point gives.
  UINT DockTarget(POINT screen);

  // Drag state.
  HDC m_hDragDC = nullptr;
  BOOL m_bInStartSquare = FALSE;
  POINT m_ptStart{0, 0};
  POINT m_ptCurrent{0, 0};
  RECT m_rcLastDrawn{0, 0, 0, 0};
  SIZE m_sizeLastBorder{0, 0};
  BOOL m_bCtrlHeld = FALSE;
  BOOL m_bLastHalftone = FALSE;
  RECT m_rcHorz{0, 0, 0, 0};
  RECT m_rcVert{0, 0, 0, 0};
  RECT m_rcFloat{0, 0, 0, 0};
  BOOL m_bDragging = FALSE;
  UINT m_nTarget = AFX_IDW_DOCKBAR_FLOAT;
  RECT m_rcSavedClip{0, 0, 0, 0};
  BOOL m_bDesktopLocked = FALSE;

  CFrameWnd* m_pSite = nullptr;  // the dock site
  UINT m_nDockBarId = 0;         // where the bar was last docked
  POINT m_ptFloat{0, 0};
  RECT m_rcDocked{0, 0, 0, 0};
  BOOL m_bHasDockedRect = FALSE;
  BOOL m_bKeepFloatHidden = TRUE;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  int DragLoop();
  void DrawFrame(BOOL erase);
  // The floating frame's window of a floating bar, else null.
  HWND FloatingFrame() const;
};
