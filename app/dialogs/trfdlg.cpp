// The numeric transform dialog.
#include "app/dialogs/trfdlg.h"

#include <cstring>
#include <string>

#include "app/edit/vwredraw.h"
#include "app/edit/vwtransform.h"
#include "engine/object.h"
#include "platform/comctl/commctrl.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

// Kept outside the dialog, so the next one opens on the tab that was shown last in this run.
int gRememberedTab = 0;
// The head of a chain of open dialogs: each keeps the one before it in m_previous and puts it back
// when it is destroyed.
CSettingsTabDlg* gCurrent = nullptr;
// The editor's control that commits the typed values, and its mode.
constexpr int32_t kEditorMode = 3;

// Centres the window over its owner (the screen without one).
void CentreOverOwner(HWND window) {
  RECT self, over;
  ::GetWindowRect(window, &self);
  HWND owner = ::GetParent(window);
  if (!owner || !::GetWindowRect(owner, &over)) {
    // Used without an owner, and also when the owner's rectangle cannot be read.
    over = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  }
  const int w = self.right - self.left, h = self.bottom - self.top;
  // An owner from 100 to 900 and a window 300 wide give 100 + (800 - 300) / 2 = 350 as the left
  // edge.
  const int x = over.left + ((over.right - over.left) - w) / 2, y = over.top + ((over.bottom - over.top) - h) / 2;
  ::SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSettingsTabDlg, CDlgHlp)
  ON_WM_DESTROY()
  ON_NOTIFY(TCN_SELCHANGE, IDC_TRF_TABS, OnTabChange)
  ON_COMMAND(IDC_TRF_APPLY, OnApply)
END_MESSAGE_MAP()

CSettingsTabDlg::CSettingsTabDlg(SceneObject* object, CWnd* pParentWnd)
    : CDlgHlp(IDD_TRF_DIALOG, pParentWnd), m_object(object) {
  // The dialog owns the four page objects from here until its destructor; their windows are made
  // later, in OnInitDialog.
  m_scale = new CScalePage(object, this);
  m_rotation = new CRotationPage(object, this);
  m_position = new CTrfPositionPage(object, this);
  m_centre = new CTrfCentrePage(object, this);
}

CSettingsTabDlg::~CSettingsTabDlg() {
  // Covers a dialog that is still current when its object goes; after OnDestroy the test fails and
  // nothing is changed twice.
  if (gCurrent == this) gCurrent = m_previous;
  delete m_scale;
  delete m_rotation;
  delete m_position;
  delete m_centre;
}

int CSettingsTabDlg::RememberedTab() { return gRememberedTab; }
void CSettingsTabDlg::SetRememberedTab(int tab) { gRememberedTab = tab; }
CSettingsTabDlg* CSettingsTabDlg::Current() { return gCurrent; }

CTrfPage* CSettingsTabDlg::Page(int tab) const {
  switch (tab) {
    case kTrfTabScale: return m_scale;
    case kTrfTabRotation: return m_rotation;
    case kTrfTabPosition: return m_position;
    case kTrfTabCentre: return m_centre;
    default: return nullptr;
  }
}

// Brings a page of the current dialog up to date from outside. Only the direction to the controls
// does anything, and a page without a window is passed over.
void CSettingsTabDlg::Exchange(int32_t page, int32_t toControls) {
  if (!gCurrent || !toControls) return;
  CTrfPage* p = nullptr;
  switch (page) {
    case kTrfPagePosition: p = gCurrent->m_position; break;
    case kTrfPageRotation: p = gCurrent->m_rotation; break;
    case kTrfPageSize: p = gCurrent->m_scale; break;
    case kTrfPageCentre: p = gCurrent->m_centre; break;
    default: break;
  }
  if (p && p->m_hWnd) p->ShowValues();
}

