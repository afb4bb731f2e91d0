// The object properties dialog: its page table, initialisation, apply and
// OK, and the text mode runner.
#include "app/dialogs/objprops.h"

#include <cstdio>
#include <cstring>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/bevelpage.h"
#include "app/dialogs/surfpage.h"
#include "app/dialogs/lightpage.h"
#include "app/dialogs/namepage.h"
#include "app/dialogs/objpropdlg.h"
#include "app/edit/vwmarks.h"
#include "app/edit/vwredraw.h"
#include "engine/object.h"
#include "engine/tree.h"
#include "mac/ports.h"
#include "render/view.h"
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
  // The text page exists in both modes; the name and light pages only in
  // object mode.
  m_textPage = new CTextPage(this);
  if (!textMode) {
    m_namePage = new CObjNamePage(object, this);
    m_lightPage = new CLightPage(this);
    m_bevelPage = new CBevelPage(this);
    m_surfacePage = new CSurfacePage(this);
  }
  m_recordObject = record ? object : nullptr;
}

CObjectPropsDlg::~CObjectPropsDlg() {
  if (m_ownsRecord) {
    delete m_ownedFont;
    delete m_record;
  }
  FreeSnapshot(m_undoSnapshot);
  delete m_textPage;
  delete m_namePage;
  delete m_lightPage;
  delete m_bevelPage;
  delete m_surfacePage;
}

BOOL CObjectPropsDlg::OnInitDialog() {
  static const UINT kTemplates[kPropPageCount] = {IDD_PAGE_NAME, IDD_PAGE_TEXT, IDD_PAGE_BEVEL, IDD_PAGE_SURFACE,
                                                  IDD_PAGE_LIGHT};
  HINSTANCE instance = AfxGetResourceHandle();
  for (int i = 0; i < kPropPageCount; ++i) {
    TabDlgPage& page = m_pageTable[i];
    page = TabDlgPage{};
    page.templateId = kTemplates[i];
    page.proc = i == kPropPageText    ? &CTextPage::PageProc
                : i == kPropPageName  ? &CObjNamePage::PageProc
                : i == kPropPageLight ? &CLightPage::PageProc
                : i == kPropPageBevel ? &CBevelPage::PageProc
                : i == kPropPageSurface ? &CSurfacePage::PageProc
                                      : &PlainPageProc;
    LoadStringA(instance, IDS_PAGE_CAPTION_FIRST + i, page.text, sizeof page.text);
  }
  CDlgHlp::OnInitDialog();

  // The tab dialog data with no pages yet; without it (or without the tab
  // control) the dialog has nothing to show and ends as cancelled.
  if (!TabDlgInit(m_hWnd, m_pageTable, 0, 0, instance, IDC_PROPS_TABS)) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  // Messages of the runner (a refused name) are owned by this window.
  if (GrafPort* port = PropDlgPort()) TbAttachPortWindow(port, this, m_hWnd);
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
    FillObjectList();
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

void CObjectPropsDlg::FillObjectList() {
  if (m_textMode || !m_hWnd) return;
  HWND list = ::GetDlgItem(m_hWnd, IDC_PROPS_OBJECTS);
  ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
  SceneObject** objects = nullptr;
  int32_t count = 0;
  if (EngObjectArray(EngGetSceneRoot(), &objects, &count, 1, 1) != 0 || !objects) count = 0;
  int selected = 0;
  for (int32_t i = 0; i < count; ++i) {
    char name[33] = "";
    size_t n = objects[i]->name[0] > 31 ? 31 : objects[i]->name[0];
    std::memcpy(name, objects[i]->name + 1, n);
    name[n] = 0;
    ::SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)name);
    if (m_object && std::memcmp(objects[i]->name, m_object->name, (size_t)m_object->name[0] + 1) == 0)
      selected = (int)i;
  }
  if (objects) EngFreeObjectArray(objects);
  ::SendMessageA(list, CB_SETCURSEL, selected, 0);
}

