// The property tab dialog (template 215): one page chosen by the mode, the
// preferences page (any mode but 2) or the workshop options page (mode 2).
// OK applies the page; Cancel restores what the workshop page changed at
// once.  The remembered tab index is brought back within the one page.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "app/dialogs/prefspage.h"
#include "app/dialogs/shopoptspage.h"
#include "suite/ui/tabdlg.h"

enum : int {
  IDD_PROP_TAB = 215,
  IDC_PROP_TAB_TABS = 1015,
  IDS_PROP_TAB_PREFS = 271,
  IDS_PROP_TAB_SHOP = 272,
  kPropTabShopMode = 2,
};

class CPropTabDlg : public CDlgHlp {
 public:
  CPropTabDlg(int32_t mode, CWnd* pParentWnd);
  ~CPropTabDlg() override;
  CPropTabDlg(const CPropTabDlg&) = delete;
  CPropTabDlg& operator=(const CPropTabDlg&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CPrefsPage101* PrefsPage() const { return m_prefs; }
  CShopOptionsPage* ShopPage() const { return m_shop; }
  static int sRememberedTab;

 protected:
  afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CPrefsPage101* m_prefs = nullptr;
  CShopOptionsPage* m_shop = nullptr;
  int32_t m_shopMode = 0;
  int32_t m_pageCount = 1;
  TabDlgPage m_table[1] = {};
};
