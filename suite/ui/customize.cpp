// The toolbars' customize dialog and ToolbarRunCustomize.
#include "suite/ui/customize.h"

#include "platform/comctl/commctrl.h"
#include "platform/mfc/app.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/ddx.h"
#include "platform/user/wincalls.h"
#include "platform/user/winuser.h"
#include "suite/runtime/rtstring.h"
#include "suite/ui/settings.h"
#include "suite/ui/tooldrag.h"

namespace {

// Shows the main frame's toolbars in a modal dialog and applies the user's choices. Refill lists
// the bars with their pointers as item data, and a null pointer marks a bar that New has added but
// nobody has created yet. Checks, titles and deletions gather in the list and in m_toDelete until
// OnOK carries them out: deletions first, then changes to existing bars, then new bars. This
// pointer is set only while ToolbarRunCustomize runs the dialog, which also keeps a second one
// from starting.
ToolbarCustomizeDialog* g_running = nullptr;

CString Trimmed(LPCSTR text) {
  CString s(text ? text : "");
  s.TrimLeft();
  s.TrimRight();
  return s;
}

}  // namespace

BEGIN_MESSAGE_MAP(ToolbarCustomizeDialog, WProdDialog)
  ON_COMMAND(IDC_TB_NEWBAR, OnNew)
  ON_COMMAND(IDC_TB_DELETE, OnDeleteOrReset)
  ON_COMMAND(IDC_TB_FRAMECMD, OnFrameCommand)
  ON_NOTIFY(NM_CLICK, IDC_TB_BARLIST, OnListClick)
  ON_NOTIFY(LVN_BEGINLABELEDIT, IDC_TB_BARLIST, OnBeginLabelEdit)
  ON_NOTIFY(LVN_ENDLABELEDIT, IDC_TB_BARLIST, OnEndLabelEdit)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_TB_BARLIST, OnItemChanged)
  ON_NOTIFY(LVN_KEYDOWN, IDC_TB_BARLIST, OnListKeyDown)
END_MESSAGE_MAP()

ToolbarCustomizeDialog::ToolbarCustomizeDialog(CWnd* parent)
    : WProdDialog(IDD_TB_CUSTOMIZE, 0, nullptr, TRUE, parent) {}

ToolbarCustomizeDialog::~ToolbarCustomizeDialog() = default;

ToolbarCustomizeDialog* ToolbarCustomizeDialog::Running() { return g_running; }

HINSTANCE ToolbarCustomizeDialog::GetResourceInstance() const { return WLibGetResourceHandle(); }

void ToolbarCustomizeDialog::DoDataExchange(CDataExchange* pDX) {
  WProdDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_TB_BARLIST, m_list);
  DDX_Control(pDX, IDC_TB_SIZE0, m_size[0]);
  DDX_Control(pDX, IDC_TB_SIZE1, m_size[1]);
  DDX_Control(pDX, IDC_TB_SIZE2, m_size[2]);
  DDX_Control(pDX, IDC_TB_DELETE, m_delete);
}

void ToolbarCustomizeDialog::Box(const CString& text, UINT type) {
  ::MessageBoxA(m_hWnd, text, ToolbarWindowText(m_hWnd), type);
}