void CObjectPropsDlg::InsertPage(int index, int slot) {
  HINSTANCE instance = AfxGetResourceHandle();
  if (slot == kPropPageName) CObjNamePage::SetPending(m_namePage);
  if (slot == kPropPageText) CTextPage::SetPending(m_textPage);
  if (slot == kPropPageLight) CLightPage::SetPending(m_lightPage);
  if (slot == kPropPageBevel) CBevelPage::SetPending(m_bevelPage);
  if (slot == kPropPageSurface) CSurfacePage::SetPending(m_surfacePage);
  if (TabDlgInsertPage(m_hWnd, index, &m_pageTable[slot], instance, FALSE)) {
    // Pages inserted at or before another's tab push it along.
    for (int& tab : m_tabOfPage)
      if (tab >= index) ++tab;
    m_tabOfPage[slot] = index;
  }
  CBevelPage::SetPending(nullptr);
  CSurfacePage::SetPending(nullptr);
  if (slot == kPropPageSurface && m_surfacePage) m_surfacePage->Init(m_object);
  if (slot == kPropPageBevel && m_bevelPage) m_bevelPage->Init(m_object);
  CObjNamePage::SetPending(nullptr);
  CTextPage::SetPending(nullptr);
  CLightPage::SetPending(nullptr);
}

void CObjectPropsDlg::OnObjectSelect() {
  EnableApply(FALSE);
  UpdateData(TRUE);
  if (m_textMode || !m_hWnd) return;
  HWND list = ::GetDlgItem(m_hWnd, IDC_PROPS_OBJECTS);
  int sel = (int)::SendMessageA(list, CB_GETCURSEL, 0, 0);
  if (sel >= 0) {
    char text[64] = "";
    ::SendMessageA(list, CB_GETLBTEXT, sel, (LPARAM)text);
    unsigned char name[33] = {};
    size_t n = std::strlen(text) > 31 ? 31 : std::strlen(text);
    name[0] = (unsigned char)n;
    std::memcpy(name + 1, text, n);
    SceneObject* found = nullptr;
    if (EngFindObjectByName(name, &found) == 0 && found) m_object = found;
  }

  HWND tabs = ::GetDlgItem(m_hWnd, IDC_PROPS_TABS);
  TabCtrl_DeleteAllItems(tabs);
  TabDlgDestroy(m_hWnd);
  HINSTANCE instance = AfxGetResourceHandle();
  if (!TabDlgInit(m_hWnd, m_pageTable, 0, 0, instance, IDC_PROPS_TABS)) return;
  TabDlgShowSelectedPage(m_hWnd);
  m_pageCount = 0;
  for (int& tab : m_tabOfPage) tab = -1;
  if (!m_object) return;

  InsertPage(0, kPropPageName);
  if (m_namePage) m_namePage->Load(m_object);
  int count = 1;
  switch (m_object->type) {
    case kObjExtrude:
      InsertPage(1, kPropPageSurface);
      InsertPage(2, kPropPageBevel);
      count = 3;
      break;
    case kObjLathe:
    case kObjSkin:
    case kObjMesh:
      InsertPage(1, kPropPageSurface);
      count = 2;
      break;
    case kObjLight:
      InsertPage(1, kPropPageLight);
      if (m_lightPage) m_lightPage->LoadObject(m_object);
      count = 2;
      break;
    case kObjCamera:
      break;
    case kObjText:
      InsertPage(1, kPropPageText);
      InsertPage(2, kPropPageSurface);
      InsertPage(3, kPropPageBevel);
      // The text record belongs to one object: another text object gets a
      // record and a key-list snapshot of its own, else the first object's
      // text, font and snapshot would be applied to it.
      if (!m_record || m_recordObject != m_object) {
        ReleaseTextRecord();
        MakeTextRecord();
      } else if (!m_undoSnapshot && gObjEditHooks.saveKeyLists) {
        m_undoSnapshot = gObjEditHooks.saveKeyLists(m_object);
      }
      m_textPage->Load(m_record);
      count = 4;
      break;
    default:
      // Primitives and booleans: the name page alone, not selected.
      m_pageCount = 1;
      return;
  }
  const int first = m_firstPage >= 0 && m_firstPage < kPropPageCount ? m_tabOfPage[m_firstPage] : -1;
  TabCtrl_SetCurSel(tabs, first >= 0 ? first : 0);
  TabDlgShowSelectedPage(m_hWnd);
  m_pageCount = count;
}

