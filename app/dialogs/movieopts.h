// The movie options dialog (template 195) of the Make Movie file dialog:
// output size with kept proportions, quality, depth, antialiasing, a range
// of frame numbers and the frame rate of the pending render, edited on a
// copy of its output block.  A plain class-library dialog (no context help).
#pragma once

#include <cstdint>

#include "platform/mfc/dialog.h"
#include "scene/rendersetup.h"

enum : UINT {
  IDD_MOVIE_OPTIONS = 195,
  IDC_MO_ANTIALIAS = 1109,
  IDC_MO_KEEP = 1115,
  IDC_MO_ALPHA = 1112,
  IDC_MO_START = 1118,
  IDC_MO_HEIGHT = 1117,
  IDC_MO_RATE = 1020,
  IDC_MO_SHOWALL = 1110,
  IDC_MO_END = 1019,
  IDC_MO_WIDTH = 1116,
  IDC_MO_EDGES = 1119,
  IDC_MO_QUALITY = 1108,
  IDC_MO_DEPTH = 1087,
  IDC_MO_WHOLE = 1113,
  IDC_MO_FRAMES = 1114,
  IDS_MO_TOO_SMALL = 61710,
  IDS_MO_TOO_LARGE = 61711,
  IDS_MO_BAD_FRAME = 61712,
  IDS_MO_END_BEFORE_START = 61713,
  IDS_MO_BAD_RATE = 61714,
};

class CMovieOptionsDlg : public CDialog {
 public:
  explicit CMovieOptionsDlg(const ViewRenderBlock& settings);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // 1 when the fields are valid; corrects what the rules correct and shows
  // the failure's message otherwise.
  int Validate(bool checkFramesAndRate);

  ViewRenderBlock m_settings;

 protected:
  afx_msg void OnDepthChange();
  afx_msg void OnStartFrameChange();
  afx_msg void OnHeightChange();
  afx_msg void OnQualityChange();
  afx_msg void OnRateChange();
  afx_msg void OnEndFrameChange();
  afx_msg void OnWidthChange();
  afx_msg void OnWholeRange();
  afx_msg void OnFrameRange();
  afx_msg void OnKeepProportions();
  DECLARE_MESSAGE_MAP()

 private:
  long Field(int id) const;
  void SetField(int id, long value);
  bool m_syncing = false;  // while the dialog writes its own fields
};

// Runs the dialog on the record's output block; on OK the 164 bytes go
// back into the record and the answer is 1, else the record stays and the
// answer is 0.
int32_t OutSizeDlgRun(RenderSetupRecord* record);