// Builds the tab pages, makes the dialog current, fills the pages and opens the remembered tab.
BOOL CSettingsTabDlg::OnInitDialog() {
  CentreOverOwner(m_hWnd);
  CDlgHlp::OnInitDialog();
  HINSTANCE instance = AfxGetResourceHandle();
  const DLGPROC procs[kTrfTabCount] = {&PageProcOf<CScalePage>, &PageProcOf<CRotationPage>,
                                       &PageProcOf<CTrfPositionPage>, &PageProcOf<CTrfCentrePage>};
  // Procedures, templates and captions are matched by index, the captions by consecutive string
  // identifiers, so a new or moved tab must change in all three.
  const UINT templates[kTrfTabCount] = {IDD_TRF_SCALE, IDD_TRF_ROTATION, IDD_TRF_POSITION, IDD_TRF_CENTRE};
  for (int i = 0; i < kTrfTabCount; ++i) {
    m_pageTable[i] = TabDlgPage{};
    m_pageTable[i].templateId = templates[i];
    m_pageTable[i].proc = procs[i];
    LoadStringA(instance, IDS_TRF_CAPTION_FIRST + i, m_pageTable[i].text, sizeof m_pageTable[i].text);
  }
  // The page windows are made from templates and cannot be given their objects directly, so the
  // objects wait here during TabDlgInit and are cleared right after it, whether it succeeded or
  // not.
  PagePending<CScalePage> = m_scale;
  PagePending<CRotationPage> = m_rotation;
  PagePending<CTrfPositionPage> = m_position;
  PagePending<CTrfCentrePage> = m_centre;
  const BOOL made = TabDlgInit(m_hWnd, m_pageTable, kTrfTabCount, 0, instance, IDC_TRF_TABS);
  PagePending<CScalePage> = PagePending<CRotationPage> = PagePending<CTrfPositionPage> =
      PagePending<CTrfCentrePage> = nullptr;
  if (!made) {
    // No instance data or no tab control: nothing to show.
    EndDialog(IDCANCEL);
    return FALSE;
  }
  // Done only once the tabs exist, so a failed dialog never becomes current, and before the values
  // are shown, because Exchange does nothing without a current dialog.
  m_previous = gCurrent;
  gCurrent = this;

  TrfShowSelection();
  m_scale->Init();
  m_rotation->Init();
  m_position->Init();
  m_centre->Init();

  // SetRememberedTab stores any number, so the range is checked here, where it is used.
  if (gRememberedTab < 0 || gRememberedTab >= kTrfTabCount) gRememberedTab = 0;
  TabCtrl_SetCurSel(::GetDlgItem(m_hWnd, IDC_TRF_TABS), gRememberedTab);
  // Selecting a tab from code sends no TCN_SELCHANGE, so the page has to be shown explicitly.
  TabDlgShowSelectedPage(m_hWnd);

  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  // Comes after the pages are filled, so the dialog opens with nothing to apply.
  EnableApply(FALSE);

  char title[256] = "";
  ::GetWindowTextA(m_hWnd, title, sizeof title);
  std::string text = title;
  // Appends the object's name to the title from the template. The first byte is the length, capped
  // at 31, and no terminating zero is relied on.
  if (m_object) text.append((const char*)m_object->name + 1, m_object->name[0] > 31 ? 31 : m_object->name[0]);
  ::SetWindowTextA(m_hWnd, text.c_str());
  return TRUE;
}

void CSettingsTabDlg::ShowDlg() {
  ShowWindow(SW_SHOW);
  m_shown = 1;
}

void CSettingsTabDlg::HideDlg() {
  ShowWindow(SW_HIDE);
  m_shown = 0;
}

void CSettingsTabDlg::EnableApply(BOOL on) {
  if (!m_hWnd) return;
  if (HWND apply = ::GetDlgItem(m_hWnd, IDC_TRF_APPLY)) ::EnableWindow(apply, on);
}

void CSettingsTabDlg::OnApply() { Apply(); }

// The button's enabled state serves as the changed flag: while it is grey, Apply and therefore OK
// change nothing. It is greyed before the work starts, so a nested call returns at once.
void CSettingsTabDlg::Apply() {
  HWND apply = m_hWnd ? ::GetDlgItem(m_hWnd, IDC_TRF_APPLY) : nullptr;
  if (!apply || !::IsWindowEnabled(apply)) return;
  ::EnableWindow(apply, FALSE);
  // The editor's own control commits the typed values first, then each page applies its part.
  TrfOnControl(kTrfControlApply, kEditorMode, 0, 0);
  m_position->Apply();
  m_scale->Apply();
  m_rotation->Apply();
  m_centre->Apply();
  // Every view out of date is drawn now, not at the next idle pass.
  for (int guard = 0; guard < 64; ++guard) {
    // Each pass reports whether a view was redrawn, and the loop ends at the first that reports
    // none. The limit of 64 passes keeps a view that becomes dirty again and again from holding
    // the dialog here.
    int32_t redrawn = 0;
    VwRefreshDirtyView(&redrawn);
    if (!redrawn) break;
  }
}

void CSettingsTabDlg::OnOK() {
  Apply();
  CDlgHlp::OnOK();
}

void CSettingsTabDlg::OnTabChange(NMHDR*, LRESULT* result) {
  TabDlgShowSelectedPage(m_hWnd);
  const int tab = TabCtrl_GetCurSel(::GetDlgItem(m_hWnd, IDC_TRF_TABS));
  // Without a selected tab the result is -1, and the tab remembered before stays.
  if (tab >= 0) gRememberedTab = tab;
  *result = 0;
}

void CSettingsTabDlg::OnDestroy() {
  // The tab data is released while the dialog's window still exists; the base class comes last.
  TabDlgDestroy(m_hWnd);
  if (gCurrent == this) gCurrent = m_previous;
  CDlgHlp::OnDestroy();
}

void TrfRunDialog(SceneObject* object) {
  CWinApp* app = AfxGetApp();
  CWnd* frame = app ? app->m_pMainWnd : nullptr;
  // Owned by the main window when that exists, otherwise by none, in which case the dialog is
  // centred on the screen. The object lives on the stack until DoModal returns.
  CSettingsTabDlg dialog(object, frame && frame->m_hWnd ? frame : nullptr);
  dialog.DoModal();
}

// Reaches only the innermost open dialog; its OnDestroy makes the one before it current again.
// Without an open dialog nothing happens.
void TrfDialogClose() {
  CSettingsTabDlg* dialog = CSettingsTabDlg::Current();
  if (dialog && dialog->m_hWnd && ::IsWindow(dialog->m_hWnd)) ::DestroyWindow(dialog->m_hWnd);
}
