// WPropertyPage and WPropertySheet: the UI library's property page and
// sheet.
//
// The page takes its template from a module its callback may name, can
// route its messages to a callback as a rollup does, and answers help from
// the suite's help tables.  The sheet chooses which standard buttons it
// shows (modeless sheets included) and passes OK and Apply to every page.
// The product sheet and page derive from them.
#pragma once

#include "platform/mfc/propsheet.h"
#include "suite/ui/rollup.h"

class WPropertyPage : public CPropertyPage {
  DECLARE_DYNAMIC(WPropertyPage)

 public:
  // As the class framework's page; no callback.
  explicit WPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
  explicit WPropertyPage(LPCSTR lpszTemplateName, UINT nIDCaption = 0);
  ~WPropertyPage() override;

  // Makes the page modelessly from the template: a null parent becomes the
  // application's main window; the template is stored and a numeric one is
  // the help id when none was set; the module is GetResourceInstance(), else
  // the library's resource handle.  PostNcDestroy follows when no window was
  // attached.  TRUE when a window was made.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd);
  BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd);
  // The same with the callback stored first.
  BOOL Create(UINT nIDTemplate, CWnd* pParentWnd, RollupCallback pfnCallback);
  BOOL Create(LPCSTR lpszTemplateName, CWnd* pParentWnd, RollupCallback pfnCallback);
  // Create with the stored template and parent.
  BOOL CreateFromMembers();

  void SetCallback(RollupCallback pfnCallback) { m_pfnCallback = pfnCallback; }
  RollupCallback GetCallback() const { return m_pfnCallback; }

  // TRUE when the page has a window or CreateFromMembers made one.
  BOOL OnSetActive() override;
  // A modal run of the template from GetTemplateInstance().
  INT_PTR DoModal() override;
  // Nothing.
  void DoDataExchange(CDataExchange* pDX) override;
  // Without a callback the class framework's route.  With one: WM_INITDIALOG
  // first gets the default processing; then the callback's non-zero answer
  // is the result, and a 0 gets the default processing (for WM_INITDIALOG
  // a second one).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // The module the callback names for WM_ROLLUP_TEMPLATEMODULE; null
  // without a callback (the library's resource handle).
  virtual HINSTANCE GetResourceInstance() const;
  // GetResourceInstance(), else the library's resource handle.
  HINSTANCE GetTemplateInstance() const override;

  // The template number (the help table and context id): the template's
  // number, else the help id.
  UINT GetTemplateNumber() const;

  RollupCallback m_pfnCallback;

 protected:
  // Help button (9): the help context of the template number.
  afx_msg void OnHelpButton();
  // WM_HELP and WM_CONTEXTMENU: the control help of the template's table;
  // 0 without an application object, else 1.
  afx_msg LRESULT OnHelpMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()
};

class WPropertySheet : public CPropertySheet {
  DECLARE_DYNAMIC(WPropertySheet)

 public:
  // The standard buttons of m_nButtons.
  static constexpr int kButtonOk = 1, kButtonCancel = 2, kButtonHelp = 4, kButtonApply = 8;

  // As the class framework's sheet; every button shown (15).
  explicit WPropertySheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  explicit WPropertySheet(LPCSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
  ~WPropertySheet() override;

  // The last release of an automation reference: deletes the object.
  virtual void OnFinalRelease();

  // Bit 0 OK (1), bit 1 Cancel (2), bit 2 Help (57669), bit 3 Apply (59904).
  void SetButtons(int mask) { m_nButtons = mask; }
  int GetButtons() const { return m_nButtons; }

  // 1 with the page of exactly that class written out; otherwise 0 with the
  // last page examined (null without pages).
  BOOL FindPageByClass(const CRuntimeClass* pClass, CPropertyPage** ppPage) const;
  // Sends the message to every page that has a window; for the messages
  // that tabbed dialogs AND (TabDlgBroadcastAnds) 1 ANDed with every
  // answer, else 0.
  LRESULT BroadcastToPages(UINT message, WPARAM wParam, LPARAM lParam);

  // OK and Apply answer through their handlers: the WM_COMMAND result is
  // theirs, not the framework's "handled".
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  int m_nButtons;

 protected:
  // The framework's creation and layout as for a modal sheet (the modeless
  // flag cleared around each), the buttons shown by m_nButtons between
  // them.  -1 when the creation fails.
  afx_msg int OnCreate(LPCREATESTRUCTA lpCreateStruct);
  // OK: the current page's OnKillActive may refuse (0); otherwise IDOK is
  // broadcast to the pages; a modeless sheet answers the ANDed result, a
  // modal one ends with IDOK.
  virtual LRESULT OnOKCommand();
  // Apply: the same refusal; 59904 is broadcast and the ANDed result is the
  // answer.
  virtual LRESULT OnApplyCommand();
  // Shows or hides OK, Cancel, Help and Apply by m_nButtons.
  void ShowStandardButtons();

  DECLARE_MESSAGE_MAP()
};
