// The file-name dialog.
#include "app/dialogs/filenamedlg.h"

#include <cstring>
#include <strings.h>

#include "mac/alerts.h"
#include "platform/kernel/fileapi.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

// Asks for a file name and completes it with the kind's extension before handing it back.
// OnInitDialog limits the field so that the extension still fits, and OnNameChange keeps OK
// disabled while the field is empty. OnOK checks and extends the name and looks for an existing
// file; a refusal leaves the dialog open and the caller's buffer untouched.
std::string Text(UINT id) {
  char text[512] = "";
  LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

int Message(HWND owner, UINT id, UINT type) {
  const std::string text = Text(id), caption = Text(kTxtAppTitle);
  return ::MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}

std::string FieldText(HWND dialog) {
  char name[kFileNameRoom] = "";
  ::GetDlgItemTextA(dialog, IDC_FILE_NAME_EDIT, name, kFileNameRoom);
  return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CFileNameDlg, CDlgHlp)
  ON_CONTROL(EN_CHANGE, IDC_FILE_NAME_EDIT, OnNameChange)
END_MESSAGE_MAP()

CFileNameDlg::CFileNameDlg(char* name, CWnd* pParentWnd, const char* folder)
    : CDlgHlp(IDD_FILE_NAME, pParentWnd), m_name(name), m_folder(folder ? folder : "") {}

std::string CFileNameDlg::Extension() {
  const std::string pattern = Text(IDS_FILE_NAME_PATTERN);
  // Drops the pattern's first character, so "*.SRF" gives ".SRF".
  return pattern.size() > 1 ? pattern.substr(1) : std::string();
}

std::string CFileNameDlg::WithExtension(const std::string& name, const std::string& extension) {
  // Only the part from the last dot counts: with ".SRF", "a.srf" is returned as it is and "a.b"
  // becomes "a.b.SRF".
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && strcasecmp(name.c_str() + dot, extension.c_str()) == 0) return name;
  return name + extension;
}

BOOL CFileNameDlg::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  // Room for the extension and the terminator stays in the buffer.
  const int limit = (int)(kFileNameRoom - 1 - Extension().size());
  HWND edit = ::GetDlgItem(m_hWnd, IDC_FILE_NAME_EDIT);
  ::SendMessageA(edit, EM_LIMITTEXT, limit > 0 ? limit : 0, 0);
  if (m_name) {
    char shown[kFileNameRoom];
    std::strncpy(shown, m_name, sizeof shown - 1);
    // strncpy adds no zero when the name fills its space, so the text is ended here; a
    // four-character extension puts the zero at 260 - 1 - 4 = 255.
    shown[limit > 0 ? limit : 0] = 0;
    ::SetWindowTextA(edit, shown);
  }
  // Without a name the field is not set and no EN_CHANGE comes, so the OK button is brought up to
  // date directly.
  OnNameChange();
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

void CFileNameDlg::OnNameChange() {
  ::EnableWindow(::GetDlgItem(m_hWnd, IDOK), !FieldText(m_hWnd).empty());
}

void CFileNameDlg::OnOK() {
  std::string name = FieldText(m_hWnd);
  if (name.empty()) return;
  if (name.find_first_of(Text(IDS_FILE_NAME_FORBIDDEN)) != std::string::npos) {
    Message(m_hWnd, IDS_FILE_NAME_REFUSED, MB_OK | MB_ICONERROR);
    return;
  }
  name = WithExtension(name, Extension());
  if (name.size() >= (size_t)kFileNameRoom) return;  // a field longer than its limit: refused
  std::string path = name;
  if (!m_folder.empty() && name[0] != '/') {
    path = m_folder;
    if (path.back() != '/' && path.back() != '\\') path += '/';
    path += name;
  }
  // A directory of that name counts as existing too.
  if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
      Message(m_hWnd, IDS_FILE_NAME_REPLACE, MB_YESNO | MB_ICONWARNING) != IDYES)
    return;
  // The caller gets the name without m_folder, which served the lookup only.
  if (m_name) std::memcpy(m_name, name.c_str(), name.size() + 1);
  EndDialog(IDOK);
}
