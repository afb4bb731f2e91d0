// WProdDialog, WProdSheet and WProdPage: dialogs, property sheets and
// property pages with context help and per-control context menus.
//
// Help comes from the application's help file through WinHelp, driven by
// the help tables (resources of type 0x1000 of the library's resource
// handle) named by the object's help key, its dialog's template number:
//   - a table whose first value is 0 holds the dialog's topic second, and
//     its control list starts at byte 8;
//   - otherwise the list starts at byte 0 and the dialog id is the topic.
// The list holds {control id, topic} pairs ending with control id 0.
//
// A right click on a control shows that control's submenu of the context
// menu resource (the caller's ControlMenuTable maps control ids to submenu
// indices), with "What's This?" (command 53461) appended; a control without
// an entry gets a menu of that item alone.  A right click on a label
// without id (0xFFFF) counts as one on the control after it in Z order.
// The three classes share one implementation of the menu and the help.
#pragma once

#include "suite/ui/propsheet.h"
#include "suite/ui/wdialog.h"

// The class framework's ask for a command's help (answered 1: handled).
#ifndef WM_COMMANDHELP
#define WM_COMMANDHELP 0x0365
#endif

// The product dialogs' commands: the dialog's own help (also the system
// menu item) and What's This help.
constexpr UINT ID_PROD_DIALOGHELP = 53460;
constexpr UINT ID_PROD_WHATSTHIS = 53461;
// Their texts in the resource library.
constexpr UINT IDS_PROD_WHATSTHIS = 21831;
constexpr UINT IDS_PROD_DIALOGHELP = 21832;
// The control of a layout template that marks a sheet's page area.
constexpr const char* kProdPageMarker = "HalvoPage";

// One entry of a caller's control-menu list: a control id and the index of
// its submenu in the context-menu resource.  A list ends with control id 0.
struct ControlMenuTable {
  UINT nControlId;
  UINT nSubMenu;
};

// WinHelp with HELP_CONTEXTMENU and the control list of the dialog's help
// table, for the window.  Nothing without a table.  Returns 0.
int ProdHelpContextMenu(HWND hWnd, UINT nDialogId);

class WProdDialog : public WDialog {
  DECLARE_DYNAMIC(WProdDialog)

 public:
  // The dialog of the template; the context menus of menu resource
  // nContextMenuId (0: none) chosen by pControlMenus (kept by the caller;
  // null: none); bHelpInSystemMenu adds the dialog-help item to the system
  // menu.  The help key is the template number.
  WProdDialog(LPCSTR lpszTemplateName, UINT nContextMenuId, const ControlMenuTable* pControlMenus,
              BOOL bHelpInSystemMenu, CWnd* pParentWnd = nullptr);
  WProdDialog(UINT nIDTemplate, UINT nContextMenuId, const ControlMenuTable* pControlMenus, BOOL bHelpInSystemMenu,
              CWnd* pParentWnd = nullptr);
  ~WProdDialog() override;

  // Nothing beyond the base.
  void DoDataExchange(CDataExchange* pDX) override;

  // WM_CONTEXTMENU (the window clicked, the screen point): see the file
  // comment; the clicked control is remembered.  A click on the dialog
  // itself away from every control gets the default processing.
  virtual void OnControlContextMenu(CWnd* pWnd, CPoint point);
  // Lets a derived class change a control's menu before it is shown (the
  // point, the control id, the submenu); nothing here, 0.
  virtual int AdjustContextMenu(int x, int y, UINT nControlId, HMENU hMenu);

  DWORD m_dwReserved1;
  UINT m_nContextMenuId;
  DWORD m_dwReserved2;
  const ControlMenuTable* m_pControlMenus;
  UINT m_nClickedId;  // the control of the last context-menu click
  HWND m_hClicked;
  BOOL m_bHelpInSystemMenu;
  DWORD m_dwReserved3;

