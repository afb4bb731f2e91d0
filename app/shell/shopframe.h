// CShopFrame: the workshop's main window while it is open.  It takes the
// scene frame's place and size; its client area is a splitter with the 2D
// view (left) and the 3D preview (right); below them the closing bar
// (template 194: OK, Cancel and the check box that applies the change to
// every key) and the status bar.  Its own tool bars are made from bars.cfg
// like the scene frame's (only bar 283 is shown here), and the preview's
// tool rollup (262) sits in rollup group 3 of the program's rollup manager
// while the frame lives.  It carries the editor's tool commands and leaves
// the workshop through the document (LeaveWorkshop).
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "app/edit/tlkeyfwd.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/splitter.h"
#include "suite/ui/frames.h"

class CCmdUI;
class CShopDoc;
class CShopToolbox;
class CStatusBar;
class CToolRollup;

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
  CToolRollup* ToolRollup() const { return m_pToolRollup; }
  int32_t CloseMode() const { return m_nCloseMode; }
  CShopDoc* ShopDocument();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCTA lpcs);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnNcDestroyMsg(WPARAM wParam, LPARAM lParam);
  // F1 in the workshop (its drawing, its preview, its bars): the
  // workshop's page.
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL RunCommand(UINT nID);
  BOOL UpdateCommand(UINT nID, CCmdUI* ui);

  CShopSplitter* m_pSplitter = nullptr;
  int32_t m_nCloseMode = 0;
  CShopCloseBar* m_pCloseBar = nullptr;
  CShopToolbox* m_pToolbox = nullptr;
  CStatusBar* m_pStatusBar = nullptr;
  CToolRollup* m_pToolRollup = nullptr;
};

// The bitmap of a name through the resource library's name table of the
// toolbox's bitmaps (raw data 142: each entry a name, a zero byte and a
// 16-bit bitmap number; names compare without case).  Null when the name
// or its bitmap is missing.
HBITMAP ShopLoadNamedBitmap(HINSTANCE instance, const char* name);

// A bitmap button of the point toolbox: four bitmaps named after its
// caption with the suffixes "U" (up), "D" (down), "F" (focus) and "X"
// (disabled).  Button 1005 shows the down bitmap while the arrow adds
// points and button 1006 while the delete-points tool is current, so each
// shows its mode without being held.
class CShopToolButton : public CFourStateButton {
 public:
  enum { kUp = 0, kDown = 1, kFocus = 2, kDisabled = 3 };
  // Subclasses the parent's control of that id, loads the bitmaps its
  // caption names and sizes the button to its up bitmap.  FALSE without
  // the control or its up bitmap.
  BOOL AutoLoad(UINT nID, CWnd* pParent);
  // The mode of the button's command is on now.
  BOOL ShowsActiveMode() const;
  // The bitmap (kUp ... kDisabled) a draw in that item state shows: down
  // when pressed or showing its mode while enabled, else focus when
  // focused, else disabled when disabled, else up; a missing bitmap falls
  // back to the next choice, in the end to up.
  int BitmapFor(UINT itemState) const;
  // Copies the chosen bitmap, unscaled, onto the item's rectangle.
  void DrawItem(const DRAWITEMSTRUCT* dis);
};

// The point toolbox: a floating dialog of template 142 whose buttons
// (1005-1010) send their commands to the document; the first four are
// bitmap buttons.  Esc leaves it open.
class CShopToolbox : public CDlgHlp {
 public:
  enum { kBitmapButtons = 4 };
  CShopToolbox();
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}
  void SetDocument(CShopDoc* doc) { m_pDocument = doc; }
  CShopDoc* Document() const { return m_pDocument; }
  // The bitmap button of control 1005 ... 1008; null for other ids.
  CShopToolButton* Button(UINT nID);
  // Placed in the 2D view once, on its first showing; the user's moves
  // are kept after it.
  bool placed = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CShopToolButton m_buttons[kBitmapButtons];
  CShopDoc* m_pDocument = nullptr;
};
