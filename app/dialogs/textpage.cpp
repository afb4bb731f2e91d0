// The text page: load, apply, the font command and the page's messages.
#include "app/dialogs/textpage.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/dialogs/dlgids.h"
#include "app/dialogs/objprops.h"
#include "platform/comdlg/commdlg.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"
#include "suite/controls/nbxapi.h"
#include "suite/controls/units.h"
#include "suite/ui/tabdlg.h"

LastTextFontRecord LastTextFont = {};
TextPageHooks gTextPageHooks = {};
CTextPage* CTextPage::sPending = nullptr;

namespace {

// The text field takes 31 characters; the record's buffer gets them and the
// terminating zero.
constexpr int kTextLimit = 31;
// The numbox of the size: 0.2 to 100 in steps of 0.1, two decimals, six
// characters, the number as it is typed (no unit conversion).
constexpr DWORD kSizeStyle = 0xA0;
constexpr double kSizeMin = 0.2, kSizeMax = 100, kSizeStep = 0.1;
constexpr int kSizeDecimals = 2, kSizeChars = 6;
// The font's height when the dialog opens and when the page applies.
constexpr LONG kFontDialogHeight = -18, kAppliedHeight = -1400;
constexpr DWORD kFontDialogFlags =
    CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_NOSIMULATIONS | CF_LIMITSIZE | CF_FORCEFONTEXIST | CF_SCALABLEONLY;
// The size list holds 14 only: Apply gives the font its own height whatever
// size is chosen, so no other size would reach the text.
constexpr int kFontDialogSize = 14;

}  // namespace

CTextPage::CTextPage(CWnd* pParentWnd) : CDlgHlp(IDD_PAGE_TEXT, pParentWnd) {}

CTextPage::~CTextPage() {
  if (sPending == this) sPending = nullptr;
  // The window belongs to the tab dialog service; only the attachment goes.
  if (m_hWnd) Detach();
}

void CTextPage::SetPending(CTextPage* page) { sPending = page; }

INT_PTR CALLBACK CTextPage::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    CTextPage* page = sPending;
    sPending = nullptr;
    if (page && !page->m_hWnd) page->Attach(hWnd);
    return TRUE;
  }
  auto* page = dynamic_cast<CTextPage*>(CWnd::FromHandlePermanent(hWnd));
  if (!page) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // Enter and Esc in the page (the tabbed dialogs' keyboard hook runs
      // the page's own dialog keys) end the dialog that holds it.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        if (HWND owner = TabDlgGetOwnerDialog(hWnd)) ::SendMessageA(owner, WM_COMMAND, wParam, lParam);
        return TRUE;
      }
      page->HandleCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_DESTROY:
      page->Detach();
      return FALSE;
    default:
      return FALSE;
  }
}

CObjectPropsDlg* CTextPage::Host() const {
  if (!m_hWnd) return nullptr;
  HWND owner = TabDlgGetOwnerDialog(m_hWnd);
  return owner ? dynamic_cast<CObjectPropsDlg*>(CWnd::FromHandlePermanent(owner)) : nullptr;
}

void CTextPage::MarkChanged(int32_t flag) {
  m_changed = flag;
  if (!m_hWnd) return;
  if (CObjectPropsDlg* host = Host()) host->EnableApply(flag != 0);
}

void CTextPage::HandleCommand(int id, int code) {
  if (id == IDC_TEXT_FONT && code == BN_CLICKED) {
    OnFont();
  } else if (id == IDC_TEXT_EDIT && code == EN_CHANGE) {
    MarkChanged(1);
  } else if (id == IDC_TEXT_SIZE && (code == NBXN_COMMIT || code == NBXN_EDIT)) {
    MarkChanged(1);
  }
}

