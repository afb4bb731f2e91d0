// The environment dialog (template 133): the environment, backdrop and sky
// pages in a tab control (1015), with Apply (1036) that puts the pages'
// changes into the scene without closing.  The tab last selected is
// remembered for the rest of the run; a dialog made for one page opens at
// that page.
#pragma once

#include <cstdint>

#include "app/dialogs/backdroppage.h"
#include "app/dialogs/dlghlp.h"
#include "app/dialogs/envpage.h"
#include "app/dialogs/skypage.h"
#include "suite/ui/tabdlg.h"

enum : int {
  IDD_ENV_HOST = 133,
  IDC_ENV_TABS = 1015,
  IDC_ENV_APPLY = 1036,
  IDS_ENV_CAPTION_FIRST = 273,  // environment, backdrop, sky
};

// What the host needs of the views; unset hooks do nothing (0).
struct EnvHostHooks {
  // Invalidates every view.
  void (*invalidateAllViews)();
  // Redraws one view that needs it; 0 when none did.
  int32_t (*refreshOneView)();
};
extern EnvHostHooks gEnvHostHooks;

class CTabHostDlg133 : public CDlgHlp {
 public:
  // `page`: the tab shown first (0 environment, 1 backdrop, 2 sky); -1
  // the one last selected.
  explicit CTabHostDlg133(CWnd* pParentWnd = nullptr, int page = -1);
  ~CTabHostDlg133() override;
  CTabHostDlg133(const CTabHostDlg133&) = delete;
  CTabHostDlg133& operator=(const CTabHostDlg133&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void EnableApply(BOOL on);
  void OnApply();

  CBackdropPage* BackdropPage() const { return m_backdrop; }
  CEnvPage* EnvPage() const { return m_env; }
  CSkyPage* SkyPage() const { return m_sky; }
  static int sRememberedTab;

 protected:
  afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
  afx_msg void OnDestroy();
  afx_msg void OnApplyCommand();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyPages();

  CBackdropPage* m_backdrop;
  CEnvPage* m_env;
  CSkyPage* m_sky;
  TabDlgPage m_table[3] = {};
};
