// The context help of the application's dialogs and rollups.
#include "app/dialogs/dlghlp.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "platform/kernel/sysinfo.h"
#include "platform/mfc/app.h"
#include "platform/mfc/module.h"
#include "platform/resource/libloader.h"
#include "platform/user/menu.h"
#include "platform/user/wincalls.h"
#include "platform/user/winmsg.h"
#include "platform/user/winuser.h"

namespace {

// The control whose topic a point asks for.  False when no window at all
// lies at the screen point (the id is left as it was).  Otherwise the child
// of `dialog` at the point, or the dialog itself where no child lies: a
// static text (class "STATIC", any case) gives `staticId`, any other
// window its id as a 16-bit value, with 0xFFFF (the id -1) read as 0.  A
// point outside the dialog finds no child and leaves the id as it was.
bool ControlAtPoint(HWND dialog, POINT screen, int staticId, int* id) {
  if (!::WindowFromPoint(screen)) return false;
  POINT client = screen;
  ::ScreenToClient(dialog, &client);
  HWND found = ::ChildWindowFromPoint(dialog, client);
  if (!found) return true;
  char cls[51] = "";
  ::GetClassNameA(found, cls, sizeof cls);
  if (strcasecmp(cls, "STATIC") == 0) {
    *id = staticId;
    return true;
  }
  int ctrl = ::GetDlgCtrlID(found) & 0xFFFF;
  *id = ctrl == 0xFFFF ? 0 : ctrl;
  return true;
}

// Tracks submenu 0 of the help menu at the point for the owner; a missing
// menu shows nothing.  The loaded menu goes when the tracking ends.
void TrackHelpMenu(HWND owner, POINT screen) {
  HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(kHelpMenu));
  if (!menu) return;
  HMENU popup = ::GetSubMenu(menu, 0);
  if (popup) ::TrackPopupMenu(popup, TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
  ::DestroyMenu(menu);
}

// The help command of both bases: the topic of the control at the help
// point (a static text or no child: the whole window), the point left in
// client coordinates.
void ShowControlHelp(HWND window, UINT helpId, POINT* helpPoint) {
  if (!::WindowFromPoint(*helpPoint)) return;
  int id = 0;
  ControlAtPoint(window, *helpPoint, 0, &id);
  ::ScreenToClient(window, helpPoint);
  DlgHlpWinHelp(window, ((DWORD)(helpId & 0xFFFF) << 16) + (DWORD)(id & 0xFFFF), HELP_CONTEXTPOPUP);
}

}  // namespace

std::string DlgHlpHelpFilePath() {
  CWinApp* app = AfxGetApp();
  if (app && app->m_pszHelpFilePath) return app->m_pszHelpFilePath;
  char path[1024] = "";
  DWORD n = ::GetModuleFileNameA(nullptr, path, sizeof path);
  std::string file(path, n < sizeof path ? n : 0);
  size_t slash = file.find_last_of("/\\");
  size_t dot = file.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) file.erase(dot);
  return file + ".HLP";
}

BOOL DlgHlpWinHelp(HWND window, DWORD data, UINT command) {
  HWND top = window ? ::GetAncestor(window, GA_ROOT) : nullptr;
  if (!top) top = window;
  if (window) ::SendMessageA(window, WM_CANCELMODE, 0, 0);
  if (top && top != window) ::SendMessageA(top, WM_CANCELMODE, 0, 0);
  if (::GetCapture() && (::GetCapture() == window || ::GetCapture() == top)) ::ReleaseCapture();
  std::string file = DlgHlpHelpFilePath();
  if (::WinHelpA(top, file.c_str(), command, data)) return TRUE;
  char text[256] = "";
  if (!::LoadStringA(AfxGetResourceHandle(), kHelpFailedText, text, sizeof text)) {
    std::strcpy(text, "Unable to start the help viewer.");
  }
  CWinApp* app = AfxGetApp();
  ::MessageBoxA(top, text, app && app->m_pszAppName ? app->m_pszAppName : "", MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

// ---- CDlgHlp -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CDlgHlp, CDialog)

BEGIN_MESSAGE_MAP(CDlgHlp, CDialog)
  ON_WM_CONTEXTMENU()
  ON_WM_HELPINFO()
  ON_COMMAND(kCmdControlHelp, OnControlHelp)
END_MESSAGE_MAP()

CDlgHlp::CDlgHlp() = default;
CDlgHlp::CDlgHlp(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}
CDlgHlp::~CDlgHlp() = default;

void CDlgHlp::OnContextMenu(CWnd*, CPoint) {
  // The point of the click is read again from the cursor; the message's own
  // position (-1, -1 from the keyboard) is not used.
  ::GetCursorPos(&m_helpPoint);
  int id = 1;
  if (::WindowFromPoint(m_helpPoint)) {
    // A static text keeps the 1: it has no topic of its own, so its menu
    // opens the dialog's topic.  Controls of id 0 or -1 show no menu.
    ControlAtPoint(m_hWnd, m_helpPoint, 1, &id);
    if (id == 0) return;
  }
  TrackHelpMenu(m_hWnd, m_helpPoint);
}

BOOL CDlgHlp::OnHelpInfo(HELPINFO* pHelpInfo) {
  // The control id as the request gives it: -1 stays 0xFFFF.
  if (pHelpInfo && pHelpInfo->iContextType == HELPINFO_WINDOW) {
    DlgHlpWinHelp(m_hWnd, ((DWORD)(m_nIDHelp & 0xFFFF) << 16) + ((DWORD)pHelpInfo->iCtrlId & 0xFFFF),
                  HELP_CONTEXTPOPUP);
  }
  return FALSE;
}

void CDlgHlp::OnControlHelp() { ShowControlHelp(m_hWnd, m_nIDHelp, &m_helpPoint); }

// ---- CRollupHlp ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CRollupHlp, WRollup)
  ON_WM_CONTEXTMENU()
  ON_WM_HELPINFO()
  ON_COMMAND(kCmdControlHelp, OnControlHelp)
END_MESSAGE_MAP()

CRollupHlp::CRollupHlp(WGroup* pGroup, int nRollupId, int nTemplateId, int nCommandId, int nHelpId, int nUserWord,
                       BOOL bSizable, BOOL bKeepFocus)
    : WRollup(pGroup, nRollupId, nTemplateId, nCommandId, nHelpId, nUserWord, bSizable, bKeepFocus) {
  // The application's rollups pass no help id of their own: their topics
  // are numbered by the rollup number (232, 261).
  if (nHelpId == 0) m_nIDHelp = UINT(nRollupId) & 0xFFFF;
}
CRollupHlp::~CRollupHlp() = default;

void CRollupHlp::OnContextMenu(CWnd*, CPoint) {
  ::GetCursorPos(&m_helpPoint);
  TrackHelpMenu(m_hWnd, m_helpPoint);
}

void CRollupHlp::OnControlHelp() { ShowControlHelp(m_hWnd, m_nIDHelp, &m_helpPoint); }

BOOL CRollupHlp::OnHelpInfo(HELPINFO* pHelpInfo) {
  if (pHelpInfo && pHelpInfo->iContextType == HELPINFO_WINDOW) {
    DlgHlpWinHelp(m_hWnd, ((DWORD)(m_nIDHelp & 0xFFFF) << 16) + ((DWORD)pHelpInfo->iCtrlId & 0xFFFF),
                  HELP_CONTEXTPOPUP);
  }
  return TRUE;
}
