// CDlgHlp and CRollupHlp: the bases of the application's dialogs, tab
// pages and rollups.  They add context help and nothing else: a right
// click pops up the help menu (submenu 0 of menu 294), whose one command
// (53289) shows the popup topic of the control under the click; CDlgHlp
// also answers WM_HELP (F1, the caption's help button) for a control.
// Topics are numbered (help id << 16) + control id, the help id being the
// low 16 bits of the template (or rollup) number and control id 0 the
// dialog as a whole.
#pragma once

#include "platform/mfc/dialog.h"
#include "suite/ui/rollup.h"

// The help menu and its command.
enum : UINT { kHelpMenu = 294, kCmdControlHelp = 53289 };
// The text shown when the help viewer cannot be started.
enum : UINT { kHelpFailedText = 61703 };

// The class library's window help: cancels any mode and capture in the
// window and its top-level parent, then asks the help viewer, for the
// top-level parent, for `data` with `command` in the application's help
// file (the program's path with ".HLP" for its extension, unless the
// application names another).  A viewer that fails shows text 61703.
// FALSE then.
BOOL DlgHlpWinHelp(HWND window, DWORD data, UINT command);
// The help file the window help asks for.
std::string DlgHlpHelpFilePath();

class CDlgHlp : public CDialog {
  DECLARE_DYNCREATE(CDlgHlp)

 public:
  CDlgHlp();
  CDlgHlp(UINT nIDTemplate, CWnd* pParentWnd);
  ~CDlgHlp() override;

  // The position of the last right click: screen coordinates from the
  // right click, client coordinates after the help command.
  POINT m_helpPoint{};

  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnControlHelp();

 protected:
  DECLARE_MESSAGE_MAP()
};

class CRollupHlp : public WRollup {
 public:
  // The eight arguments go to WRollup unchanged.
  CRollupHlp(WGroup* pGroup, int nRollupId, int nTemplateId, int nCommandId, int nHelpId, int nUserWord,
             BOOL bSizable, BOOL bKeepFocus);
  ~CRollupHlp() override;

  POINT m_helpPoint{};

  // Shows the help menu wherever the click lands.
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnControlHelp();
  // F1 in the rollup (a numbox's Help passes its request up here too):
  // the control's topic, as CDlgHlp gives it.  The rollup base's own help
  // asks for a help table the application's rollups do not have.
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);

 protected:
  DECLARE_MESSAGE_MAP()
};
