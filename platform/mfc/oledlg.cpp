// The insert-object and paste-special dialogs without object types.
#include "platform/mfc/oledlg.h"

#include <string>
#include <vector>

#include "platform/mfc/cstring.h"
#include "platform/mfc/module.h"
#include "platform/mfc/oleitem.h"
#include "platform/mfc/wnd.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dlgtemplate.h"
#include "platform/user/winuser.h"

namespace {
// Runs two modal dialogs and turns their answers into creation calls on a COleClientItem. In both,
// DoModal asks a process-wide chooser callback if one is set; otherwise it builds a dialog
// template in memory and runs it, with a small struct on its stack carrying settings in and the
// answer out. Choose records the result in the dialog object, and CreateItem reads it afterwards
// to pick the creation call. The counter counts runs of the insert dialog alone.
LONG gAsked = 0;
// Shared by all dialogs of the process: a chooser stays in force until another, or null, is set.
COleInsertDialog::Chooser gInsertChooser = nullptr;
COlePasteSpecialDialog::Chooser gPasteChooser = nullptr;

// The paste-special box: a list of the offered entries, a link switch, OK
// and Cancel, laid out in a template made here (the plain stored form).
enum : int { kListId = 100, kLinkId = 101 };

// chosen is a row of the list box, not an index into the dialog's entries; -1 means no row.
struct ChoiceBox {
  std::vector<std::string> names;
  int chosen = -1;
  BOOL link = FALSE;
};

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so code for messages that can come earlier
  // must not use box.
  auto* box = reinterpret_cast<ChoiceBox*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      box = reinterpret_cast<ChoiceBox*>(lParam);
      HWND list = ::GetDlgItem(dialog, kListId);
      // The list has no LBS_SORT, so rows keep the order of names. DoModal relies on that to turn
      // a row back into an entry.
      for (const std::string& n : box->names) ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)n.c_str());
      ::SendMessageA(list, LB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK || (id == kListId && HIWORD(wParam) == LBN_DBLCLK)) {
        // LB_GETCURSEL gives LB_ERR (-1) when no row is selected, and the box then ends as a
        // cancel.
        box->chosen = (int)::SendDlgItemMessageA(dialog, kListId, LB_GETCURSEL, 0, 0);
        box->link = ::IsDlgButtonChecked(dialog, kLinkId) == BST_CHECKED;
        ::EndDialog(dialog, box->chosen >= 0 ? IDOK : IDCANCEL);
        return TRUE;
      }
      if (id == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

INT_PTR RunChoiceBox(HWND owner, ChoiceBox* box) {
  DlgTemplateWriter t;
  t.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 200, 120, "Paste Special");
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // LBS_NOTIFY makes the list report LBN_DBLCLK, which ChoiceProc treats like OK.
  t.Item(child | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 7, 186, 70, kListId, 0x0083, "");
  t.Item(child | BS_AUTOCHECKBOX | WS_TABSTOP, 7, 82, 120, 12, kLinkId, 0x0080, "Paste link");
  t.Item(child | BS_DEFPUSHBUTTON | WS_TABSTOP, 86, 100, 50, 14, IDOK, 0x0080, "OK");
  t.Item(child | BS_PUSHBUTTON | WS_TABSTOP, 143, 100, 50, 14, IDCANCEL, 0x0080, "Cancel");
  // Returns only once the box has ended, so the local template and the caller's struct stay alive
  // for as long as the dialog procedure uses them.
  return ::DialogBoxIndirectParamA(AfxGetInstanceHandle(), t.bytes(), owner, ChoiceProc, (LPARAM)box);
}

// The insert box: no object type is registered here, so "Create new" is
// shown greyed over an empty list and "Create from file" is chosen, with
// the file's name and a link switch (greyed with IOF_DISABLELINK).  OK with
// an empty name beeps and keeps the box.
enum : int { kNewId = 110, kTypesId = 111, kFromFileId = 112, kFileLabelId = 113, kFileId = 114, kFileLinkId = 115 };

// flags goes in; path and link come out, and are written only on OK.
struct InsertBox {
  DWORD flags = 0;
  std::string path;
  BOOL link = FALSE;
};

