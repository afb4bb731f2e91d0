// CStatusBar: the control bar along the bottom of a frame that shows a row
// of text panes.  Each pane has an id (a string id whose text is the pane's
// default, or ID_SEPARATOR for a pane without one), a style (SBPS_ bits)
// and a width; the first SBPS_STRETCH pane takes the width the others
// leave.  The frame's prompts (WM_SETMESSAGESTRING) reach pane 0 through
// WM_SETTEXT.  Child windows put in the bar (a progress control) are never
// moved by it.
//
// Geometry (ours): the bar is the text height of the GUI font + 4 high
// plus its borders (2 above); panes start 2 pixels from the left, lie 2
// pixels apart, each a 1-pixel sunken edge around its width (SBPS_NOBORDERS:
// no edge, SBPS_POPOUT: a raised one), the text 2 pixels in from the left
// edge and centred in the height.  The face is COLOR_BTNFACE, text
// COLOR_BTNTEXT (COLOR_GRAYTEXT for SBPS_DISABLED).
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/ctlbar.h"
#include "platform/mfc/cstring.h"

#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_OWNERDRAW 0x1000
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000

class CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)

 public:
  CStatusBar();
  ~CStatusBar() override;

  // Makes the bar window (WS_ and CBRS_ bits of dwStyle) as child nID of
  // the parent frame.  FALSE when the window is not made.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT nID = AFX_IDW_STATUS_BAR);
  // One pane per id; a pane's text and width come from its string (the
  // text up to the first '\n'); an ID_SEPARATOR pane has no text and no
  // width, except pane 0, which stretches without borders.  FALSE (and no
  // panes) for a negative count or a missing array.
  BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);
  int GetCount() const override;
  // The index of the pane with that id, -1 when none.
  int CommandToIndex(UINT nIDFind) const;
  UINT GetItemID(int nIndex) const;
  // The pane's rectangle in the bar's client area, inside its edges;
  // empty for an index outside the panes.
  void GetItemRect(int nIndex, LPRECT lpRect) const;
  void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
  void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
  UINT GetPaneStyle(int nIndex) const;
  void SetPaneStyle(int nIndex, UINT nStyle);
  CString GetPaneText(int nIndex) const;
  void GetPaneText(int nIndex, CString& rString) const;
  // Sets the text; with bUpdate the pane is repainted when it changed.
  // FALSE for an index outside the panes.
  BOOL SetPaneText(int nIndex, LPCSTR lpszNewText, BOOL bUpdate = TRUE);

  // The bar's height (above); stretched, the free width.
  CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
  // Panes with a command id get a CCmdUI (Enable: SBPS_DISABLED, SetText:
  // the pane's text); panes are never disabled for want of a handler.
  void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
  // The face, the bar's borders, then every pane's edge and text.
  void DoPaint(CDC* pDC) override;

  // The gaps and edges of the geometry above.
  static constexpr int kLeftGap = 2;
  static constexpr int kPaneGap = 2;
  static constexpr int kTextMargin = 2;

 protected:
  // WM_SETTEXT / WM_GETTEXT / WM_GETTEXTLENGTH: pane 0's text; WM_SIZE:
  // the panes are laid out again.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  struct Pane {
    UINT id = 0;
    UINT style = 0;
    int cx = 0;  // the pane's width inside its edges
    std::string text;
    RECT rect{0, 0, 0, 0};  // inside the edges, client coordinates
  };
  std::vector<Pane> m_panes;

  // Places every pane in the client area (the stretch pane takes the rest).
  void LayoutPanes();
  // The text's width in the bar's font.
  int TextWidth(const std::string& text) const;
  // The height of the bar's font.
  int TextHeight() const;

 private:
  using CWnd::Create;
};
