// The render progress dialog.
#include "app/dialogs/renderprogress.h"

#include <cmath>
#include <cstdio>

#include "platform/comctl/commctrl.h"
#include "platform/mfc/app.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"
#include "render/view.h"

ProgressTextHooks gProgressTextHooks;

namespace {

CProgressDlg* gOpen = nullptr;

void FormatTime(float time, char* out, size_t size) {
  int16_t fps = EngGetFrameRate();
  if (gProgressTextHooks.formatTime) {
    gProgressTextHooks.formatTime(time, fps, out, size);
  } else {
    std::snprintf(out, size, "%.2f", (double)time);
  }
}

// A time whose sign bit is set (negative, -0 included) counts as 0; so
// does a time that is not a number.
float NonNegative(float t) { return std::signbit(t) || std::isnan(t) ? 0.0f : t; }

// Hundredths of a second, to the nearest: the bar moves with every frame,
// also in a render shorter than a second.
LPARAM Hundreds(float seconds) {
  double v = std::floor((double)seconds * 100.0 + 0.5);
  if (v > 2147483647.0) v = 2147483647.0;
  return (LPARAM)(LONG)v;
}

}  // namespace

CProgressDlg::CProgressDlg(CWnd* pParentWnd) : CDialog(IDD_RENDER_PROGRESS, pParentWnd) {}

BOOL CProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SendDlgItemMessageA(m_hWnd, IDC_RP_BAR, PBM_SETSTEP, 1, 0);
  return TRUE;
}

void CProgressDlg::SetProgress(float time, float end) {
  if (!m_hWnd) return;
  time = NonNegative(time);
  end = NonNegative(end);
  // The 16-bit range of PBM_SETRANGE ends at 655 s: the 32-bit one holds
  // any render.
  ::SendDlgItemMessageA(m_hWnd, IDC_RP_BAR, PBM_SETRANGE32, 0, Hundreds(end));
  ::SendDlgItemMessageA(m_hWnd, IDC_RP_BAR, PBM_SETPOS, (WPARAM)Hundreds(time), 0);
  char text[64] = "";
  FormatTime(time, text, sizeof text);
  ::SetDlgItemTextA(m_hWnd, IDC_RP_TIME, text);
  FormatTime(end, text, sizeof text);
  ::SetDlgItemTextA(m_hWnd, IDC_RP_END, text);
}

void ProgressOpen() {
  ProgressClose();
  auto* dialog = new CProgressDlg(AfxGetMainWnd());
  if (!dialog->Create(IDD_RENDER_PROGRESS, AfxGetMainWnd())) {
    delete dialog;
    return;
  }
  dialog->ShowWindow(SW_SHOW);
  gOpen = dialog;
}

void ProgressShow(float time, float end) {
  if (gOpen) gOpen->SetProgress(time, end);
}

void ProgressClose() {
  if (!gOpen) return;
  CProgressDlg* dialog = gOpen;
  gOpen = nullptr;
  if (dialog->m_hWnd) dialog->DestroyWindow();
  delete dialog;
}

CProgressDlg* ProgressCurrent() { return gOpen; }
