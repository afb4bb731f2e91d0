// CPropertyPage and CPropertySheet: a dialog of several pages behind a row
// of tabs, with the standard buttons OK, Cancel, Apply and Help.
//
// A page is a child dialog made from its own template when it is first
// shown (OnSetActive); the template's style is made a child control parent
// (WS_CHILD | DS_CONTROL) when the page is made inside a window, so the
// sheet's keyboard handling walks into the page's controls.  A page keeps
// its window until the sheet goes.
//
// A sheet needs no template of its own: its window is a dialog made from a
// bare template built in memory, and on WM_CREATE it makes the tab row and
// the buttons (BuildSheet), then sizes itself for the largest page and
// shows the start page (LayoutSheet).  DoModal runs it modally (IDOK or
// IDCANCEL, -1 when it cannot be made); Create makes it modeless, which
// sets m_bModeless: a modeless sheet keeps its buttons hidden and leaves no
// room for them.  The pages stay owned by the caller.
#pragma once

#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/tabctrl.h"

// The sheet's standard controls.
#define ID_HELP 0xE145        // the Help button (57669)
#define ID_APPLY_NOW 0xEA00   // the Apply button (59904)
#define AFX_IDC_TAB_CONTROL 0x3020  // the tab row

class CPropertySheet;

class CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)

 public:
  // The page of a template; the tab shows string nIDCaption of the current
  // resource handle, or without one the template's caption.
  explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit CPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
  ~CPropertyPage() override;

  // The page becomes the sheet's current page: the window is made on the
  // first call (a child of m_pParentWnd from the template of
  // GetTemplateInstance()).  TRUE when the page has a window.
  virtual BOOL OnSetActive();
  // The page is about to stop being current: UpdateData(TRUE)'s answer;
  // FALSE keeps it current.
  virtual BOOL OnKillActive();
  // OK or Apply of the sheet: OnOK, then the page counts as unmodified.
  // FALSE stops the sheet's OK or Apply.
  virtual BOOL OnApply();
  // OK and Cancel of the sheet reach every page with a window; in a sheet
  // the page does nothing (the sheet ends, not the page); a page outside a
  // sheet (run as a dialog of its own) ends as CDialog does.
  void OnOK() override;
  void OnCancel() override;

  // Marks the page changed (or not); the sheet's Apply button is enabled
  // while any of its pages is changed.
  void SetModified(BOOL bChanged = TRUE);
  BOOL IsModified() const { return m_bModified; }

  // The sheet holding the page; null before AddPage.
  CPropertySheet* GetSheet() const { return m_pSheet; }
  // The tab's text (see the constructors); empty when neither exists.
  CString GetTabText() const;
  // The template's size in pixels for its own font (as the page will be
  // made); FALSE when the template is missing or bad.
  BOOL GetTemplatePixelSize(SIZE* size) const;

  UINT m_nIDCaption;
  CString m_strCaption;  // set by the caller: used before the caption id and the template

 protected:
  // Stores a template name (copied) or number; a number is the help id when
  // none was set.
  void SetTemplate(LPCSTR lpszTemplateName);
  // Makes the page window from the template of the module through the
  // creation hook (the class library's dialog procedure), a child of the
  // parent when there is one.  *hookConsumed tells whether a window was
  // attached to the object.  Null when nothing was made.
  HWND CreatePageWindow(HINSTANCE instance, LPCSTR lpszTemplateName, HWND parent, BOOL* hookConsumed);

 private:
  friend class CPropertySheet;
  CPropertySheet* m_pSheet;
  BOOL m_bModified;
  CString m_strTemplate;  // a template given by name, kept here
};

class CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)

 public:
  CPropertySheet();
  // A sheet with a caption (string id of the current resource handle, or
  // text), owned by the parent (null: the application's main window), that
  // starts at page iSelectPage.
  explicit CPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit CPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  // Destroys the sheet's window when it still has one.
  ~CPropertySheet() override;

  // Appends a page (and its tab when the sheet has a window; the first page
  // of an empty sheet is shown at once).  Null is ignored.
  void AddPage(CPropertyPage* pPage);
  int GetPageCount() const { return int(m_pages.size()); }
  // Null for an index out of range.
  CPropertyPage* GetPage(int nPage) const;
  int GetPageIndex(const CPropertyPage* pPage) const;  // -1 when not held
  // The current page (the start page before the window exists, the last
  // current page after it has gone).
  int GetActiveIndex() const;
  CPropertyPage* GetActivePage() const;
  // Makes the page current: the current page's OnKillActive may refuse, and
  // the new page's OnSetActive may fail; FALSE then, and nothing changes.
  // Without a window it chooses the start page.
  BOOL SetActivePage(int nPage);
  BOOL SetActivePage(CPropertyPage* pPage);

  // The caption (also on the window when there is one).
  void SetTitle(LPCSTR lpszText);
  CTabCtrl* GetTabControl() { return &m_tabRow; }

  // Runs the sheet modally: IDOK or IDCANCEL; -1 when it cannot be made.
  virtual INT_PTR DoModal();
  // Makes the sheet modeless (m_bModeless set), owned by the parent.  The
  // style (DWORD)-1 stands for a visible popup with caption and system menu.
  // FALSE when no window was made.
  virtual BOOL Create(CWnd* pParentWnd = nullptr, DWORD dwStyle = DWORD(-1), DWORD dwExStyle = 0);
  // Ends the sheet: a modal run answers nEndID; a modeless sheet is destroyed.
  void EndDialog(int nEndID);

  // Called at WM_INITDIALOG; TRUE lets the window system put the focus on
  // the first tab stop (the current page's first control).
  virtual BOOL OnInitDialog();

  BOOL m_bModeless;
  CString m_strCaption;
  CWnd* m_pParentWnd;

 protected:
  // WM_CREATE: the default handling, BuildSheet (a failure answers -1),
  // then LayoutSheet.
  afx_msg int OnCreate(LPCREATESTRUCTA lpCreateStruct);
  // The caption, the tab row with one tab per page and the four standard
  // buttons (hidden and disabled on a modeless sheet; Apply disabled until
  // a page is modified).  FALSE when a control cannot be made.
  virtual BOOL BuildSheet();
  // Sizes the page area from the largest page, places the tab row around
  // it and the buttons below it (no row on a modeless sheet), sizes the
  // window to fit, centres it on its owner and shows the start page.
  virtual void LayoutSheet();

  // The standard buttons.  OK: the current page's OnKillActive, then every
  // page's OnApply (a FALSE stops), then the sheet ends with IDOK.  Cancel:
  // every page's OnCancel, then IDCANCEL.  Apply: OnKillActive, then
  // OnApply of every page.  Help: passed to the current page as its
  // WM_COMMAND ID_HELP.
  afx_msg void OnOK();
  afx_msg void OnCancel();
  afx_msg void OnApplyNow();
  afx_msg void OnHelp();
  afx_msg void OnTabSelChanging(NMHDR* pNotifyStruct, LRESULT* pResult);
  afx_msg void OnTabSelChange(NMHDR* pNotifyStruct, LRESULT* pResult);
  afx_msg void OnDestroy();

  // The page area in client coordinates (empty before the layout).
  RECT m_rcPage;
  CTabCtrl m_tabRow;

  DECLARE_MESSAGE_MAP()

 private:
  friend class CPropertyPage;
  using CWnd::Create;
  // Shows page nPage in the page area (made by its OnSetActive) and hides
  // the one before; no OnKillActive.  FALSE when OnSetActive fails.
  BOOL ActivatePage(int nPage);
  // Enables Apply while any page is modified.
  void UpdateApplyButton();
  // The owner a run or a modeless sheet gets.
  HWND OwnerWindow() const;
  // The bare template of the window.
  std::vector<BYTE> SheetTemplate(DWORD style, DWORD exStyle) const;

  std::vector<CPropertyPage*> m_pages;
  int m_nStartPage;
  int m_nActive;  // -1 while no page is shown
};
