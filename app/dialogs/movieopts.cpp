// The movie options dialog.
#include "app/dialogs/movieopts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/dialogs/moviesettings.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/winuser.h"

namespace {

// The values the dialog keeps between runs.
int16_t gWidth = 0, gHeight = 0, gRate = 0;
// The range is held in seconds rather than frame numbers, so it keeps its place in the animation
// when the rate changes. OnInitDialog sets both, like the other values here, at the start of each
// run.
double gStart = 0, gEnd = 0;
// In mode 1 the two frame fields are disabled and a rate change does not rewrite them; the
// handlers that switch to mode 2 therefore refresh a field from its time.
int16_t gRangeMode = 1;  // 1 whole animation, 2 frames

void Message(HWND owner, UINT id) {
  char text[256] = "";
  LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  CWinApp* app = AfxGetApp();
  ::MessageBoxA(owner, text, app && app->m_pszAppName ? app->m_pszAppName : "", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// Setting an edit field's text sends EN_CHANGE just as typing does, so the size, frame and rate
// handlers return at once while m_syncing is set. The handlers keep the file's static values up to
// date; OnOK moves them into m_settings and lets Validate decide whether the dialog may close.
BEGIN_MESSAGE_MAP(CMovieOptionsDlg, CDialog)
  ON_CONTROL(CBN_SELCHANGE, IDC_MO_DEPTH, OnDepthChange)
  ON_CONTROL(EN_CHANGE, IDC_MO_START, OnStartFrameChange)
  ON_CONTROL(EN_CHANGE, IDC_MO_HEIGHT, OnHeightChange)
  ON_CONTROL(CBN_SELCHANGE, IDC_MO_QUALITY, OnQualityChange)
  ON_CONTROL(EN_CHANGE, IDC_MO_RATE, OnRateChange)
  ON_CONTROL(EN_CHANGE, IDC_MO_END, OnEndFrameChange)
  ON_CONTROL(EN_CHANGE, IDC_MO_WIDTH, OnWidthChange)
  ON_COMMAND(IDC_MO_WHOLE, OnWholeRange)
  ON_COMMAND(IDC_MO_FRAMES, OnFrameRange)
  ON_COMMAND(IDC_MO_KEEP, OnKeepProportions)
END_MESSAGE_MAP()

CMovieOptionsDlg::CMovieOptionsDlg(const ViewRenderBlock& settings)
    : CDialog(IDD_MOVIE_OPTIONS, nullptr), m_settings(settings) {}

// Reads the leading number of the field. An empty field or one without digits gives 0, which
// Validate later rejects for sizes, frames and the rate.
long CMovieOptionsDlg::Field(int id) const {
  char text[32] = "";
  ::GetDlgItemTextA(m_hWnd, id, text, sizeof text);
  return std::strtol(text, nullptr, 10);
}

void CMovieOptionsDlg::SetField(int id, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld", value);
  // The earlier state is put back rather than cleared, because OnInitDialog calls this with
  // m_syncing already set and needs it to stay set.
  bool was = m_syncing;
  m_syncing = true;
  ::SetDlgItemTextA(m_hWnd, id, text);
  m_syncing = was;
}

BOOL CMovieOptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_syncing = true;
  ::CheckDlgButton(m_hWnd, IDC_MO_KEEP, BST_CHECKED);
  SetField(IDC_MO_START, 1);
  SetField(IDC_MO_END, 1);
  ::CheckDlgButton(m_hWnd, IDC_MO_SHOWALL, BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_MO_ALPHA, BST_CHECKED);
  ::CheckDlgButton(m_hWnd, IDC_MO_ANTIALIAS, m_settings.settings.antialias ? BST_CHECKED : BST_UNCHECKED);
  // The rectangle is ordered top, left, bottom, right, and OnOK stores it with its origin at 0, so
  // these two elements are the height and the width.
  gHeight = m_settings.rect[2];
  gWidth = m_settings.rect[3];
  gRate = m_settings.word16;
  SetField(IDC_MO_HEIGHT, gHeight);
  SetField(IDC_MO_WIDTH, gWidth);
  SetField(IDC_MO_RATE, gRate);
  MsTakeAspectRatio(gHeight, gWidth);
  // The lists: the quality page's five entries, and the depths 1 to 32.
  HINSTANCE instance = AfxGetResourceHandle();
  // The order of these strings must match the rows MsQualityOfEntry answers, since the list index
  // is used directly as the row number.
  for (int i = 0; i < 5; ++i) {
    char text[64] = "";
    LoadStringA(instance, 187 + i, text, sizeof text);
    ::SendDlgItemMessageA(m_hWnd, IDC_MO_QUALITY, CB_ADDSTRING, 0, (LPARAM)text);
  }
  ::SendDlgItemMessageA(m_hWnd, IDC_MO_DEPTH, CB_ADDSTRING, 0, (LPARAM) "Black and white");
  for (int i = 0; i < 4; ++i) {
    char text[64] = "";
    LoadStringA(instance, 228 + i, text, sizeof text);
    ::SendDlgItemMessageA(m_hWnd, IDC_MO_DEPTH, CB_ADDSTRING, 0, (LPARAM)text);
  }
  ::SendDlgItemMessageA(m_hWnd, IDC_MO_QUALITY, CB_SETCURSEL, MsEntryOfQuality(m_settings.outputMode), 0);
  ::SendDlgItemMessageA(m_hWnd, IDC_MO_DEPTH, CB_SETCURSEL, 4, 0);
  ::CheckRadioButton(m_hWnd, IDC_MO_WHOLE, IDC_MO_FRAMES, IDC_MO_WHOLE);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MO_START), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MO_END), FALSE);
  gRangeMode = 1;
  // Frame 1 begins at time 0, so both ends start at 0.
  gStart = gEnd = MsTimeFromFrame(gRate, 1);
  m_syncing = false;
  return TRUE;
}