void CObjectPropsDlg::ReleaseTextRecord() {
  if (m_ownsRecord) {
    delete m_ownedFont;
    delete m_record;
  }
  m_ownedFont = nullptr;
  m_record = nullptr;
  m_ownsRecord = false;
  m_recordObject = nullptr;
  FreeSnapshot(m_undoSnapshot);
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
  m_recordObject = m_object;
  TextObjectDefaults(m_object, m_record, m_ownedFont);
}

void CObjectPropsDlg::ApplyTextPage(bool atOk) {
  if (!m_textPage) return;
  bool textObject = m_textMode || (m_object && m_object->type == kObjText);
  if (!textObject) return;
  if (atOk && m_textMode) m_textPage->m_changed = 1;
  // A change of the bevel alone is undone by Edit > Undo Bevel.
  int16_t undoKind = kUndoTextEdit;
  if (!m_textMode && m_bevelPage && m_bevelPage->IsChanged() && m_record) {
    // The glyphs are rebuilt with the record's bevel: the page's goes there.
    m_record->bevel = m_bevelPage->Collect();
    if (!m_textPage->IsChanged()) undoKind = kUndoBevel;
    m_textPage->m_changed = 1;
  }
  bool changed = m_textPage->IsChanged() != 0;
  m_textPage->Apply();
  if (m_textMode || !changed || !m_record || !m_object) return;
  // The edited record rebuilds the text group; the snapshot went to the
  // undo step, so a new one is taken for the next apply.
  TextApplyDialog(m_object, m_record, 1, m_undoSnapshot, undoKind);
  m_undoSnapshot = nullptr;
  if (!atOk && gObjEditHooks.saveKeyLists) m_undoSnapshot = gObjEditHooks.saveKeyLists(m_object);
}

bool CObjectPropsDlg::HasSurfacePage() const {
  if (m_textMode || !m_surfacePage || !m_object) return false;
  int16_t t = m_object->type;
  return t == kObjExtrude || t == kObjLathe || t == kObjSkin || t == kObjMesh || t == kObjText;
}

bool CObjectPropsDlg::ApplyBevelPage() {
  if (m_textMode || !m_bevelPage || !m_object || m_object->type != kObjExtrude) return false;
  bool changed = m_bevelPage->IsChanged() != 0;
  int32_t status = m_bevelPage->Apply(m_object);
  if (status) m_bevelStatus = status;
  return changed;
}

void CObjectPropsDlg::RedrawViews() {
  EngInvalidateAllViews();
  // Every out-of-date view in turn; the bound keeps a view that never
  // becomes clean from holding the dialog.
  for (int i = 0; i < 64; ++i) {
    int32_t redrawn = 0;
    VwRefreshDirtyView(&redrawn);
    if (!redrawn) break;
  }
}

void CObjectPropsDlg::OnApply() {
  if (m_textMode) return;
  HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  EnableApply(FALSE);
  if (m_namePage) m_namePage->Apply();
  if (m_object && m_object->type == kObjLight && m_lightPage) m_lightPage->ApplyIfChanged();
  ApplyBevelPage();
  ApplyTextPage(false);
  if (HasSurfacePage()) m_surfacePage->Apply();
  DocMarkModified();
  m_changedWord = 0;
  if (HasSurfacePage()) m_surfacePage->StopTimer();
  RedrawViews();
  ::SetCursor(old);
  if (HasSurfacePage()) {
    m_surfacePage->RedrawPreview();
    // The timer runs only while the page is shown.
    if (::IsWindowVisible(m_surfacePage->m_hWnd)) m_surfacePage->RestartTimer();
  }
  FillObjectList();
  VwUpdateSelectionMarks();
}

void CObjectPropsDlg::OnOK() {
  if (m_running || TbTestModeFlags(kModeBusyForOk)) return;
  m_running = true;
  HCURSOR old = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  if (!m_textMode && m_namePage && !m_namePage->Validate()) {
    // A refused name: the dialog stays open with what the user typed.
    m_running = false;
    ::SetCursor(old);
    return;
  }
  if (!m_textMode && m_namePage) m_namePage->Apply();
  ApplyBevelPage();
  ApplyTextPage(true);
  if (HasSurfacePage()) m_surfacePage->Apply();
  if (!m_textMode && m_object && m_object->type == kObjLight && m_lightPage) m_lightPage->Apply();
  DocMarkModified();
  m_changedWord = 0;
  m_running = false;
  CDlgHlp::OnOK();
  if (!m_textMode) VwUpdateSelectionMarks();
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
