// The views dialog page.
#include "app/dialogs/viewsdlgpage.h"

#include <cmath>
#include <cstring>

#include "app/dialogs/viewsdlghost.h"
#include "app/edit/bookmarks.h"
#include "app/edit/viewsdlg.h"
#include "app/edit/vwcamera.h"
#include "app/edit/vwredraw.h"
#include "app/edit/vwwindows.h"
#include "mac/memory.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "render/view.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/numbox.h"
#include "suite/controls/units.h"

// Read once, when a page is constructed, and written back by OnPageDestroy, so a value set while a
// page is open does not reach that page and is overwritten when it closes.
int32_t ViewsLiveUpdate = 0;

namespace {

constexpr double kRadiansToDegrees = 57.29577951;
constexpr DWORD kFieldStyle = 0x220;
// The camera controls, hidden for the axis views.
constexpr int kCameraControls[] = {IDC_VIEWS_CAMERA_LABEL, IDC_VIEWS_ANGLE_1, IDC_VIEWS_ANGLE_2, IDC_VIEWS_ANGLE_3,
                                   IDC_VIEWS_BUTTON,       IDC_VIEWS_BOOKMARKS, IDC_VIEWS_DELETE, IDC_VIEWS_ADD};

// One number box and its spin control. A negative decimals makes SetupField skip NbxSetDecimals,
// as the angle rows do; the eye rows ask for 3.
struct Field {
  int id, spin;
  double minimum, maximum, step;
  int decimals, chars;
};
constexpr Field kEyeFields[3] = {{IDC_VIEWS_EYE_X, 1196, -32000, 32000, 0.001, 3, 10},
                                 {IDC_VIEWS_EYE_Y, 1198, -32000, 32000, 0.001, 3, 10},
                                 {IDC_VIEWS_EYE_Z, 1200, -32000, 32000, 0.001, 3, 10}};
constexpr Field kAngleFields[3] = {{IDC_VIEWS_ANGLE_1, 1197, -360, 360, 1, -1, 4},
                                   {IDC_VIEWS_ANGLE_2, 1199, -360, 360, 1, -1, 4},
                                   {IDC_VIEWS_ANGLE_3, 1201, -360, 360, 1, -1, 4}};

// Stops at the first failing call, so after false the box may be attached but without its range
// and value.
bool SetupField(HWND page, const Field& f, double value) {
  if (!NbxAttach(page, f.id, kFieldStyle, f.spin, 0, 0, nullptr)) return false;
  if (!NbxSetup(page, f.id, f.minimum, f.maximum, value, nullptr, UNIT_NUMBER, 0, f.step, UNIT_NUMBER)) return false;
  if (f.decimals >= 0) NbxSetDecimals(page, f.id, f.decimals);
  NbxSetValue(page, f.id, value, UNIT_NUMBER);
  NbxLimitText(page, f.id, f.chars);
  return true;
}

// One call may leave further views dirty, so it repeats until a pass reports nothing redrawn. The
// limit of 64 passes keeps a view that is dirtied again by each redraw from hanging the dialog.
void RefreshDirtyViews() {
  for (int guard = 0; guard < 64; ++guard) {
    int32_t redrawn = 0;
    VwRefreshDirtyView(&redrawn);
    if (!redrawn) break;
  }
}

bool IsValueNote(int code) { return code == NBXN_COMMIT || code == NBXN_EDIT; }

}  // namespace

CViewsDlg2::CViewsDlg2(CWnd* pParentWnd) : CDlgPage(IDD_VIEWS_PAGE, pParentWnd), m_live(ViewsLiveUpdate) {
  // gViewsDlgPage is shared by all pages and outlives them, so the values of an earlier dialog are
  // cleared here. Init then replaces the zeros with the view's own values.
  std::memset(gViewsDlgPage.eye, 0, sizeof gViewsDlgPage.eye);
  std::memset(gViewsDlgPage.angles, 0, sizeof gViewsDlgPage.angles);
}

void CViewsDlg2::HostEnableApply(BOOL on) {
  if (auto* host = dynamic_cast<CViewsHostDlg*>(HostDialog())) host->EnableApply(on);
}

