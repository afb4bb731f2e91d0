// The preferences page.
#include "app/dialogs/prefspage.h"

#include <cstring>

#include "platform/base/byteorder.h"
#include "platform/mfc/app.h"
#include "platform/user/dialog.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "scene/prefs.h"
#include "scene/undo.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"

// Shows the stored preferences in a dialog page and writes the user's changes back. A new page
// object puts itself into sLast; PageProc ties it to its window at WM_INITDIALOG and unties it at
// WM_DESTROY, so the object may outlive the window. Init and Apply do nothing without a window.
// Apply writes the numbers and the 0x8000 bit itself, but leaves the boxes of kChecks to the hook,
// which toggles them one at a time.
PrefsPageHooks gPrefsPageHooks;
CPrefsPage101* CPrefsPage101::sLast = nullptr;

namespace {

constexpr DWORD kNumboxStyle = 0xA0;
constexpr size_t kRecordBytes = 548;

bool Option(uint32_t bit) { return (PrefsGetOptions() & bit) != 0; }

// The check boxes and the control handling that toggles each.
struct CheckRow {
  int control;
  int32_t handling;
};
// The 0x8000 box has no row here, since Init and Apply handle its bit directly.
constexpr CheckRow kChecks[] = {{IDC_PREFS_OPTION_40000, 22},
                                {IDC_PREFS_OPTION_80000, 23},
                                {IDC_PREFS_RELEASE_TOOL, 16},
                                {IDC_PREFS_KEEP_PLACES, 8}};

// Init sets the boxes from this and Apply compares against it, so a box the user left alone counts
// as unchanged.
bool Preference(int control) {
  switch (control) {
    case IDC_PREFS_OPTION_40000: return Option(0x40000);
    case IDC_PREFS_OPTION_80000: return Option(0x80000);
    case IDC_PREFS_RELEASE_TOOL: return PrefsGetToolReleaseMode() == 1;
    case IDC_PREFS_KEEP_PLACES: return PrefsRestoreToolWindows() != 0;
    default: return false;
  }
}

// Writes four bytes, low byte first, straight into the live record; without a record the value is
// dropped.
void StoreWord(int32_t offset, int32_t value) {
  if (uint8_t* p = PrefsBytes()) StoreLE32(p + offset, uint32_t(value));
}

}  // namespace

CPrefsPage101::CPrefsPage101(CWnd* pParentWnd) : CDlgHlp(IDD_PREFS_PAGE, pParentWnd) { sLast = this; }

CPrefsPage101::~CPrefsPage101() {
  // A page made later may have taken sLast over, and its pointer must survive this one.
  if (sLast == this) sLast = nullptr;
  if (m_hWnd) Detach();
}

INT_PTR CPrefsPage101::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_INITDIALOG) {
    if (sLast && !sLast->m_hWnd) sLast->Attach(hWnd);
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG find no attached page and get the default handling.
  auto* page = dynamic_cast<CPrefsPage101*>(CWnd::FromHandlePermanent(hWnd));
  if (!page) return FALSE;
  // Enter and Esc inside the page do nothing.
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) return TRUE;
  if (message == WM_DESTROY) page->Detach();
  return FALSE;
}

void CPrefsPage101::Init() {
  if (!m_hWnd) return;
  for (const CheckRow& row : kChecks)
    ::CheckDlgButton(m_hWnd, row.control, Preference(row.control) ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_PREFS_OPTION_8000, Option(0x8000) ? BST_CHECKED : BST_UNCHECKED);
  const struct {
    int id, label;
    double minimum, maximum, value;
  } boxes[] = {{IDC_PREFS_EDIT_A, 1202, -100, 100, double(PrefsGetEditOptionA())},
               {IDC_PREFS_EDIT_B, 1203, -100, 100, double(PrefsGetEditOptionB())},
               {IDC_PREFS_EDIT_C, 1204, -100, 100, double(PrefsGetEditOptionC())},
               {IDC_PREFS_UNDO, 1211, 1, 99, double(PrefsGetUndoLevels())}};
  for (const auto& b : boxes) {
    // A number box that fails to attach or set up ends Init, leaving the later boxes and the tab
    // stop style undone.
    if (!NbxAttach(m_hWnd, b.id, kNumboxStyle, b.label, 0, 0, nullptr)) return;
    if (!NbxSetup(m_hWnd, b.id, b.minimum, b.maximum, b.value, nullptr, UNIT_NUMBER, 0, 1, UNIT_NUMBER)) return;
    NbxSetDecimals(m_hWnd, b.id, 0);
  }
  ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | WS_TABSTOP);
}

void CPrefsPage101::Apply() {
  if (!m_hWnd) return;
  const int32_t undo = int32_t(NbxGetValue(m_hWnd, IDC_PREFS_UNDO, UNIT_NUMBER));
  const int32_t a = int32_t(NbxGetValue(m_hWnd, IDC_PREFS_EDIT_A, UNIT_NUMBER));
  const int32_t b = int32_t(NbxGetValue(m_hWnd, IDC_PREFS_EDIT_B, UNIT_NUMBER));
  const int32_t c = int32_t(NbxGetValue(m_hWnd, IDC_PREFS_EDIT_C, UNIT_NUMBER));
  // Compared before PrefsSetUndoLevels below, which would make the two values equal and leave the
  // history in place.
  if (undo != PrefsGetUndoLevels()) UndoReset();
  // Clears just this bit and keeps the others: 0x48000 with the box unchecked becomes 0x40000.
  uint32_t options = PrefsGetOptions() & ~0x8000u;
  if (::IsDlgButtonChecked(m_hWnd, IDC_PREFS_OPTION_8000) == BST_CHECKED) options |= 0x8000u;
  PrefsSetOptions(options);
  PrefsSetUndoLevels(int16_t(undo));
  StoreWord(kPrefsEditA, a);
  StoreWord(kPrefsEditB, b);
  StoreWord(kPrefsEditC, c);
  bool any = false;
  for (const CheckRow& row : kChecks) {
    const bool checked = ::IsDlgButtonChecked(m_hWnd, row.control) == BST_CHECKED;
    // The hook toggles rather than sets, so calling it for an unchanged box would reverse that
    // preference.
    if (checked == Preference(row.control)) continue;
    any = true;
    if (gPrefsPageHooks.onDialogControl && PrefsBytes()) {
      uint8_t record[kRecordBytes];
      // Copied anew for each changed box, after the numbers are stored, so a later toggle does not
      // start from a record older than the previous one.
      std::memcpy(record, PrefsBytes(), kRecordBytes);
      gPrefsPageHooks.onDialogControl(row.handling, record);
    }
  }
  if (any) {
    // The whole frame drawn again, its bars among it: an erase of the
    // frame alone painted its background over the bars, which then stayed
    // blank.
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
      ::RedrawWindow(app->m_pMainWnd->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}
