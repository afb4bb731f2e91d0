// The frame range and playback page.
#include "app/dialogs/framepage.h"

#include <cmath>

#include "app/dialogs/moviesettings.h"
#include "engine/object.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "render/view.h"
#include "scene/movsettings.h"
#include "scene/playback.h"
#include "scene/rendersetup.h"
#include "suite/controls/nbxapi.h"

namespace {

// Edits the frame rate, playback speed and render range, showing the range's times as frame
// numbers. m_mode is 1 for the whole animation, 2 for the scene range and 3 for custom frames;
// InitPage takes it from the current render block, and the range commands and frame edits change
// it. m_start and m_end hold times, the remembered values hold frames. OnPageOK hands the rate and
// speed on and then stores the changed block.
constexpr DWORD kNumboxStyle = 160;
const UINT kSpeedTexts[8] = {10112, 10113, 10114, 10115, 10116, 10117, 10129, 10130};
// The rate the page broadcasts the address of.
int32_t gBroadcastRate = 0;

// Attaching comes before the limits and value; if either step fails the box is left there and
// false is returned.
bool SetUpBox(HWND page, int id, double minimum, double maximum, double value) {
  if (!NbxAttach(page, id, kNumboxStyle, 0, 0, 0, nullptr)) return false;
  if (!NbxSetup(page, id, minimum, maximum, value, nullptr, UNIT_NUMBER, 0, 1, UNIT_NUMBER)) return false;
  NbxSetDecimals(page, id, 0);
  return true;
}

double Value(HWND page, int id) { return NbxGetValue(page, id, UNIT_NUMBER); }

}  // namespace

// The page PageProc hands to Route; each constructor call points it at the newest page.
CSettingsPage* CFrameRangePage::sPending = nullptr;

BEGIN_MESSAGE_MAP(CFrameRangePage, CDlgHlp)
  ON_COMMAND(IDC_FR_CUSTOM, OnCustomRange)
  ON_COMMAND(IDC_FR_WHOLE, OnWholeAnimation)
  ON_COMMAND(IDC_FR_SCENE, OnSceneRange)
  ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CFrameRangePage::CFrameRangePage(CWnd* pParentWnd) : CSettingsPage(IDD_RANGE_PAGE, pParentWnd) { sPending = this; }

INT_PTR CALLBACK CFrameRangePage::PageProc(HWND hWnd, UINT message, WPARAM, LPARAM) {
  return Route(sPending, hWnd, message);
}

void CFrameRangePage::EnableFrames(BOOL on) {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FR_START), on);
  ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FR_END), on);
}

void CFrameRangePage::InitPage() {
  if (!m_hWnd) return;
  HINSTANCE instance = AfxGetResourceHandle();
  HWND speed = ::GetDlgItem(m_hWnd, IDC_FR_SPEED);
  ::SendMessageA(speed, CB_RESETCONTENT, 0, 0);
  for (UINT id : kSpeedTexts) {
    char text[64] = "";
    LoadStringA(instance, id, text, sizeof text);
    ::SendMessageA(speed, CB_ADDSTRING, 0, (LPARAM)text);
  }
  ::SendMessageA(speed, CB_SETCURSEL, PlaySyncSpeedMenu(), 0);

  m_syncing = true;
  // The first box that fails stops the rest, and the return below then leaves the range buttons
  // and times unset. The 0 in the frame boxes is provisional: their real numbers need the block's
  // times and rate, read further down.
  bool boxes = SetUpBox(m_hWnd, IDC_FR_RATE, 1, 120, EngGetFrameRate()) && SetUpBox(m_hWnd, IDC_FR_START, 1, 28800, 0) &&
               SetUpBox(m_hWnd, IDC_FR_END, 1, 28800, 0);
  m_syncing = false;
  if (!boxes) return;

  ViewRenderBlock work{};
  RsGetCurrentBlock(&work);
  ::CheckDlgButton(m_hWnd, IDC_FR_WHOLE, BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_FR_SCENE, BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_FR_CUSTOM, BST_UNCHECKED);
  // This flag is tested first, so the whole animation wins when both flags are set.
  if (work.word14) {
    EnableFrames(FALSE);
    ::CheckDlgButton(m_hWnd, IDC_FR_WHOLE, BST_CHECKED);
    m_mode = 1;
  } else if (work.word112) {
    // The scene range is mode 2, as its command sets it: a rate change then
    // leaves the disabled frame fields alone.
    EnableFrames(FALSE);
    ::CheckDlgButton(m_hWnd, IDC_FR_SCENE, BST_CHECKED);
    m_mode = 2;
  } else {
    ::CheckDlgButton(m_hWnd, IDC_FR_CUSTOM, BST_CHECKED);
    m_mode = 3;
  }
  m_start = work.startTime;
  m_end = work.endTime;
  m_fps = work.word16;
  // The remembered frames start as the frame fields show them.
  m_rememberedStart = MsFrameFromTime(m_fps, m_start);
  m_rememberedEnd = MsFrameFromTime(m_fps, m_end);
  m_syncing = true;
  NbxSetValue(m_hWnd, IDC_FR_START, m_rememberedStart, UNIT_NUMBER);
  NbxSetValue(m_hWnd, IDC_FR_END, m_rememberedEnd, UNIT_NUMBER);
  m_syncing = false;
}

