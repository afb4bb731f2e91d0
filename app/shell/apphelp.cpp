// The program's help commands and where its manual is found.
#include "app/shell/apphelp.h"

#include <sys/stat.h>

#include <string>

#include "app/dialogs/dlghlp.h"
#include "app/shell/vexaapp.h"
#include "platform/kernel/savefile.h"
#include "platform/kernel/sysinfo.h"
#include "platform/mfc/app.h"
#include "platform/mfc/ctlbar.h"
#include "platform/mfc/dialog.h"
#include "platform/user/helpview.h"
#include "platform/user/winmsg.h"

namespace {

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool HasMap(const std::string& folder) {
  struct stat st {};
  return ::stat(kernel::HostPath((folder + "/map.txt").c_str()).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The command of the tool bar button under a What's This? click: the bar
// the click fell in (or one of its parents below the frame) names it in
// answer to WM_HELPHITTEST; 0 when the click is on no button.
UINT ButtonCommandAt(HWND frame, HWND item, POINT screen) {
  for (HWND w = item; w && w != frame; w = ::GetParent(w)) {
    POINT p = screen;
    ::ScreenToClient(w, &p);
    const LRESULT id = ::SendMessageA(w, WM_HELPHITTEST, 0, MAKELPARAM(p.x, p.y));
    if (id > 0 && id < 0x10000) return UINT(id);
  }
  return 0;
}

}  // namespace

void AppStartHelp() {
  if (CWinApp* app = AfxGetApp(); app && !app->m_pszHelpFilePath) app->SetHelpFilePath(DlgHlpHelpFilePath().c_str());
  // The pages are installed beside the resource library; the search of
  // the window system (beside the program, $KINRA3D_RESDIR) is kept for a
  // library loaded from elsewhere.
  if (AppResourceInstance) {
    char path[4096] = "";
    DWORD n = GetModuleFileNameA(AppResourceInstance, path, sizeof path);
    if (n > 0 && n < sizeof path) {
      const std::string folder = FolderOf(path) + "/help";
      if (HasMap(folder)) UserSetHelpFolder(folder.c_str());
    }
  }
  UserEnableHelpViewer(TRUE);
}

void AppHelpContents(HWND window) { DlgHlpWinHelp(window, 0, HELP_FINDER); }

void AppHelpIndex(HWND window) {
  // The index is asked for by keyword (none: the index from its top);
  // a viewer that cannot start says so as the window help does.
  static const char kNoKeyword[] = "";
  HWND top = window ? ::GetAncestor(window, GA_ROOT) : nullptr;
  if (!top) top = window;
  const std::string file = DlgHlpHelpFilePath();
  if (::WinHelpA(top, file.c_str(), HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(kNoKeyword))) return;
  DlgHlpWinHelp(window, 0, HELP_FINDER);
}

void AppContextHelpMode(HWND frame) {
  if (frame) ::SendMessageA(frame, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
}

void AppFrameHelp(HWND frame, DWORD frameTopic, const HELPINFO* info) {
  DWORD part = 0;
  if (info && info->iContextType == HELPINFO_WINDOW && info->hItemHandle) {
    // A dialog of the frame that answers no help itself (the class
    // library's plain dialogs, such as the key properties) passes F1 up to
    // its owner: the topic is the dialog's own, by its template number, at
    // the control asked about.
    HWND top = ::GetAncestor(static_cast<HWND>(info->hItemHandle), GA_ROOT);
    auto* dialog = top && top != frame ? dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(top)) : nullptr;
    if (dialog && (dialog->m_nIDHelp & 0xFFFF)) {
      DlgHlpWinHelp(top, ((dialog->m_nIDHelp & 0xFFFF) << 16) + (DWORD(info->iCtrlId) & 0xFFFF), HELP_CONTEXTPOPUP);
      return;
    }
  }
  if (info && info->iContextType == HELPINFO_WINDOW && info->hItemHandle && info->hItemHandle != frame) {
    // A tool bar button: the page of its command, as for its menu item.
    if (UINT command = ButtonCommandAt(frame, static_cast<HWND>(info->hItemHandle), info->MousePos)) {
      DlgHlpWinHelp(frame, 0x10000u + command, HELP_CONTEXT);
      return;
    }
    // The frame's own child the item lies in: a bar or a pane.
    HWND child = static_cast<HWND>(info->hItemHandle);
    while (child && ::GetParent(child) && ::GetParent(child) != frame) child = ::GetParent(child);
    if (child && ::GetParent(child) == frame) part = DWORD(::GetDlgCtrlID(child)) & 0xFFFF;
    if (part == 0xFFFF) part = 0;
  } else if (info && info->iContextType == HELPINFO_MENUITEM && info->iCtrlId > 0) {
    // A menu command: its topic in the pages of the menus.
    DlgHlpWinHelp(frame, 0x10000u + (DWORD(info->iCtrlId) & 0xFFFF), HELP_CONTEXT);
    return;
  }
  DlgHlpWinHelp(frame, frameTopic + part, HELP_CONTEXT);
}
