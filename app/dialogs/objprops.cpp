// The object properties dialog: its page table, initialisation, apply and
// OK, and the text mode runner.
#include "app/dialogs/objprops.h"

#include <cstdio>

#include "app/dialogs/dlgids.h"
#include "mac/appstate.h"
#include "platform/comctl/commctrl.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "scene/document.h"
#include "scene/objedit.h"

namespace {

// The mode flag that keeps OK from running (a long operation is busy).
constexpr uint32_t kModeBusyForOk = 1;

// The procedure of the pages that have no class of their own yet.
INT_PTR CALLBACK PlainPageProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void FreeSnapshot(void*& snapshot) {
  if (snapshot && gObjEditHooks.freeKeyLists) gObjEditHooks.freeKeyLists(snapshot);
  snapshot = nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CObjectPropsDlg, CDlgHlp)
  ON_WM_DESTROY()
  ON_NOTIFY(TCN_SELCHANGE, IDC_PROPS_TABS, OnTabChange)
  ON_CONTROL(CBN_SELCHANGE, IDC_PROPS_OBJECTS, OnObjectSelect)
  ON_COMMAND(IDC_PROPS_APPLY, OnApply)
END_MESSAGE_MAP()

CObjectPropsDlg::CObjectPropsDlg(SceneObject* object, TextDialogRecord* record, CWnd* pParentWnd, BOOL textMode)
    : CDlgHlp(IDD_OBJECT_PROPS, pParentWnd), m_object(object), m_textMode(textMode), m_record(record) {
  // The text page exists in both modes; the name, surface, bevel and light
  // pages of object mode join it with their classes.
  m_textPage = new CTextPage(this);
}

CObjectPropsDlg::~CObjectPropsDlg() {
  if (m_ownsRecord) {
    delete m_ownedFont;
    delete m_record;
  }
  FreeSnapshot(m_undoSnapshot);
  delete m_textPage;
}

BOOL CObjectPropsDlg::OnInitDialog() {
  static const UINT kTemplates[kPropPageCount] = {IDD_PAGE_NAME, IDD_PAGE_TEXT, IDD_PAGE_BEVEL, IDD_PAGE_SURFACE,
                                                  IDD_PAGE_LIGHT};
  HINSTANCE instance = AfxGetResourceHandle();
  for (int i = 0; i < kPropPageCount; ++i) {
    TabDlgPage& page = m_pageTable[i];
    page = TabDlgPage{};
    page.templateId = kTemplates[i];
    page.proc = i == kPropPageText ? &CTextPage::PageProc : &PlainPageProc;
    LoadStringA(instance, IDS_PAGE_CAPTION_FIRST + i, page.text, sizeof page.text);
  }
  CDlgHlp::OnInitDialog();

  // The tab dialog data with no pages yet; without it (or without the tab
  // control) the dialog has nothing to show and ends as cancelled.
  if (!TabDlgInit(m_hWnd, m_pageTable, 0, 0, instance, IDC_PROPS_TABS)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  TabDlgShowSelectedPage(m_hWnd);

  BOOL focusSet = FALSE;
  if (m_textMode) {
    HWND list = ::GetDlgItem(m_hWnd, IDC_PROPS_OBJECTS);
    char entry[256] = "";
    LoadStringA(instance, IDS_PROPS_TEXT_ENTRY, entry, sizeof entry);
    ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    ::SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)entry);
    ::SendMessageA(list, CB_SETCURSEL, 0, 0);
    ::EnableWindow(list, FALSE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROPS_APPLY), FALSE);
    m_pageCount = 2;
    CTextPage::SetPending(m_textPage);
    BOOL inserted = TabDlgInsertPage(m_hWnd, 0, &m_pageTable[kPropPageText], instance, FALSE);
    CTextPage::SetPending(nullptr);
    if (inserted) {
      TabCtrl_SetCurSel(::GetDlgItem(m_hWnd, IDC_PROPS_TABS), 0);
      TabDlgShowSelectedPage(m_hWnd);
      m_textPage->Load(m_record);
      focusSet = m_textPage->m_hWnd != nullptr;
    }
  } else {
    OnObjectSelect();
  }
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  // The text page put the focus into its text field: the dialog manager is
  // told not to move it to the dialog's first control.
  return focusSet ? FALSE : TRUE;
}

void CObjectPropsDlg::OnDestroy() {
  TabDlgDestroy(m_hWnd);
  CDlgHlp::OnDestroy();
}

void CObjectPropsDlg::OnTabChange(NMHDR*, LRESULT* result) {
  TabDlgShowSelectedPage(m_hWnd);
  *result = 0;
}

void CObjectPropsDlg::OnObjectSelect() {
  // The pages of a scene object (name, surface, bevel, light) are not built
  // yet: object mode shows no page.  What it will do first: no Apply, the
  // members read in.
  EnableApply(FALSE);
  UpdateData(TRUE);
}

void CObjectPropsDlg::EnableApply(BOOL on) {
  UpdateData(FALSE);
  if (!m_textMode && m_hWnd) ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROPS_APPLY), on);
}

void CObjectPropsDlg::MakeTextRecord() {
  m_undoSnapshot = gObjEditHooks.saveKeyLists ? gObjEditHooks.saveKeyLists(m_object) : nullptr;
  m_ownedFont = new TextFontBlock{};
  m_record = new TextDialogRecord{};
  m_ownsRecord = true;
  TextObjectDefaults(m_object, m_record, m_ownedFont);
}

void CObjectPropsDlg::ApplyTextPage(bool atOk) {
  if (!m_textPage) return;
  // The bevel page joins here with its changed flag: a bevel change makes
  // the text page rebuild the glyphs.
  if (atOk && m_textMode) m_textPage->m_changed = 1;
  m_textPage->Apply();
}

void CObjectPropsDlg::OnApply() {
  HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  EnableApply(FALSE);
  ApplyTextPage(false);
  DocMarkModified();
  m_changedWord = 0;
  ::SetCursor(old);
}

void CObjectPropsDlg::OnOK() {
  if (m_running || TbTestModeFlags(kModeBusyForOk)) return;
  m_running = true;
  HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  ApplyTextPage(true);
  DocMarkModified();
  m_changedWord = 0;
  m_running = false;
  CDlgHlp::OnOK();
  ::SetCursor(old);
}

int32_t TextDlgRun(TextDialogRecord* record, int32_t* ok) {
  if (ok) *ok = 0;
  CWinApp* app = AfxGetApp();
  CWnd* frame = app ? app->m_pMainWnd : nullptr;
  if (!frame || !frame->m_hWnd || !record) return 0;
  // Text mode never reads the edited object: none is given.
  CObjectPropsDlg dialog(nullptr, record, frame, TRUE);
  if (dialog.DoModal() != IDOK) return 0;
  if (ok) *ok = 1;
  return 1;
}

namespace {
int32_t RunTextDialogHook(TextDialogRecord* record) { return TextDlgRun(record, nullptr); }
}  // namespace

void DialogsInstallHooks() { gObjEditHooks.textDlgRun = &RunTextDialogHook; }

void DialogsRemoveHooks() {
  if (gObjEditHooks.textDlgRun == &RunTextDialogHook) gObjEditHooks.textDlgRun = nullptr;
}
