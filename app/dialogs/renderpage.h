// The render quality and size page (template 217) of the render and movie
// settings dialog: quality, renderer switches and the two counts of the
// main view, antialiasing, colour depth and the output size in pixels with
// kept proportions.  The view and the working block change only at OK.
#pragma once

#include <cstdint>

#include "app/dialogs/settingspage.h"

enum : UINT {
  IDD_RENDER_PAGE = 217,
  IDC_RQ_QUALITY = 1168,
  IDC_RQ_FLAG10 = 1033,
  IDC_RQ_FLAG11 = 1035,
  IDC_RQ_COUNT1 = 1048,
  IDC_RQ_COUNT1_TEXT = 1169,
  IDC_RQ_FLAG12 = 1036,
  IDC_RQ_COUNT2 = 1049,
  IDC_RQ_COUNT2_TEXT = 1170,
  IDC_RQ_FLAG16 = 1005,
  IDC_RQ_ANTIALIAS = 1034,
  IDC_RQ_DEPTH = 1087,
  IDC_RQ_WIDTH = 1190,
  IDC_RQ_HEIGHT = 1131,
  IDC_RQ_KEEP = 1207,
  IDC_RQ_SHOWALL = 1004,
  IDC_RQ_VIEWSIZE = 1010,
  IDS_RQ_QUALITY_FIRST = 187,  // 187..191
  IDS_RQ_DEPTH_FIRST = 228,    // 228..231
};

class CRenderQualityPage : public CSettingsPage {
 public:
  explicit CRenderQualityPage(CWnd* pParentWnd);
  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  void InitPage();
  void OnPageOK();

  int16_t m_height = 0, m_width = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg LRESULT OnHScroll(WPARAM wParam, LPARAM lParam);
  afx_msg void OnToggle1035();
  afx_msg void OnToggle1036();
  afx_msg void OnLockAspect();
  afx_msg void OnUseViewSize();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowCounts();
  static CSettingsPage* sPending;
  bool m_syncing = false;  // while one size field is set from the other
};