// The ratio is height over width: at 0.75, a typed width of 800 gives a height of 600. SetField
// keeps OnHeightChange from answering. Otherwise the truncation would come back into the typed
// field: 101 gives 75, and 75 would turn the width into 100.
void CMovieOptionsDlg::OnWidthChange() {
  if (m_syncing) return;
  gWidth = (int16_t)Field(IDC_MO_WIDTH);
  if (::IsDlgButtonChecked(m_hWnd, IDC_MO_KEEP) == BST_CHECKED) {
    gHeight = (int16_t)std::trunc(gWidth * MsAspectRatio());
    SetField(IDC_MO_HEIGHT, gHeight);
  }
}

// The inverse of OnWidthChange: at a ratio of 0.75, a height of 300 gives a width of 400.
void CMovieOptionsDlg::OnHeightChange() {
  if (m_syncing) return;
  gHeight = (int16_t)Field(IDC_MO_HEIGHT);
  if (::IsDlgButtonChecked(m_hWnd, IDC_MO_KEEP) == BST_CHECKED) {
    gWidth = (int16_t)std::trunc(gHeight / MsAspectRatio());
    SetField(IDC_MO_WIDTH, gWidth);
  }
}

// Runs on ticking as well as unticking, so proportions are kept from the size shown at that
// moment. A zero or empty side leaves the previous ratio.
void CMovieOptionsDlg::OnKeepProportions() { MsTakeAspectRatio(Field(IDC_MO_HEIGHT), Field(IDC_MO_WIDTH)); }

void CMovieOptionsDlg::OnQualityChange() {
  int entry = (int)::SendDlgItemMessageA(m_hWnd, IDC_MO_QUALITY, CB_GETCURSEL, 0, 0);
  if (entry < 0 || entry > 4) return;
  const MsQualityRow& row = MsQualityOfEntry(entry);
  m_settings.outputMode = row.code;
  m_settings.settings.mode = row.shading;
  // A negative row.mode means the quality has no say in the shading, and the block keeps what it
  // had.
  if (row.mode >= 0) m_settings.settings.shading = row.mode;
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MO_EDGES), entry <= 1);
}

