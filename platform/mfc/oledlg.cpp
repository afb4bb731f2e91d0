// The insert-object and paste-special dialogs without object types.
#include "platform/mfc/oledlg.h"

#include "platform/mfc/cstring.h"
#include "platform/mfc/oleitem.h"
#include "platform/user/clipboard.h"
#include "platform/user/winuser.h"

namespace {
LONG gAsked = 0;
COleInsertDialog::Chooser gInsertChooser = nullptr;
COlePasteSpecialDialog::Chooser gPasteChooser = nullptr;
}  // namespace

// --- Insert ----------------------------------------------------------------------------------

void COleInsertDialog::SetChooser(Chooser chooser) { gInsertChooser = chooser; }

INT_PTR COleInsertDialog::DoModal() {
  ++gAsked;
  return gInsertChooser ? gInsertChooser(this) : IDCANCEL;
}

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
    default:
      return pItem->CreateNewItem(m_classId);
  }
}

LONG COleInsertDialog::DoModalCount() { return gAsked; }

// --- Paste special ---------------------------------------------------------------------------

COlePasteSpecialDialog::COlePasteSpecialDialog(DWORD dwFlags, COleDataObject* pDataObject, CWnd* pParentWnd)
    : m_dwFlags(dwFlags), m_pParentWnd(pParentWnd), m_pData(pDataObject) {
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

UINT COlePasteSpecialDialog::EmbeddedObjectFormat() { return ::RegisterClipboardFormatA("Embedded Object"); }
UINT COlePasteSpecialDialog::LinkSourceFormat() { return ::RegisterClipboardFormatA("Link Source"); }

INT_PTR COlePasteSpecialDialog::DoModal() {
  m_offered.clear();
  m_chosen = -1;
  m_bLink = FALSE;
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_pData->IsDataAvailable(m_entries[i].etc.cfFormat)) m_offered.push_back(i);
  if (m_offered.empty() || !gPasteChooser) return IDCANCEL;
  const INT_PTR answer = gPasteChooser(this);
  return answer == IDOK && m_chosen >= 0 ? IDOK : IDCANCEL;
}

BOOL COlePasteSpecialDialog::Choose(int entry, BOOL link) {
  for (size_t i : m_offered)
    if ((int)i == entry) {
      m_chosen = entry;
      m_bLink = link;
      return TRUE;
    }
  return FALSE;
}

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
    default:
      return pItem->CreateFromData(m_pData);
  }
}
