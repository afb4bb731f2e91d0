// The views host dialog (template 186): the views dialog as its one page
// (caption 263), the open views in combo 1037 and Apply (1067).  Choosing
// another view reloads the page, dropping unapplied changes; a combo text
// that names no view keeps the previous view and puts the combo back on
// its entry.  OK applies; Cancel does not.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "app/dialogs/viewsdlgpage.h"
#include "suite/ui/tabdlg.h"

enum : int {
  IDD_VIEWS_HOST = 186,
  IDC_VIEWS_TABS = 1015,
  IDC_VIEWS_APPLY = 1067,
  IDC_VIEWS_COMBO = 1037,
  IDS_VIEWS_CAPTION = 263,
};

class CViewsHostDlg : public CDlgHlp {
 public:
  CViewsHostDlg(View3D* view, CWnd* pParentWnd);
  ~CViewsHostDlg() override;
  CViewsHostDlg(const CViewsHostDlg&) = delete;
  CViewsHostDlg& operator=(const CViewsHostDlg&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;

  void EnableApply(BOOL on);
  void Apply();
  // The view named by the combo's selected entry becomes the edited one.
  void OnViewChosen();

  View3D* View() const { return m_view; }
  CViewsDlg2* Page() const { return m_page; }

 protected:
  afx_msg void OnDestroy();
  afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
  afx_msg void OnApplyButton();
  DECLARE_MESSAGE_MAP()

 private:
  // Selects the combo entry of the view (entry 0 when none matches).
  void SelectViewEntry(View3D* view);

  View3D* m_view;
  CViewsDlg2* m_page;
  TabDlgPage m_pageTable[1] = {};
};

// Runs the host modally for the view, without a parent (the views
// dialog support's runDialog).
void ViewsRunDialog(View3D* view);
// The host while ViewsRunDialog runs it, else null.
CViewsHostDlg* ViewsDialogRunning();
// Ends a running host (its window destroyed, nothing written back);
// nothing when none runs.
void ViewsDialogClose();