INT_PTR CALLBACK InsertProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* box = reinterpret_cast<InsertBox*>(::GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      ::SetWindowLongPtrA(dialog, DWLP_USER, lParam);
      box = reinterpret_cast<InsertBox*>(lParam);
      ::EnableWindow(::GetDlgItem(dialog, kNewId), FALSE);
      ::EnableWindow(::GetDlgItem(dialog, kTypesId), FALSE);
      ::CheckDlgButton(dialog, kFromFileId, BST_CHECKED);
      ::CheckDlgButton(dialog, kFileLinkId, (box->flags & IOF_CHECKLINK) ? BST_CHECKED : BST_UNCHECKED);
      // Greying does not clear the check mark. With IOF_CHECKLINK and IOF_DISABLELINK together
      // (0x108) the switch shows checked but cannot be changed, and OK still reports no link
      // because it tests the flag first.
      if (box->flags & IOF_DISABLELINK) ::EnableWindow(::GetDlgItem(dialog, kFileLinkId), FALSE);
      ::SetFocus(::GetDlgItem(dialog, kFileId));
      // FALSE tells the dialog manager to leave the focus on the file name; TRUE would let it set
      // the focus itself.
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDOK) {
        // A longer name is cut to 1023 characters, leaving room for the terminator.
        char path[1024] = "";
        ::GetDlgItemTextA(dialog, kFileId, path, sizeof path);
        if (!path[0]) {
          ::MessageBeep(0);
          return TRUE;
        }
        box->path = path;
        box->link = !(box->flags & IOF_DISABLELINK) && ::IsDlgButtonChecked(dialog, kFileLinkId) == BST_CHECKED;
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL) {
        ::EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

INT_PTR RunInsertBox(HWND owner, InsertBox* box) {
  DlgTemplateWriter t;
  t.Header(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 0, 240, 142, "Insert Object");
  const DWORD child = WS_CHILD | WS_VISIBLE;
  // WS_GROUP opens the group both radio buttons belong to; the second one carries no WS_GROUP, so
  // checking either clears the other.
  t.Item(child | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 7, 120, 12, kNewId, 0x0080, "Create &new");
  t.Item(child | LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 19, 21, 214, 40, kTypesId, 0x0083, "");
  t.Item(child | BS_AUTORADIOBUTTON | WS_TABSTOP, 7, 66, 120, 12, kFromFileId, 0x0080, "Create from &file");
  t.Item(child | SS_LEFT, 19, 82, 30, 10, kFileLabelId, 0x0082, "File:");
  t.Item(child | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 80, 183, 13, kFileId, 0x0081, "");
  t.Item(child | BS_AUTOCHECKBOX | WS_TABSTOP, 50, 98, 120, 12, kFileLinkId, 0x0080, "&Link to the file");
  t.Item(child | BS_DEFPUSHBUTTON | WS_TABSTOP, 126, 121, 50, 14, IDOK, 0x0080, "OK");
  t.Item(child | BS_PUSHBUTTON | WS_TABSTOP, 183, 121, 50, 14, IDCANCEL, 0x0080, "Cancel");
  return ::DialogBoxIndirectParamA(AfxGetInstanceHandle(), t.bytes(), owner, InsertProc, (LPARAM)box);
}

}  // namespace

// --- Insert ----------------------------------------------------------------------------------

void COleInsertDialog::SetChooser(Chooser chooser) { gInsertChooser = chooser; }

INT_PTR COleInsertDialog::DoModal() {
  ++gAsked;
  // The chooser's answer is passed on unchecked, and it has to call Choose itself for CreateItem
  // to see its selection.
  if (gInsertChooser) return gInsertChooser(this);
  InsertBox box;
  box.flags = m_dwFlags;
  HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : ::GetActiveWindow();
  // A cancel leaves the selection and path of an earlier run in place.
  if (RunInsertBox(owner, &box) != IDOK) return IDCANCEL;
  Choose(box.link ? linkToFile : insertFromFile, box.path.c_str());
  return IDOK;
}

// Overwrites the whole earlier choice: a null path becomes empty and a null classId zeroes the
// identifier. A classId that is given must point to at least 16 bytes.
void COleInsertDialog::Choose(Selection selection, const char* path, const uint8_t* classId) {
  m_selection = selection;
  m_path = path ? path : "";
  for (int i = 0; i < 16; ++i) m_classId[i] = classId ? classId[i] : 0;
}

BOOL COleInsertDialog::CreateItem(COleClientItem* pItem) {
  if (!pItem) return FALSE;
  switch (m_selection) {
    case insertFromFile:
      return pItem->CreateFromFile(m_path.c_str());
    case linkToFile:
      return pItem->CreateLinkFromFile(m_path.c_str());
    // Also reached before any choice, since m_selection starts as createNewItem.
    default:
      return pItem->CreateNewItem(m_classId);
  }
}

LONG COleInsertDialog::DoModalCount() { return gAsked; }

// --- Paste special ---------------------------------------------------------------------------

COlePasteSpecialDialog::COlePasteSpecialDialog(DWORD dwFlags, COleDataObject* pDataObject, CWnd* pParentWnd)
    : m_dwFlags(dwFlags), m_pParentWnd(pParentWnd), m_pData(pDataObject) {
  // m_pData then points at this dialog's own member. A data object passed in is only borrowed and
  // must outlive the dialog.
  if (!m_pData) {
    m_clipboard.AttachClipboard();
    m_pData = &m_clipboard;
  }
}

