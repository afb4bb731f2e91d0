// The frame range and playback page (template 239): the scene's frame
// rate, the playback speed and the stretch of time a render covers (the
// whole animation from 0, the scene's range, or a custom range of frame
// numbers counted from 1).
#pragma once

#include <cstdint>

#include "app/dialogs/settingspage.h"

enum : UINT {
  IDD_RANGE_PAGE = 239,
  IDC_FR_RATE = 1105,
  IDC_FR_START = 1106,
  IDC_FR_SPEED = 1107,
  IDC_FR_END = 1108,
  IDC_FR_WHOLE = 1170,
  IDC_FR_SCENE = 1156,
  IDC_FR_CUSTOM = 1171,
};

// The event the page broadcasts with the address of the new frame rate.
enum : int32_t { kNtfFrameRateChanged = 27 };

class CFrameRangePage : public CSettingsPage {
 public:
  explicit CFrameRangePage(CWnd* pParentWnd);
  static INT_PTR CALLBACK PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  void InitPage();
  void OnPageOK();

  // 1 whole animation, 2 scene range, 3 custom.
  int16_t m_mode = 0;
  float m_start = 0, m_end = 0;
  int16_t m_fps = 0;
  float m_rememberedStart = 0, m_rememberedEnd = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnCustomRange();
  afx_msg void OnWholeAnimation();
  afx_msg void OnSceneRange();
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateTimes();
  void EnableFrames(BOOL on);
  static CSettingsPage* sPending;
  bool m_syncing = false;
};
