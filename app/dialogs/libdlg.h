// The object library dialog (template 134): a modal tab dialog whose tab
// control (1015) holds the camera, light and prop library pages.  The tab
// last selected is remembered for the rest of the run.  OK, Cancel and the
// close button (1012) end it only while every page is idle; the pages
// apply nothing on close, since every change was made when asked for.
#pragma once

#include <cstdint>

#include "app/dialogs/dlghlp.h"
#include "app/dialogs/libpages.h"
#include "suite/ui/tabdlg.h"

enum : int {
  IDD_LIBRARY_HOST = 134,
  IDC_LIB_TABS = 1015,
  IDC_LIB_HOST_ADD = 1010,
  IDC_LIB_HOST_CLOSE = 1012,
  IDS_LIB_CAPTION_CAMERAS = 61648,
  IDS_LIB_CAPTION_LIGHTS = 61650,
  IDS_LIB_CAPTION_PROPS = 61649,
};

class CLibraryHostDlg : public CDlgHlp {
 public:
  explicit CLibraryHostDlg(CWnd* pParentWnd);
  ~CLibraryHostDlg() override;
  CLibraryHostDlg(const CLibraryHostDlg&) = delete;
  CLibraryHostDlg& operator=(const CLibraryHostDlg&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CLightLibPage* LightPage() const { return m_lights; }
  CCameraLibPage* CameraPage() const { return m_cameras; }
  CPropLibPage* PropPage() const { return m_props; }
  // The tab the next dialog opens on.
  static int sRememberedTab;

 protected:
  afx_msg void OnTabChange(NMHDR* header, LRESULT* result);
  afx_msg void OnAdd();
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  bool AllIdle() const;

  CLightLibPage* m_lights;
  CCameraLibPage* m_cameras;
  CPropLibPage* m_props;
  TabDlgPage m_table[3] = {};
};

// Command 32801 of the scene frame: runs the dialog over the main frame
// unless one is open or there is no main frame.  The dialog's end code, or
// 0 when none was opened.
intptr_t LibRunLibraryDialog(CWnd* mainFrame);
