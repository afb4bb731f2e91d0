// CShopFrame: the workshop's main window while it is open.  It takes the
// scene frame's place and size; its client area is a splitter with the 2D
// view (left) and the 3D preview (right); below them the closing bar
// (template 194: OK, Cancel and the check box that applies the change to
// every key) and the status bar.  It carries the editor's tool commands and
// leaves the workshop through the document (LeaveWorkshop).
#pragma once

#include <cstdint>

#include "platform/mfc/dialog.h"
#include "platform/mfc/splitter.h"
#include "suite/ui/frames.h"

class CCmdUI;
class CShopDoc;
class CShopToolbox;
class CStatusBar;

enum : UINT {
  kShopTemplate = 130,
  kShopCloseBarTemplate = 194,
  kShopToolboxTemplate = 142,
  kShopStatusBarId = 59393,
  kShopSplitterId = 0xE900,
  kShopBarToolbox = 283,  // the one toolbar shown in the workshop
};

// The splitter of the client area: a second column (the 3D view) that can
// be hidden.
class CShopSplitter : public CSplitterWnd {
  DECLARE_DYNAMIC(CShopSplitter)

 public:
  void ShowSecondPane(BOOL show);
  BOOL SecondShown() const { return m_bSecondShown; }
  // Both panes go with the splitter, the hidden one too.
  BOOL DestroyWindow() override;

  BOOL m_bSecondShown = FALSE;
};

// The closing bar: a child dialog of template 194 whose buttons' commands
// go to the frame.
class CShopCloseBar : public CDialog {
 public:
  CShopCloseBar();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}
  int32_t Height() const;
};

// What the flyout buttons show: the group's last command, and the zoom
// switch (1 after zoom in, 0 after zoom out).
struct ShopFlyoutStateRec {
  class CShopFrame* frame;
  UINT lastZoom;
  UINT lastShape;
  UINT last3D;
  int32_t zoomIn;
};
extern ShopFlyoutStateRec ShopFlyoutState;

class CShopFrame : public WHalvoSDIFrameWnd {
  DECLARE_DYNCREATE(CShopFrame)

 public:
  CShopFrame();
  ~CShopFrame() override;

  BOOL OnCreateClient(LPCREATESTRUCTA lpcs, CCreateContext* pContext) override;
  void RecalcLayout(BOOL bNotify = TRUE) override;
  void ActivateFrame(int nCmdShow = -1) override;
  // "[object] - scene - " + the frame's title, from the workshop's
  // document whether or not a view is active yet.
  void OnUpdateFrameTitle(BOOL bAddToTitle) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

  // The 3D pane shown or hidden.
  void ShowPreviewPane(BOOL show);
  // Asks the document (CanLeave) and, when it agrees, gives the scene frame
  // its place back and ends the editing period.  TRUE when the workshop may
  // close.
  BOOL LeaveWorkshop();

  CShopSplitter* Splitter() const { return m_pSplitter; }
  CShopCloseBar* CloseBar() const { return m_pCloseBar; }
  CShopToolbox* Toolbox() const { return m_pToolbox; }
  CStatusBar* StatusBar() const { return m_pStatusBar; }
  int32_t CloseMode() const { return m_nCloseMode; }
  CShopDoc* ShopDocument();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCTA lpcs);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnNcDestroyMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL RunCommand(UINT nID);
  BOOL UpdateCommand(UINT nID, CCmdUI* ui);

  CShopSplitter* m_pSplitter = nullptr;
  int32_t m_nCloseMode = 0;
  CShopCloseBar* m_pCloseBar = nullptr;
  CShopToolbox* m_pToolbox = nullptr;
  CStatusBar* m_pStatusBar = nullptr;
};

// The point toolbox: a floating dialog of template 142 whose buttons
// (1005-1010) send their commands to the document.  Esc leaves it open.
class CShopToolbox : public CDialog {
 public:
  CShopToolbox();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}
  void SetDocument(CShopDoc* doc) { m_pDocument = doc; }
  CShopDoc* Document() const { return m_pDocument; }

 private:
  CShopDoc* m_pDocument = nullptr;
};