void COlePasteSpecialDialog::SetChooser(Chooser chooser) { gPasteChooser = chooser; }

void COlePasteSpecialDialog::AddFormat(const FORMATETC& formatEtc, LPCSTR lpszFormat, LPCSTR lpszResult,
                                       DWORD flags) {
  OlePasteEntry e;
  e.etc = formatEtc;
  e.name = lpszFormat ? lpszFormat : "";
  e.result = lpszResult ? lpszResult : "";
  e.flags = flags;
  m_entries.push_back(e);
}

// The loaded text serves as both name and result. With icons allowed, a linked entry gets 0x1 |
// 0x800 = 0x801 and a pasted one 0x200 | 0x800 = 0xA00.
void COlePasteSpecialDialog::AddFormat(UINT cf, DWORD tymed, UINT nFormatID, BOOL bEnableIcon, BOOL bLink) {
  FORMATETC etc;
  etc.cfFormat = (CLIPFORMAT)cf;
  etc.tymed = tymed;
  CString text;
  text.LoadString(nFormatID);
  DWORD flags = bLink ? OLEUIPASTE_LINKTYPE1 : OLEUIPASTE_PASTE;
  if (bEnableIcon) flags |= OLEUIPASTE_ENABLEICON;
  AddFormat(etc, (LPCSTR)text, (LPCSTR)text, flags);
}

// Registering the same name again returns the same number, so the result can be compared with a
// cfFormat without being stored.
UINT COlePasteSpecialDialog::EmbeddedObjectFormat() { return ::RegisterClipboardFormatA("Embedded Object"); }
UINT COlePasteSpecialDialog::LinkSourceFormat() { return ::RegisterClipboardFormatA("Link Source"); }

INT_PTR COlePasteSpecialDialog::DoModal() {
  m_offered.clear();
  m_chosen = -1;
  m_bLink = FALSE;
  // Tested at every run, not in AddFormat, because the clipboard may have changed since. m_offered
  // receives ascending indexes into m_entries.
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_pData->IsDataAvailable(m_entries[i].etc.cfFormat)) m_offered.push_back(i);
  if (m_offered.empty()) return IDCANCEL;
  INT_PTR answer = IDCANCEL;
  if (gPasteChooser) {
    answer = gPasteChooser(this);
  } else {
    ChoiceBox box;
    for (size_t i : m_offered) box.names.push_back(m_entries[i].name);
    HWND owner = m_pParentWnd ? m_pParentWnd->GetSafeHwnd() : ::GetActiveWindow();
    answer = RunChoiceBox(owner, &box);
    // The row is a position in m_offered. If entries 1 and 3 are offered, row 1 means
    // m_offered[1], which is entry 3.
    if (answer == IDOK && box.chosen >= 0 && (size_t)box.chosen < m_offered.size())
      Choose((int)m_offered[(size_t)box.chosen], box.link);
  }
  // IDOK also needs a recorded choice: a chooser that answers IDOK without a successful Choose
  // ends as IDCANCEL.
  return answer == IDOK && m_chosen >= 0 ? IDOK : IDCANCEL;
}

// Checks against the list built by the latest DoModal, so it answers FALSE before the first one. A
// refused entry leaves the earlier choice standing.
BOOL COlePasteSpecialDialog::Choose(int entry, BOOL link) {
  for (size_t i : m_offered)
    if ((int)i == entry) {
      m_chosen = entry;
      m_bLink = link;
      return TRUE;
    }
  return FALSE;
}

// A link wins whatever the format is. The test for -1 must stay ahead of the lookup, which would
// otherwise index outside m_entries.
COlePasteSpecialDialog::Selection COlePasteSpecialDialog::GetSelectionType() const {
  if (m_bLink) return pasteLink;
  if (m_chosen < 0) return pasteOther;
  const UINT cf = m_entries[(size_t)m_chosen].etc.cfFormat;
  if (cf == EmbeddedObjectFormat()) return pasteNormal;
  if (cf == CF_METAFILEPICT || cf == CF_DIB || cf == CF_BITMAP || cf == CF_ENHMETAFILE) return pasteStatic;
  return pasteOther;
}

BOOL COlePasteSpecialDialog::CreateItem(COleClientItem* pItem) {
  if (!pItem) return FALSE;
  switch (GetSelectionType()) {
    case pasteLink:
      return pItem->CreateLinkFromData(m_pData);
    case pasteStatic:
      return pItem->CreateStaticFromData(m_pData);
    // pasteNormal and pasteOther both end here; the item gets the whole data object, not the
    // chosen format.
    default:
      return pItem->CreateFromData(m_pData);
  }
}