// The flag is recorded in live mode too, where the button is left alone; OnLive and Apply rely on
// it to know whether there is anything to write.
void CViewsDlg2::SetChanged(int32_t flag) {
  m_changed = flag;
  if (!m_live && m_hWnd) HostEnableApply(flag != 0);
}

// The order matters: the fields must exist before values can be shown in them, and m_view must be
// set before the call. A field that can't be set up ends the whole setup, leaving the bookmarks
// unlisted.
void CViewsDlg2::Init() {
  if (!m_hWnd) return;
  ::CheckDlgButton(m_hWnd, IDC_VIEWS_LIVE, m_live ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < 3; ++i)
    if (!SetupField(m_hWnd, kEyeFields[i], gViewsDlgPage.eye[i])) return;
  for (int i = 0; i < 3; ++i)
    if (!SetupField(m_hWnd, kAngleFields[i], gViewsDlgPage.angles[i])) return;
  // From here on BkmStoreFromDialog and BkmApplySelected read this combo; OnPageDestroy takes the
  // registration back.
  BkmSetDialogCombo(::GetDlgItem(m_hWnd, IDC_VIEWS_BOOKMARKS));
  EnableControls();
  ViewsDlgLoadFields(m_view);
  m_bookmarkChosen = 0;
  ShowValues();
  FillBookmarks();
  ViewsDlgSyncChecks(m_view);
  ::CheckDlgButton(m_hWnd, IDC_VIEWS_OPTION_A, gViewsDlgPage.checkA ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_VIEWS_OPTION_B, gViewsDlgPage.checkB ? BST_CHECKED : BST_UNCHECKED);
  // Painted again once filled, the fields included (a field paints itself
  // at once when its text is set; the page's background would cover it).
  if (HWND parent = ::GetParent(m_hWnd))
    ::RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | WS_TABSTOP);
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_RIGHT);
}

void CViewsDlg2::EnableControls() {
  if (!m_hWnd || !m_view) return;
  const int16_t kind = m_view->kind;
  // The index of the eye coordinate to grey out. Kind 2 gives 1, so Y is disabled while X and Z
  // stay enabled; -1 matches no index, which enables all three and also means the camera controls
  // are shown.
  const int disabled = kind == 1 ? 2 : kind == 2 ? 1 : kind == 3 ? 0 : -1;
  const int labels[3] = {IDC_VIEWS_LABEL_X, IDC_VIEWS_LABEL_Y, IDC_VIEWS_LABEL_Z};
  for (int i = 0; i < 3; ++i) {
    NbxEnable(m_hWnd, kEyeFields[i].id, i != disabled);
    if (HWND label = ::GetDlgItem(m_hWnd, labels[i])) ::EnableWindow(label, i != disabled);
  }
  const bool camera = disabled < 0;
  for (int id : kCameraControls) {
    // The list mixes number boxes with ordinary controls; an id that isn't a number box is shown
    // or hidden through its window.
    if (NbxFromDlgItem(m_hWnd, id)) {
      NbxShow(m_hWnd, id, camera ? SW_SHOW : SW_HIDE);
    } else if (HWND control = ::GetDlgItem(m_hWnd, id)) {
      ::ShowWindow(control, camera ? SW_SHOW : SW_HIDE);
    }
  }
}

void CViewsDlg2::ShowValues() {
  if (!m_hWnd) return;
  for (int i = 0; i < 3; ++i) NbxSetValue(m_hWnd, kEyeFields[i].id, gViewsDlgPage.eye[i], UNIT_NUMBER);
  for (int i = 0; i < 3; ++i) NbxSetValue(m_hWnd, kAngleFields[i].id, gViewsDlgPage.angles[i], UNIT_NUMBER);
}

// Fills name as a length-prefixed string: the entry "Top" becomes 3, 'T', 'o', 'p'. The buffer
// needs 256 bytes, and on false its length is 0.
bool CViewsDlg2::SelectedBookmarkName(unsigned char* name) {
  name[0] = 0;
  HWND combo = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_VIEWS_BOOKMARKS) : nullptr;
  if (!combo) return false;
  const LRESULT sel = ::SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (sel < 0) return false;
  const LRESULT len = ::SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)sel, 0);
  // CB_ERR is negative. Above 255 the text would neither fit the buffer with its terminator nor
  // have a length that fits the single length byte.
  if (len < 0 || len > 255) return false;
  char text[256] = "";
  ::SendMessageA(combo, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)text);
  name[0] = (unsigned char)std::strlen(text);
  std::memcpy(name + 1, text, name[0]);
  return true;
}