void CTextPage::Load(TextDialogRecord* record) {
  m_record = record;
  if (!m_hWnd || !record) return;
  HWND edit = ::GetDlgItem(m_hWnd, IDC_TEXT_EDIT);
  // Only what the field can hold is shown.
  char text[kTextLimit + 1];
  std::snprintf(text, sizeof text, "%s", record->text);
  ::SetWindowTextA(edit, text);
  ::SendMessageA(edit, EM_SETSEL, 0, -1);
  ::SendMessageA(edit, EM_SCROLLCARET, 0, 0);
  ::SetFocus(edit);

  // A text's own face stands; else the last applied face of the run (the
  // record's default face until there is one).
  if (LastTextFont.faceName[0] && record->font && record->font->spare != kTextFontOwnFace) {
    LOGFONTA& lf = record->font->font;
    std::memcpy(lf.lfFaceName, LastTextFont.faceName, sizeof lf.lfFaceName);
    lf.lfFaceName[LF_FACESIZE - 1] = 0;
    lf.lfItalic = LastTextFont.italic;
    lf.lfUnderline = LastTextFont.underline;
    lf.lfStrikeOut = LastTextFont.strikeOut;
    lf.lfWeight = LastTextFont.weight;
  }

  ShowFont();

  if (!NbxAttach(m_hWnd, IDC_TEXT_SIZE, kSizeStyle, IDC_TEXT_SIZE_LABEL, 0, 0, nullptr)) return;
  NbxSetup(m_hWnd, IDC_TEXT_SIZE, kSizeMin, kSizeMax, record->depth, nullptr, UNIT_NUMBER, 0, kSizeStep, UNIT_NUMBER);
  NbxSetDecimals(m_hWnd, IDC_TEXT_SIZE, kSizeDecimals);
  NbxSetValue(m_hWnd, IDC_TEXT_SIZE, record->depth, UNIT_NUMBER);
  NbxLimitText(m_hWnd, IDC_TEXT_SIZE, kSizeChars);

  ::SendMessageA(edit, EM_LIMITTEXT, kTextLimit, 0);
  UpdateData(FALSE);
  MarkChanged(0);
}

void CTextPage::OnFont() {
  if (m_record && m_record->font) {
    LOGFONTA& lf = m_record->font->font;
    lf.lfHeight = kFontDialogHeight;
    if (gTextPageHooks.chooseFont)
      gTextPageHooks.chooseFont(m_hWnd, &lf, kFontDialogFlags, kFontDialogSize, kFontDialogSize);
  }
  // Whatever the dialog answered: the font's height changed at least.
  ShowFont();
  MarkChanged(1);
}

void CTextPage::ShowFont() {
  if (!m_hWnd) return;
  std::string shown;
  if (m_record && m_record->font) {
    const LOGFONTA& lf = m_record->font->font;
    shown.assign(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    shown += ", " + ChooseFontStyleName(&lf, kFontDialogFlags);
  }
  ::SetDlgItemTextA(m_hWnd, IDC_TEXT_FONT_SHOWN, shown.c_str());
}

void CTextPage::Apply() {
  if (!m_changed || !m_record) return;
  if (m_hWnd) {
    char text[kTextLimit + 1] = "";
    ::GetDlgItemTextA(m_hWnd, IDC_TEXT_EDIT, text, sizeof text);
    std::snprintf(m_record->text, sizeof m_record->text, "%s", text);
  }
  if (m_record->font) {
    LOGFONTA& lf = m_record->font->font;
    lf.lfHeight = kAppliedHeight;
    m_record->font->kind = 1;
    if (m_hWnd && NbxFromDlgItem(m_hWnd, IDC_TEXT_SIZE))
      m_record->depth = (float)NbxGetValue(m_hWnd, IDC_TEXT_SIZE, UNIT_NUMBER);
    std::memcpy(LastTextFont.faceName, lf.lfFaceName, sizeof LastTextFont.faceName);
    LastTextFont.faceName[LF_FACESIZE - 1] = 0;
    LastTextFont.italic = lf.lfItalic;
    LastTextFont.underline = lf.lfUnderline;
    LastTextFont.strikeOut = lf.lfStrikeOut;
    LastTextFont.weight = lf.lfWeight;
  } else if (m_hWnd && NbxFromDlgItem(m_hWnd, IDC_TEXT_SIZE)) {
    m_record->depth = (float)NbxGetValue(m_hWnd, IDC_TEXT_SIZE, UNIT_NUMBER);
  }
  MarkChanged(0);
}