void CMovieOptionsDlg::OnDepthChange() {
  int entry = (int)::SendDlgItemMessageA(m_hWnd, IDC_MO_DEPTH, CB_GETCURSEL, 0, 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MO_ALPHA), entry == 4);
  // The combo box counts from 0 and the helper from 1. Without a selection, -1 becomes 0, which
  // the helper ignores.
  MsListIndexToDepth(entry + 1, &m_settings.depth);
}

void CMovieOptionsDlg::OnWholeRange() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MO_START), FALSE);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MO_END), FALSE);
  gRangeMode = 1;
}

void CMovieOptionsDlg::OnFrameRange() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MO_START), TRUE);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_MO_END), TRUE);
  // The end keeps its time and gets a new frame number. If the rate went from 10 to 20 in mode 1,
  // an end at 2.9 seconds, frame 30 before, now reads 59. The start keeps its frame number and
  // gets a new time below.
  if (gRangeMode != 2) {
    gRangeMode = 2;
    SetField(IDC_MO_END, MsFrameFromTime(gRate, gEnd));
  }
  if (gRate > 0) gStart = MsTimeFromFrame(gRate, Field(IDC_MO_START));
}

void CMovieOptionsDlg::OnStartFrameChange() {
  if (m_syncing) return;
  if (gRangeMode != 2) {
    gRangeMode = 2;
    SetField(IDC_MO_END, MsFrameFromTime(gRate, gEnd));
  }
  // With a rate of 0 MsTimeFromFrame would answer 0 and the start time would be lost, so it is
  // kept until there is a usable rate.
  if (gRate > 0) gStart = MsTimeFromFrame(gRate, Field(IDC_MO_START));
}

void CMovieOptionsDlg::OnEndFrameChange() {
  if (m_syncing) return;
  if (gRangeMode != 2) {
    gRangeMode = 2;
    SetField(IDC_MO_START, MsFrameFromTime(gRate, gStart));
  }
  if (gRate > 0) gEnd = MsTimeFromFrame(gRate, Field(IDC_MO_END));
}

void CMovieOptionsDlg::OnRateChange() {
  if (m_syncing) return;
  gRate = (int16_t)Field(IDC_MO_RATE);
  m_settings.word16 = gRate;
  // Frame numbers follow from the kept times. While the rate field is empty both read 1, but
  // SetField stops the frame handlers from storing that, so the next valid rate brings the right
  // numbers back.
  if (gRangeMode == 2) {
    SetField(IDC_MO_START, MsFrameFromTime(gRate, gStart));
    SetField(IDC_MO_END, MsFrameFromTime(gRate, gEnd));
  }
}

void CMovieOptionsDlg::OnOK() {
  // Must come before Validate, which reads this flag to decide whether it corrects the size.
  MsSetKeepProportions(::IsDlgButtonChecked(m_hWnd, IDC_MO_KEEP) == BST_CHECKED ? 1 : 0);
  m_settings.rect[0] = 0;
  m_settings.rect[1] = 0;
  m_settings.rect[2] = gHeight;
  m_settings.rect[3] = gWidth;
  m_settings.antialiasMode = 1;
  m_settings.word16 = (int16_t)Field(IDC_MO_RATE);
  if (gRangeMode == 1) {
    m_settings.word14 = 1;
  } else {
    m_settings.word14 = 0;
    // The times are worked out again from the fields, because corrections made by Validate change
    // only the texts of the frame fields.
    gStart = MsTimeFromFrame(m_settings.word16, Field(IDC_MO_START));
    gEnd = MsTimeFromFrame(m_settings.word16, Field(IDC_MO_END));
    m_settings.startTime = (float)gStart;
    m_settings.endTime = (float)gEnd;
  }
  m_settings.settings.showAll = ::IsDlgButtonChecked(m_hWnd, IDC_MO_SHOWALL) == BST_CHECKED ? 1 : 0;
  m_settings.settings.brightnessWire = ::IsDlgButtonChecked(m_hWnd, IDC_MO_EDGES) == BST_CHECKED ? 1 : 0;
  if (::IsDlgButtonChecked(m_hWnd, IDC_MO_ANTIALIAS) == BST_CHECKED) {
    m_settings.settings.spareFactor = 0.2f;
    m_settings.settings.antialias = 1;
  } else {
    m_settings.settings.antialias = 0;
  }
  // The block is already filled here, but a failed check leaves the dialog open, and the next OK
  // fills it again from the corrected values.
  if (Validate(true)) EndDialog(IDOK);
}

