// The render progress dialog (template 238): a plain class-library dialog
// the frame loop shows modeless while a frame range renders.  The bar
// (1118) counts whole seconds in hundreds (a 32-bit range, so long renders
// fit); texts 1172 and 1173 show the frame's time and the end time the way
// the time line shows times.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mfc/dialog.h"

enum : UINT {
  IDD_RENDER_PROGRESS = 238,
  IDC_RP_BAR = 1118,
  IDC_RP_TIME = 1172,
  IDC_RP_END = 1173,
};

// How the texts are formatted: the time line's formatter when it is
// connected.  Unset: seconds with two decimals ("2.50").
struct ProgressTextHooks {
  // Writes the time (seconds) at the frame rate as the time line shows it,
  // zero-terminated, into out (at most size bytes).
  void (*formatTime)(float time, int16_t framesPerSecond, char* out, size_t size);
};
extern ProgressTextHooks gProgressTextHooks;

class CProgressDlg : public CDialog {
 public:
  explicit CProgressDlg(CWnd* pParentWnd);
  BOOL OnInitDialog() override;
  // The bar's range 0..floor(end) x 100 and position floor(time) x 100; a
  // negative time (or end) counts as 0 for the bar and the texts.
  void SetProgress(float time, float end);
};

// The frame loop's progress hooks: a modeless dialog on the main window.
void ProgressOpen();
void ProgressShow(float time, float end);
void ProgressClose();
// The dialog ProgressOpen made (null when none is open).
CProgressDlg* ProgressCurrent();
