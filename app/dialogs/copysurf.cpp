// The copy surfaces dialog.
#include "app/dialogs/copysurf.h"

#include <string>

#include "app/dialogs/srflibhooks.h"
#include "mac/alerts.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/controls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

// Fills a list with the places surfaces can go and, on OK or a double click, hands a source name
// and a target name to the copySurfaces hook. OnInitDialog reads the caller's combo to build the
// list; OnOK reads the combo's selection again for the source, so the combo must stay alive and
// unchanged while the dialog runs. The chosen row is kept outside the dialog object, for the next
// opening.
SrfLibHooks gSrfLibHooks = {};

namespace {

int32_t gRememberedTarget = -1;

std::string Text(UINT id) {
  char text[512] = "";
  LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
  return text;
}

// CB_GETLBTEXT takes no buffer size, so the length is asked first: 259 characters and the
// terminator just fill the 260 bytes. A bad entry gives CB_ERR, which is negative; `out` is then
// left as it was.
bool ComboText(HWND combo, LRESULT entry, std::string* out) {
  const LRESULT len = ::SendMessageA(combo, CB_GETLBTEXTLEN, (WPARAM)entry, 0);
  if (len < 0 || len > 259) return false;
  char text[260] = "";
  ::SendMessageA(combo, CB_GETLBTEXT, (WPARAM)entry, (LPARAM)text);
  *out = text;
  return true;
}

}  // namespace

int32_t CCopySurfaceDlg::RememberedTarget() { return gRememberedTarget; }
void CCopySurfaceDlg::SetRememberedTarget(int32_t entry) { gRememberedTarget = entry; }

CCopySurfaceDlg::CCopySurfaceDlg(HWND sourceCombo, HWND surfaceList, Surface chain, CWnd* pParentWnd)
    : CDlgHlp(IDD_COPY_SURFACES, pParentWnd), m_sourceCombo(sourceCombo), m_surfaceList(surfaceList), m_chain(chain) {}

BOOL CCopySurfaceDlg::OnInitDialog() {
  CDlgHlp::OnInitDialog();
  HWND list = ::GetDlgItem(m_hWnd, IDC_COPY_TARGETS);
  const LRESULT selected = m_sourceCombo ? ::SendMessageA(m_sourceCombo, CB_GETCURSEL, 0, 0) : CB_ERR;
  if (!list || selected < 0) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  const LRESULT count = ::SendMessageA(m_sourceCombo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::string text;
    if (i != selected && ComboText(m_sourceCombo, i, &text)) ::SendMessageA(list, LB_ADDSTRING, 0, (LPARAM)text.c_str());
  }
  // Counted from the list, not the combo, since the selected entry and those ComboText refuses
  // were skipped.
  const LRESULT targets = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
  // The remembered entry only while the list reaches it.
  const int32_t entry = gRememberedTarget >= 0 && gRememberedTarget < targets ? gRememberedTarget : 0;
  ::SendMessageA(list, LB_SETCURSEL, (WPARAM)entry, 0);
  if (targets <= 0) {
    const std::string text = Text(IDS_COPY_NOWHERE), caption = Text(kTxtAppTitle);
    ::MessageBoxA(m_hWnd, text.c_str(), caption.c_str(), MB_OK | MB_ICONWARNING);
    EndDialog(IDCANCEL);
    return TRUE;
  }
  ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_CONTEXTHELP);
  return TRUE;
}

BOOL CCopySurfaceDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_COPY_TARGETS && HIWORD(wParam) == LBN_DBLCLK) {
    OnOK();
    return TRUE;
  }
  return CDlgHlp::OnCommand(wParam, lParam);
}

void CCopySurfaceDlg::OnOK() {
  const std::string scene = Text(IDS_COPY_SCENE);
  // The scene is told from a library file by its text alone, so without that text nothing is
  // copied.
  if (scene.empty()) {
    EndDialog(IDCANCEL);
    return;
  }
  HWND list = ::GetDlgItem(m_hWnd, IDC_COPY_TARGETS);
  const LRESULT chosen = list ? ::SendMessageA(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  const LRESULT len = chosen >= 0 ? ::SendMessageA(list, LB_GETTEXTLEN, (WPARAM)chosen, 0) : -1;
  if (len < 0 || len > 259) {
    EndDialog(IDCANCEL);
    return;
  }
  char text[260] = "";
  ::SendMessageA(list, LB_GETTEXT, (WPARAM)chosen, (LPARAM)text);
  std::string target = text;
  // The scene is passed to the hook as an empty name.
  if (target == scene) target.clear();
  std::string source;
  const LRESULT from = ::SendMessageA(m_sourceCombo, CB_GETCURSEL, 0, 0);
  // Entry 0 goes as an empty source name without its text being read; no selection (-1) fails in
  // ComboText and cancels.
  if (from != 0 && !ComboText(m_sourceCombo, from, &source)) {
    EndDialog(IDCANCEL);
    return;
  }
  if (gSrfLibHooks.copySurfaces)
    gSrfLibHooks.copySurfaces(m_hWnd, m_surfaceList, m_chain, source.c_str(), target.c_str());
  gRememberedTarget = (int32_t)chosen;
  EndDialog(IDOK);
}