// Stops at the first failure, so one call shows at most one message: width, then height, then
// frames, then rate. A corrected value still answers 0, so the user sees the new value before
// confirming again.
int CMovieOptionsDlg::Validate(bool checkFramesAndRate) {
  const double aspect = MsAspectRatio();
  const bool keep = MsKeepProportions() != 0;
  UINT failure = 0;
  double target = 0;
  if (gWidth <= 11) {
    failure = IDS_MO_TOO_SMALL;
    target = keep ? 12 / aspect : 12;
  } else if (gWidth >= 4097) {
    failure = IDS_MO_TOO_LARGE;
    target = 4096;
  }
  if (failure) {
    // Only kept proportions correct the size: a width of 5000 at a ratio of 0.75 becomes 4096 by
    // 3072. Otherwise the fields stay as typed.
    if (keep) {
      gWidth = (int16_t)std::trunc(target);
      gHeight = (int16_t)std::trunc(gWidth * aspect);
      SetField(IDC_MO_WIDTH, gWidth);
      SetField(IDC_MO_HEIGHT, gHeight);
    }
  } else {
    if (gHeight < 12) {
      failure = IDS_MO_TOO_SMALL;
      target = 12;
    } else if (gHeight > 4096) {
      failure = IDS_MO_TOO_LARGE;
      target = 4096;
    }
    if (failure && keep) {
      // The height sets the width here: 12 by 9 at a ratio of 0.75 becomes 16 by 12.
      gWidth = (int16_t)std::trunc(target / aspect);
      gHeight = (int16_t)target;
      SetField(IDC_MO_WIDTH, gWidth);
      SetField(IDC_MO_HEIGHT, gHeight);
    }
  }
  if (!failure && checkFramesAndRate) {
    // For the whole animation the frame fields are disabled and not used, so they are not checked.
    if (gRangeMode == 2) {
      long start = Field(IDC_MO_START), end = Field(IDC_MO_END);
      if (start < 1 || start > 28800) {
        SetField(IDC_MO_START, start < 1 ? 1 : 28800);
        failure = IDS_MO_BAD_FRAME;
      } else if (end < 1 || end > 28800) {
        SetField(IDC_MO_END, end < 1 ? 1 : 28800);
        failure = IDS_MO_BAD_FRAME;
      } else if (end < start) {
        failure = IDS_MO_END_BEFORE_START;
      }
    }
    if (!failure && (gRate < 1 || gRate > 120)) {
      SetField(IDC_MO_RATE, gRate < 1 ? 1 : 120);
      // SetField keeps OnRateChange from running, so the variable has to be corrected by hand.
      gRate = gRate < 1 ? 1 : 120;
      failure = IDS_MO_BAD_RATE;
    }
  }
  if (failure) {
    Message(m_hWnd, failure);
    return 0;
  }
  return 1;
}

int32_t OutSizeDlgRun(RenderSetupRecord* record) {
  if (!record) return 0;
  CMovieOptionsDlg dialog(record->output);
  if (dialog.DoModal() != IDOK) return 0;
  // The block is still readable after DoModal because it is a member of the dialog object, not of
  // the closed window.
  record->output = dialog.m_settings;
  return 1;
}