// The button is enabled only for an entry that names a bookmark in the current chain without the
// kBkmProtected flag.
void CViewsDlg2::UpdateDeleteButton() {
  if (!m_hWnd) return;
  Str255 name;
  Bookmark b = SelectedBookmarkName(name) ? BkmFindByName(name) : nullptr;
  if (HWND del = ::GetDlgItem(m_hWnd, IDC_VIEWS_DELETE))
    ::EnableWindow(del, b && !((*b)->flags & kBkmProtected));
}

// Rebuilds the combo in chain order and selects the first entry, or for a camera view the entry of
// the bookmark it was last set from.
void CViewsDlg2::FillBookmarks() {
  HWND combo = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_VIEWS_BOOKMARKS) : nullptr;
  if (!combo) return;
  ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (Bookmark b = BkmGetList(); b; b = (Bookmark)(*b)->next) {
    char text[33];
    const int n = (*b)->name[0] > 31 ? 31 : (*b)->name[0];
    std::memcpy(text, (*b)->name + 1, (size_t)n);
    text[n] = 0;
    ::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text);
  }
  ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
  if (m_view && m_view->kind == kViewKindCamera) {
    const LRESULT count = ::SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      char text[256] = "";
      // Comparing lengths first makes the memcmp an exact match instead of a prefix match, and
      // bounds the text copied into the buffer, since the name's length is one byte.
      if (::SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)i, 0) != m_view->bookmarkName[0]) continue;
      ::SendMessageA(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
      if (std::memcmp(text, m_view->bookmarkName + 1, m_view->bookmarkName[0]) == 0) {
        ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)i, 0);
        break;
      }
    }
  }
  // Needed here because CB_SETCURSEL sends no selection notification to the page.
  UpdateDeleteButton();
}

// The toggle stays pending in the dialog support until Apply or OnLive passes kViewsDlgWrite. The
// boxes are set from the support's state, not from what the click did to them.
void CViewsDlg2::OnOption(int32_t code) {
  ViewsDlgToggleOption(m_view, code);
  if (m_hWnd) {
    ::CheckDlgButton(m_hWnd, IDC_VIEWS_OPTION_A, ViewsDlgOptionA() ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_VIEWS_OPTION_B, ViewsDlgOptionB() ? BST_CHECKED : BST_UNCHECKED);
  }
  SetChanged(1);
  // Options wait for Apply also in live-update mode.
  HostEnableApply(TRUE);
}

void CViewsDlg2::OnLive() {
  // Pending changes, options included, go into the view before the switch
  // turns; nothing is left for Apply then.
  if (m_changed) {
    m_changed = 0;
    ViewsDlgToggleOption(m_view, kViewsDlgWrite);
    ApplyValues();
    HostEnableApply(FALSE);
  }
  // Turned last, so ApplyValues above still sees the old mode: going from off to on it skips
  // RefreshDirtyViews, going from on to off it runs it.
  m_live = !m_live;
}

// Storing or deleting changes the chain, so the combo is rebuilt afterwards and its selection
// chosen anew.
void CViewsDlg2::OnBookmarkButton(int32_t command) {
  VwCameraControl(nullptr, 0, 0, kVwControlBookmark, command);
  FillBookmarks();
}

void CViewsDlg2::OnBookmarkChosen() {
  if (!m_view) return;
  BkmBeginViewEdit(m_view);
  Str255 name;
  const DisplaySettings* block = SelectedBookmarkName(name) ? BkmFindRecord(name) : nullptr;
  if (block) {
    gViewsDlgPage.eye[0] = block->origin.x;
    gViewsDlgPage.eye[1] = block->origin.y;
    gViewsDlgPage.eye[2] = block->origin.z;
    if (m_view->kind == kViewKindCamera) {
      // Radians to whole degrees, cut toward zero: 0.5 is about 28.65 and shows as 28, -0.5 as
      // -28.
      gViewsDlgPage.angles[0] = (int32_t)std::trunc(block->angles.x * kRadiansToDegrees);
      gViewsDlgPage.angles[1] = (int32_t)std::trunc(block->angles.y * kRadiansToDegrees);
      gViewsDlgPage.angles[2] = (int32_t)std::trunc(block->angles.z * kRadiansToDegrees);
      // The camera takes the bookmark's exact settings at apply; the
      // shown, truncated values are not written over them.
      ViewsDlgMarkShown();
      // Set for camera views only; for the other kinds a bookmark supplies just the eye position,
      // which goes in through the ordinary field values.
      m_bookmarkChosen = 1;
    }
  }
  ShowValues();
  UpdateDeleteButton();
  if (m_live) {
    ApplyValues();
  } else {
    SetChanged(1);
  }
}