 protected:
  // The default creation, then the library's dialog font, the context-help
  // style and (with m_bHelpInSystemMenu) string 21832 as command 53460 in
  // the system menu.
  afx_msg int OnCreate(LPCREATESTRUCTA lpCreateStruct);
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHelpMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSysCommandMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDialogHelp();
  afx_msg void OnWhatsThis();
  afx_msg void OnHelpButton();

  DECLARE_MESSAGE_MAP()
};

class WProdSheet : public WPropertySheet {
  DECLARE_DYNAMIC(WProdSheet)

 public:
  // A sheet as WPropertySheet's, with the context menus and system-menu
  // item of WProdDialog; nLayoutTemplate (0: none) names a dialog template
  // whose title, rectangle and controls the sheet takes (the control whose
  // text is exactly "HalvoPage" marks the tab row and page area).
  WProdSheet(UINT nIDCaption, UINT nContextMenuId, const ControlMenuTable* pControlMenus, BOOL bHelpInSystemMenu,
             UINT nLayoutTemplate, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  WProdSheet(LPCSTR pszCaption, UINT nContextMenuId, const ControlMenuTable* pControlMenus, BOOL bHelpInSystemMenu,
             UINT nLayoutTemplate, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~WProdSheet() override;

  virtual void DoDataExchange(CDataExchange* pDX);
  virtual void OnControlContextMenu(CWnd* pWnd, CPoint point);
  virtual int AdjustContextMenu(int x, int y, UINT nControlId, HMENU hMenu);

  UINT m_nHelpId;  // the help key: the layout template, 0 without one
  UINT m_nContextMenuId;
  DWORD m_dwReserved1;
  const ControlMenuTable* m_pControlMenus;
  UINT m_nClickedId;
  HWND m_hClicked;
  BOOL m_bHelpInSystemMenu;
  UINT m_nLayoutTemplate;
  DWORD m_dwReserved2;

 protected:
  // The base sheet's creation (-1 when it fails), the context-help style,
  // the system-menu item, then the layout template (ApplyLayoutTemplate).
  afx_msg int OnCreate(LPCREATESTRUCTA lpCreateStruct);
  // Takes title, rectangle and controls of the layout template: see the
  // class comment.  Without the marker the tab row and pages stay.
  void ApplyLayoutTemplate();
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHelpMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSysCommandMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDialogHelp();
  afx_msg void OnWhatsThis();
  // Help (57669): the help topic of the current page's dialog.
  afx_msg void OnSheetHelp();

  DECLARE_MESSAGE_MAP()
};

class WProdPage : public WPropertyPage {
  DECLARE_DYNAMIC(WProdPage)

 public:
  // The page of the template (its number, low 16 bits, is the help key),
  // with the context menus as WProdDialog's, a value kept for the caller
  // and the tab's caption id.
  WProdPage(UINT nIDTemplate, UINT nContextMenuId, const ControlMenuTable* pControlMenus, LONG nPageValue,
            UINT nIDCaption = 0);
  WProdPage(LPCSTR lpszTemplateName, UINT nContextMenuId, const ControlMenuTable* pControlMenus, LONG nPageValue,
            UINT nIDCaption = 0);
  ~WProdPage() override;

  virtual void OnControlContextMenu(CWnd* pWnd, CPoint point);
  virtual int AdjustContextMenu(int x, int y, UINT nControlId, HMENU hMenu);
  // Reserved for derived pages; nothing here.
  virtual void OnPageReserved(UINT nCode, WPARAM wParam, LPARAM lParam);

  UINT m_nDialogId;
  UINT m_nContextMenuId;
  DWORD m_dwReserved1;
  const ControlMenuTable* m_pControlMenus;
  UINT m_nClickedId;
  HWND m_hClicked;
  LONG m_nPageValue;

 protected:
  afx_msg LRESULT OnCommandHelp(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHelpMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnWhatsThis();

  DECLARE_MESSAGE_MAP()
};
