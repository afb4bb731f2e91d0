// WDialog: the dialog base class of the UI library.
//
// Adds to CDialog a module chosen per class from which the template and
// texts come (GetResourceInstance; null means the current resource handle),
// modal and modeless creation through the library's own dialog procedure
// (WDialogProc), a title kept with the object, and tool tips for the
// dialog's controls whose texts the dialog owns.
//
// Rollups, rollup groups and the product dialogs derive from it.
#pragma once

#include <deque>

#include "platform/mfc/cstring.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/tooltip.h"

class WDialog : public CDialog {
  DECLARE_DYNAMIC(WDialog)

 public:
  // No template and no parent; dialog id 0 (for classes that make their
  // window with Create).
  WDialog();
  // Dialog id = the template number (low 16 bits), or the name's value.
  WDialog(UINT nIDTemplate, CWnd* pParentWnd);
  WDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd);
  // No parent; a caption id other than 0 sets the title from that string of
  // the current resource handle (at most 255 characters).
  WDialog(UINT nIDTemplate, UINT nIDCaption);
  WDialog(LPCSTR lpszTemplateName, UINT nIDCaption);
  ~WDialog() override;

  // Deletes the object (the last release of an automation reference).
  virtual void OnFinalRelease();

  // Modal run from the template in GetTemplateInstance() through
  // WDialogProc; -1 when the template is missing.
  INT_PTR DoModal() override;
  // Modeless: a null parent becomes the thread's main window; a numeric
  // template becomes the help id when that is still 0; the dialog gets
  // initValue with WM_INITDIALOG.  TRUE when a window was made; when none
  // was and the object was never attached, PostNcDestroy is called (a
  // window that went at its creation had it called already).
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr, LPARAM initValue = 0);
  BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd = nullptr, LPARAM initValue = 0);

  // The base, then the tool-tip control; always TRUE.
  BOOL OnInitDialog() override;
  // Relays mouse messages of child windows to the tool tips, then the base.
  BOOL PreTranslateMessage(MSG* pMsg) override;
  // Nothing; derived classes call it first.
  void DoDataExchange(CDataExchange* pDX) override;

  // The module that holds this dialog's template; null stands for the
  // current resource handle (or, for a template in memory, the current
  // instance handle).
  virtual HINSTANCE GetResourceInstance() const;
  // GetResourceInstance(), else the current resource handle (the current
  // instance handle for a template in memory without a name).
  HINSTANCE GetTemplateInstance() const override;

  // WM_SETFONT of the dialog's window, before the window system's default
  // handling keeps the font; nothing here.
  virtual void OnSetFont(HFONT hFont);

  // The title from the template's caption; an empty caption (or a missing
  // template) gives the library's untitled text.
  void LoadTitleFromTemplate();

  // Tool tips (0 when there is no tool-tip control with a window).
  int AddToolTip(UINT nIDCtl, UINT nIDString);
  int AddToolTip(CWnd* pWnd, UINT nIDString);
  // Pairs of the two arrays up to the first control id 0; 1 with a control.
  int AddToolTips(const UINT* pCtlIds, const UINT* pStringIds);
  // Every "Button" child gets the text after the first line feed of the
  // string numbered by its control id.
  int AddButtonToolTips();

  CString m_strTitle;
  UINT m_nDialogId;
  CToolTipCtrl* m_pToolTip;
  // The texts handed to the tool tips, in the order added; a deque keeps
  // each text where it is while more are added.
  std::deque<CString> m_toolTipTexts;

 protected:
  // Deletes the tool-tip control and the texts, then the default handling.
  afx_msg void OnDestroy();

  DECLARE_MESSAGE_MAP()
};

// The dialog procedure of every WDialog: WM_SETFONT (OnSetFont) and
// WM_INITDIALOG (OnInitDialog, whose result it answers) only, 0 for the
// others.  The object is the one attached to the window; a child-style
// dialog without one uses its parent's.  The call runs with the thread's
// current-message record set to the message; a handler that throws ends
// the dialog with IDABORT (3) and the message answers 0.
INT_PTR WDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