void CViewsDlg2::ApplyValues() {
  if (!m_view) return;
  Str255 name;
  DisplaySettings* block = nullptr;
  // Only tests that the chosen bookmark still exists; the settings themselves are copied out by
  // BkmApplyNamed below.
  if (m_view->kind == kViewKindCamera && m_bookmarkChosen && SelectedBookmarkName(name)) block = BkmFindRecord(name);
  BkmBeginViewEdit(m_view);
  // The camera takes the bookmark's settings (a parallel one in
  // perspective) and its name.
  DisplaySettings settings;
  if (block && BkmApplyNamed(m_view, name, &settings)) VwSetCameraBlock(m_view, &settings);
  // Cleared once used, so that a later apply of typed values doesn't set the camera back to the
  // bookmark.
  m_bookmarkChosen = 0;
  // Comes after VwSetCameraBlock, so values typed since the bookmark was chosen are written on top
  // of its settings. The reload that follows brings the page members in line with what the view
  // now holds.
  ViewsDlgCommit(kViewsDlgWrite, m_view);
  ViewsDlgLoadFields(m_view);
  BkmEndViewEdit();
  if (m_live) RefreshDirtyViews();
}

// Does nothing without a recorded change. The pending options are written before the values, the
// same order as in OnLive.
void CViewsDlg2::Apply() {
  if (!m_changed) return;
  m_changed = 0;
  ViewsDlgToggleOption(m_view, kViewsDlgWrite);
  ApplyValues();
}

// Handles buttons and the combo first; any other id is looked up among the six number boxes, and
// only for the commit and edit notes.
void CViewsDlg2::OnPageCommand(int id, int code) {
  switch (id) {
    case IDC_VIEWS_OPTION_A:
      if (code == BN_CLICKED) OnOption(kViewsDlgToggleA);
      return;
    case IDC_VIEWS_OPTION_B:
      if (code == BN_CLICKED) OnOption(kViewsDlgToggleB);
      return;
    case IDC_VIEWS_LIVE:
      if (code == BN_CLICKED) OnLive();
      return;
    case IDC_VIEWS_ADD:
      if (code == BN_CLICKED) OnBookmarkButton(kVwBkmStore);
      return;
    case IDC_VIEWS_DELETE:
      if (code == BN_CLICKED) OnBookmarkButton(kVwBkmDelete);
      return;
    case IDC_VIEWS_BOOKMARKS:
      if (code == CBN_SELENDOK) OnBookmarkChosen();
      return;
    default: break;
  }
  if (!IsValueNote(code) || !m_hWnd) return;
  for (int i = 0; i < 3; ++i) {
    if (id == kEyeFields[i].id) {
      gViewsDlgPage.eye[i] = (float)NbxGetValue(m_hWnd, id, UNIT_NUMBER);
    } else if (id == kAngleFields[i].id) {
      // Angles are kept as whole degrees, cut toward zero: 45.9 is stored as 45 and -45.9 as -45.
      gViewsDlgPage.angles[i] = (int32_t)std::trunc(NbxGetValue(m_hWnd, id, UNIT_NUMBER));
    } else {
      continue;
    }
    if (m_live) ApplyValues();
    SetChanged(1);
    return;
  }
}

void CViewsDlg2::OnPageDestroy() {
  ViewsLiveUpdate = m_live;
  // Compared first, so that a combo registered by another page in the meantime keeps its
  // registration.
  if (m_hWnd && BkmDialogCombo() == ::GetDlgItem(m_hWnd, IDC_VIEWS_BOOKMARKS)) BkmSetDialogCombo(nullptr);
}