void CFrameRangePage::UpdateTimes() {
  m_fps = (int16_t)std::trunc(Value(m_hWnd, IDC_FR_RATE));
  // A rate that truncates to 0 or less, as while the field is being retyped, leaves the times as
  // they were.
  if (m_fps > 0) {
    m_start = (float)MsTimeFromFrame(m_fps, Value(m_hWnd, IDC_FR_START));
    m_end = (float)MsTimeFromFrame(m_fps, Value(m_hWnd, IDC_FR_END));
  }
}

BOOL CFrameRangePage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // While m_syncing is set, notifications go to the base class only, so the box writes below do
  // not run this switch again.
  if (!m_syncing && (code == kNbxCommit || code == kNbxEdit)) {
    m_syncing = true;
    switch (id) {
      case IDC_FR_RATE:
        m_fps = (int16_t)std::trunc(Value(m_hWnd, IDC_FR_RATE));
        // The times stay fixed here. Calling UpdateTimes instead would read the old frame numbers
        // at the new rate and so change the length of the range.
        if (m_mode == 3) {
          // New frame numbers for the same times.
          m_rememberedStart = MsFrameFromTime(m_fps, m_start);
          NbxSetValue(m_hWnd, IDC_FR_START, m_rememberedStart, UNIT_NUMBER);
          m_rememberedEnd = MsFrameFromTime(m_fps, m_end);
          NbxSetValue(m_hWnd, IDC_FR_END, m_rememberedEnd, UNIT_NUMBER);
        }
        break;
      case IDC_FR_START:
        UpdateTimes();
        // Editing a frame switches to the custom range. The other end's remembered frame is worked
        // out anew, because rate changes in modes 1 and 2 did not keep it up.
        if (m_mode != 3) {
          m_mode = 3;
          m_rememberedEnd = MsFrameFromTime(m_fps, m_end);
        }
        m_rememberedStart = (float)Value(m_hWnd, IDC_FR_START);
        break;
      case IDC_FR_END:
        UpdateTimes();
        if (m_mode != 3) {
          m_mode = 3;
          m_rememberedStart = MsFrameFromTime(m_fps, m_start);
        }
        m_rememberedEnd = (float)Value(m_hWnd, IDC_FR_END);
        break;
      default:
        break;
    }
    m_syncing = false;
  }
  // The base class gets each command, including those handled above.
  return CSettingsPage::OnCommand(wParam, lParam);
}

void CFrameRangePage::OnWholeAnimation() {
  EnableFrames(FALSE);
  m_mode = 1;
}

void CFrameRangePage::OnSceneRange() {
  EnableFrames(FALSE);
  m_mode = 2;
}

void CFrameRangePage::OnCustomRange() {
  EnableFrames(TRUE);
  if (m_mode != 3) {
    m_mode = 3;
    m_rememberedEnd = MsFrameFromTime(m_fps, m_end);
  }
  m_fps = (int16_t)std::trunc(Value(m_hWnd, IDC_FR_RATE));
  if (m_fps >= 1) m_start = (float)MsTimeFromFrame(m_fps, m_rememberedStart);
}

void CFrameRangePage::OnPageOK() {
  if (!m_hWnd) return;
  int16_t rate = (int16_t)std::trunc(Value(m_hWnd, IDC_FR_RATE));
  // The engine gets the rate before the broadcast, so a listener that asks for it reads the new
  // one; word16 below is read back from there too.
  EngSetFrameRate(rate);
  // The broadcast passes an address, and a file-level variable keeps it valid after this method
  // returns.
  gBroadcastRate = rate;
  EngBroadcast(kNtfFrameRateChanged, &gBroadcastRate);
  int speed = (int)::SendDlgItemMessageA(m_hWnd, IDC_FR_SPEED, CB_GETCURSEL, 0, 0);
  // Without a selection CB_GETCURSEL gives CB_ERR, which is -1; the first entry is used then.
  PlaySpeedFromMenu(speed < 0 ? 0 : speed);

  ViewRenderBlock work{};
  // Filling the block from the current one keeps the fields this page does not edit.
  RsGetCurrentBlock(&work);
  work.word16 = EngGetFrameRate();
  work.word14 = m_mode == 1 ? 1 : 0;
  work.word112 = ::IsDlgButtonChecked(m_hWnd, IDC_FR_SCENE) == BST_CHECKED ? 1 : 0;
  // An end before the start is a one-frame range at the end.
  if (Value(m_hWnd, IDC_FR_END) < Value(m_hWnd, IDC_FR_START)) {
    // A start of 50 with an end of 20 becomes 20 to 20. The flag keeps OnCommand from treating
    // this write as an edit, which would switch m_mode to 3.
    m_syncing = true;
    NbxSetValue(m_hWnd, IDC_FR_START, Value(m_hWnd, IDC_FR_END), UNIT_NUMBER);
    m_syncing = false;
  }
  double start, end;
  // The scene range takes its times from the movie settings. Otherwise the frame boxes are
  // converted at the new rate, also for the whole animation, where word14 is stored beside them.
  if (!work.word112) {
    start = MsTimeFromFrame(work.word16, Value(m_hWnd, IDC_FR_START));
    end = MsTimeFromFrame(work.word16, Value(m_hWnd, IDC_FR_END));
  } else {
    start = MovGetStartTime();
    end = MovGetEndTime();
  }
  // Negative times are stored as 0, and so is NaN, since it fails the comparison.
  work.startTime = start > 0 ? (float)start : 0.0f;
  work.endTime = end > 0 ? (float)end : 0.0f;
  RsSetCurrentBlock(&work);
}