BOOL ToolbarCustomizeDialog::OnInitDialog() {
  // The base call comes first because the lines below need the list and buttons that
  // DoDataExchange attaches.
  WProdDialog::OnInitDialog();
  m_list.ModifyStyle(0, LVS_SHOWSELALWAYS);
  // The state images (the UI library's resource instance is the current
  // resource handle).
  if (m_images.Create(IDB_TB_CHECKS, 15, 7, COLORREF(0xFF0000))) {
    m_images.SetBkColor(GetSysColor(COLOR_WINDOW));
    m_list.SetImageList(&m_images, LVSIL_STATE);
  }
  m_list.InsertColumn(0, "", LVCFMT_LEFT, 100);
  Refill(TRUE);
  if (m_list.GetItemCount() > 0) {
    ::SetFocus(m_list.m_hWnd);
    SelectItem(0);
  }
  static const UINT kEditing[3] = {IDC_TB_NEWBAR, IDC_TB_DELETE, IDC_TB_FRAMECMD};
  if (ToolbarIsLayoutLocked()) {
    // Under a layout lock the three editing buttons are hidden and also moved far outside the
    // dialog. SWP_NOSIZE makes the two zero sizes count for nothing.
    for (UINT id : kEditing) {
      if (CWnd* w = GetDlgItem(int(id))) {
        w->ShowWindow(SW_HIDE);
        w->SetWindowPos(nullptr, 10000, 10000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
  }
  // The frame decides here whether its command is available. The enabled state that results is
  // read back just below and decides for New and Delete as well.
  UpdateButtonFromFrame(IDC_TB_FRAMECMD, TRUE);
  CWnd* command = GetDlgItem(int(IDC_TB_FRAMECMD));
  BOOL ready = ToolbarGetSwitches().customiseAllowed && !ToolbarIsLayoutLocked() && command &&
               ::IsWindowEnabled(command->m_hWnd);
  if (!ready) {
    for (UINT id : kEditing)
      if (CWnd* w = GetDlgItem(int(id))) w->EnableWindow(FALSE);
  }
  return TRUE;
}

void ToolbarCustomizeDialog::SelectItem(int index) {
  if (index < 0 || index >= m_list.GetItemCount()) return;
  m_list.SetItemState(index, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  m_list.EnsureVisible(index, FALSE);
  m_list.Update(index);
}

int ToolbarCustomizeDialog::AddBarItem(LPCSTR title, BOOL checked, WHalvoToolBar* bar) {
  // The state image index sits in bits 12 to 15 of the item state, so checked is 0x3000 and
  // unchecked 0x2000. The item data keeps the bar's pointer for ItemBar.
  return m_list.InsertItem(LVIF_TEXT | LVIF_STATE | LVIF_PARAM, m_list.GetItemCount(), title,
                           INDEXTOSTATEIMAGEMASK(checked ? 3 : 2), LVIS_STATEIMAGEMASK, 0, LPARAM(bar));
}

int ToolbarCustomizeDialog::FindBarItem(LPCSTR title, BOOL* checked, WHalvoToolBar** bar) {
  CString want(title ? title : "");
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    if (m_list.GetItemText(i, 0) != want) continue;
    if (checked) *checked = IsItemChecked(i);
    if (bar) *bar = ItemBar(i);
    return i;
  }
  return -1;
}

BOOL ToolbarCustomizeDialog::IsItemChecked(int index) const {
  return STATEIMAGEMASKTOINDEX(m_list.GetItemState(index, LVIS_STATEIMAGEMASK)) == 3;
}

void ToolbarCustomizeDialog::ToggleItemCheck(int index) {
  // Callers may pass the -1 of a failed search; it is ignored.
  if (index < 0 || index >= m_list.GetItemCount()) return;
  m_list.SetItemState(index, INDEXTOSTATEIMAGEMASK(IsItemChecked(index) ? 2 : 3), LVIS_STATEIMAGEMASK);
}

WHalvoToolBar* ToolbarCustomizeDialog::ItemBar(int index) const {
  return reinterpret_cast<WHalvoToolBar*>(m_list.GetItemData(index));
}

void ToolbarCustomizeDialog::Refill(BOOL updateSizes) {
  m_list.DeleteAllItems();
  ToolbarBarList* list = ToolbarGetBarList(m_pFrame);
  BOOL same = TRUE;
  int firstClass = list && !list->bars.empty() ? list->bars.front()->m_nSizeClass : 0;
  int listed = 0;
  if (list) {
    for (WHalvoToolBar* bar : list->bars) {
      if (!bar->IsListed()) continue;
      BOOL visible = bar->m_hWnd && bar->IsVisible();
      AddBarItem(ToolbarWindowText(bar->m_hWnd), visible, bar);
      if (bar->m_nSizeClass != firstClass) same = FALSE;
      ++listed;
    }
  }
  FitColumn();
  if (updateSizes) {
    for (CButton& b : m_size)
      if (b.m_hWnd) b.SetCheck(BST_UNCHECKED);
    if (same && listed > 0) {
      // A class other than 0 or 1 selects the third button, so the index stays inside the array.
      CButton& b = m_size[firstClass == 0 ? 0 : firstClass == 1 ? 1 : 2];
      if (b.m_hWnd) b.SetCheck(BST_CHECKED);
    }
  }
}

void ToolbarCustomizeDialog::FitColumn() {
  int widest = 0;
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    int w = m_list.GetStringWidth(m_list.GetItemText(i, 0));
    if (w > widest) widest = w;
  }
  // GetStringWidth measures the text alone, so the column needs extra room: a widest title of 80
  // gives 105, an empty list 25.
  m_list.SetColumnWidth(0, widest + 25);
}

namespace {

// The command update of one dialog button: a window's enabling.
class ButtonCmdUI : public CCmdUI {};

}  // namespace

void ToolbarCustomizeDialog::UpdateButtonFromFrame(UINT id, BOOL disableIfNoHandler) {
  CWnd* button = GetDlgItem(int(id));
  if (!button) return;
  // The update goes to the dialog's parent when it has one, else to the frame being customized.
  CWnd* target = GetParent();
  if (!target) target = m_pFrame;
  if (!target) return;
  BOOL disable = disableIfNoHandler;
  if (disable) {
    // Only ordinary buttons may be greyed for want of a handler. Other controls, automatic check
    // boxes, automatic radio buttons and group boxes keep their state, the same rule as in MFC's
    // UpdateDialogControls.
    const bool isButton = (::SendMessageA(button->m_hWnd, WM_GETDLGCODE, 0, 0) & DLGC_BUTTON) != 0;
    const DWORD type = DWORD(::GetWindowLongA(button->m_hWnd, GWL_STYLE)) & BS_TYPEMASK;
    if (!isButton || type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE || type == BS_GROUPBOX ||
        type == BS_AUTORADIOBUTTON)
      disable = FALSE;
  }
  ButtonCmdUI ui;
  ui.m_nID = id;
  ui.m_pOther = button;
  ui.DoUpdate(target, disable);
}

BOOL ToolbarCustomizeDialog::MakeNewBarTitle(CString* out) {
  CString prefix = RtLoadString(IDS_TB_NEW_BAR);
  for (int n = 1; n <= 999; ++n) {
    CString title;
    title.Format("%s%d", static_cast<LPCSTR>(prefix), n);
    // Only the list is searched, so the title of a bar just removed is free again at once; OnOK
    // deletes the old bar before it creates the new one. With numbers 1 and 3 in the list, the
    // answer is 2.
    if (FindBarItem(title, nullptr, nullptr) < 0) {
      if (out) *out = title;
      return TRUE;
    }
  }
  return FALSE;
}

// ---- commands and notifications ----------------------------------------------

void ToolbarCustomizeDialog::OnNew() {
  CString title;
  if (!MakeNewBarTitle(&title)) return;
  // The null bar means that no toolbar exists yet; OnOK creates it, with the title and check the
  // item has by then.
  int index = AddBarItem(title, TRUE, nullptr);
  if (index < 0) return;
  FitColumn();
  ::SetFocus(m_list.m_hWnd);
  // A list view edits a label only while it has the focus, hence the SetFocus before this call.
  m_list.EditLabel(index);
}

void ToolbarCustomizeDialog::OnDeleteOrReset() {
  int index = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (index < 0) return;
  WHalvoToolBar* bar = ItemBar(index);
  // A predefined bar is reset, never deleted, so its item stays in the list.
  if (bar && bar->m_bPredefined) {
    CString text = RtLoadString(IDS_TB_RESET_ASK1);
    text += m_list.GetItemText(index, 0);
    text += RtLoadString(IDS_TB_RESET_ASK2);
    if (::MessageBoxA(m_hWnd, text, ToolbarWindowText(m_hWnd), MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
      bar->ResetToDefinition();
    return;
  }
  // The bar is only noted here and lives on until OnOK. An item added with New has no bar and
  // simply disappears.
  if (bar) m_toDelete.push_back(bar);
  m_list.DeleteItem(index);
  int count = m_list.GetItemCount();
  // The selection goes to the item that moved up: after deleting index 1 of four items, index 1
  // again. After deleting the last one, index 3, it goes to index 2.
  if (count > 0) SelectItem(index < count ? index : count - 1);
}

void ToolbarCustomizeDialog::OnFrameCommand() {
  // ToolbarRunCustomize reads this flag after the dialog has ended, so the frame gets its command
  // once the changes are applied.
  m_bFrameCommand = TRUE;
  OnOK();
}

void ToolbarCustomizeDialog::OnListClick(NMHDR*, LRESULT* pResult) {
  *pResult = 0;
  // The notification is read as a plain header without a point, so the pointer's place comes from
  // the message, in screen coordinates. The macros keep the sign, which monitors left of or above
  // the primary one need.
  DWORD pos = GetMessagePos();
  POINT p{GET_X_LPARAM(pos), GET_Y_LPARAM(pos)};
  ::ScreenToClient(m_list.m_hWnd, &p);
  UINT flags = 0;
  int index = m_list.HitTest(CPoint(p.x, p.y), &flags);
  // Only a click on the check image toggles. The index test is needed as well, because LVHT_ABOVE
  // has the same bit value as LVHT_ONITEMSTATEICON.
  if (index >= 0 && (flags & LVHT_ONITEMSTATEICON)) ToggleItemCheck(index);
}

void ToolbarCustomizeDialog::OnListKeyDown(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;
  auto* key = reinterpret_cast<NMLVKEYDOWN*>(pNotify);
  // The checks are plain state images that the dialog sets itself, so it must handle the space bar
  // too.
  if (key->wVKey != VK_SPACE) return;
  int index = m_list.GetNextItem(-1, LVNI_SELECTED);
  if (index >= 0) ToggleItemCheck(index);
}

void ToolbarCustomizeDialog::OnItemChanged(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;
  auto* change = reinterpret_cast<NMLISTVIEW*>(pNotify);
  // Toggling a check is a state change too and arrives here, but then the selected bit is the same
  // before and after and neither branch below runs.
  if (!(change->uChanged & LVIF_STATE) || !m_delete.m_hWnd) return;
  BOOL was = (change->uOldState & LVIS_SELECTED) != 0, is = (change->uNewState & LVIS_SELECTED) != 0;
  // Moving the selection gives one notice for the item losing it and one for the item gaining it.
  // When nothing gains it, the button stays disabled.
  if (was && !is) {
    m_delete.SetWindowText(RtLoadString(IDS_TB_DELETE));
    m_delete.EnableWindow(FALSE);
  } else if (!was && is) {
    // An item index of -1 stands for all items, which have no single bar to ask.
    WHalvoToolBar* bar = change->iItem >= 0 ? ItemBar(change->iItem) : nullptr;
    BOOL predefined = bar && bar->m_bPredefined;
    m_delete.SetWindowText(RtLoadString(predefined ? IDS_TB_RESET : IDS_TB_DELETE));
    m_delete.EnableWindow(!(bar && bar->m_bResetLocked));
  }
  // The layout lock and the frame's answer keep the button off.
  CWnd* command = GetDlgItem(int(IDC_TB_FRAMECMD));
  if (ToolbarIsLayoutLocked() || !ToolbarGetSwitches().customiseAllowed || (command && !::IsWindowEnabled(command->m_hWnd)))
    m_delete.EnableWindow(FALSE);
}

void ToolbarCustomizeDialog::OnBeginLabelEdit(NMHDR* pNotify, LRESULT* pResult) {
  auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNotify);
  WHalvoToolBar* bar = ItemBar(info->item.iItem);
  if (bar && bar->m_bPredefined) {
    // A result of 1 refuses the edit. The user's own bars and items added with New may be renamed.
    Box(RtLoadString(IDS_TB_NO_RENAME));
    *pResult = 1;
    return;
  }
  *pResult = 0;
}

void ToolbarCustomizeDialog::OnEndLabelEdit(NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;  // the list never takes the text itself
  auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNotify);
  // No text means the edit was cancelled; the item keeps its title, for a new bar the generated
  // one.
  if (!info->item.pszText) return;
  int index = info->item.iItem;
  CString text = Trimmed(info->item.pszText);
  if (text.IsEmpty()) {
    Box(RtLoadString(IDS_TB_NAME_EMPTY));
    // Posted rather than sent, so that the list can finish the present edit before the next one
    // begins.
    m_list.PostMessage(LVM_EDITLABELA, WPARAM(index), 0);
    return;
  }
  if (ToolbarFindBar(text, m_pFrame)) {
    CString box = RtLoadString(IDS_TB_NAME_USED1);
    box += text;
    box += RtLoadString(IDS_TB_NAME_USED2);
    Box(box);
    m_list.PostMessage(LVM_EDITLABELA, WPARAM(index), 0);
    return;
  }
  // Only the list changes here; the bar's window gets the title in OnOK.
  m_list.SetItemText(index, 0, text);
  FitColumn();
  m_list.EnsureVisible(index, FALSE);
}

void ToolbarCustomizeDialog::OnOK() {
  CFrameWnd* frame = m_pFrame;
  // Deleting comes before the bar list is read, so the count below no longer includes these bars.
  for (WHalvoToolBar* bar : m_toDelete) ToolbarDeleteBar(bar);
  m_toDelete.clear();
  // -1 means no size button is checked, and existing bars then keep their sizes.
  int sizeClass = -1;
  if (m_size[2].m_hWnd && m_size[2].GetCheck() == BST_CHECKED) sizeClass = 2;
  else if (m_size[1].m_hWnd && m_size[1].GetCheck() == BST_CHECKED) sizeClass = 1;
  else if (m_size[0].m_hWnd && m_size[0].GetCheck() == BST_CHECKED) sizeClass = 0;

  std::vector<UINT> show, hide;
  ToolbarBarList* list = ToolbarGetBarList(frame);
  int items = m_list.GetItemCount();
  int bars = list ? int(list->bars.size()) : 0;
  int counted = 0;
  // Refill puts the existing bars first and OnNew appends after them, so the count of items with a
  // bar is also where the second loop starts. With three bars and two new items, counted ends at
  // 3.
  for (int i = 0; i < items && i < bars; ++i) {
    WHalvoToolBar* bar = ItemBar(i);
    if (!bar) continue;
    ++counted;
    if (sizeClass >= 0) bar->SetLayoutValue(sizeClass);
    BOOL checked = IsItemChecked(i);
    BOOL visible = bar->m_hWnd && bar->IsVisible();
    // Only bars whose check differs from their visibility are collected; the others are not shown
    // or hidden again.
    if (checked != visible) (checked ? show : hide).push_back(bar->m_nBarId);
    CString text = m_list.GetItemText(i, 0);
    // Only the user's bars take a title from the list. A floating bar's frame has its own caption,
    // which must follow.
    if (!bar->m_bPredefined && bar->m_hWnd && ToolbarWindowText(bar->m_hWnd) != text) {
      bar->SetWindowText(text);
      if (HWND f = bar->FloatingFrameWindow()) ::SetWindowTextA(f, text);
    }
    if (bar->IsFloatingBar()) {
      if (CFrameWnd* parent = bar->GetParentFrame()) parent->RecalcLayout(TRUE);
    }
  }
  // No lengths are passed on: the 0 ends each list, and an empty list is just that 0.
  show.push_back(0);
  hide.push_back(0);
  ToolbarShowBars(show.data(), hide.data(), frame);

  // The bars added with New; without a chosen size they take the class of
  // the frame's first bar.
  int newClass = sizeClass >= 0 ? sizeClass : list && !list->bars.empty() ? list->bars.front()->m_nSizeClass : 0;
  int x = 100, y = 100;
  const int caption = GetSystemMetrics(SM_CYCAPTION), small = GetSystemMetrics(SM_CYSMCAPTION);
  const int fullX = GetSystemMetrics(SM_CXFULLSCREEN), fullY = GetSystemMetrics(SM_CYFULLSCREEN);
  for (int i = counted; i < items; ++i) {
    if (ItemBar(i)) continue;
    // Each new bar is offset from the one before, so that they do not cover each other. With a
    // small caption of 20 they appear at 120, 140 and so on; near the screen's edge that
    // coordinate stops growing.
    if (x + 2 * caption < fullX) x += small;
    if (y + 2 * caption < fullY) y += small;
    ToolbarCreateBar(frame, m_list.GetItemText(i, 0), newClass, x, y, IsItemChecked(i), nullptr);
  }
  CDialog::OnOK();
  if (frame && frame->m_hWnd) frame->RecalcLayout(TRUE);
}

// ---- running it ------------------------------------------------------------------

void ToolbarRunCustomize() {
  CFrameWnd* frame = ToolbarGetMainFrame();
  if (!frame || !frame->m_hWnd || g_running) return;
  ToolbarCustomizeDialog dlg(nullptr);
  dlg.m_pFrame = frame;
  // While the dialog is open, tools can be dragged without Alt (when the
  // layout may change at all) and every item shows enabled.
  ToolbarSwitches& sw = ToolbarGetSwitches();
  // The earlier value is put back afterwards, rather than assuming it was FALSE.
  BOOL before = sw.customiseDialogOpen;
  if (sw.customiseAllowed && !ToolbarIsLayoutLocked()) sw.customiseDialogOpen = TRUE;
  g_running = &dlg;
  dlg.DoModal();
  // The dialog is a local object, so the pointer must be cleared before this function returns.
  g_running = nullptr;
  sw.customiseDialogOpen = before;
  // The low word of 0x1D066 is 0xD066, or 53350, the id of IDC_TB_FRAMECMD; the high word 1 is the
  // notification code of an accelerator. The command is posted, so it runs after this function has
  // returned.
  if (dlg.m_bFrameCommand && frame->m_hWnd)
    ::PostMessageA(frame->m_hWnd, WM_COMMAND, WPARAM(0x1D066), 0);
}
