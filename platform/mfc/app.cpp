// The application object: names, the profile, the message loop and its idle
// steps, the command line and AfxWinMain.  The templates, documents, file
// dialog, recent files and shell registration are in appdoc.cpp.
#include "platform/mfc/app.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "platform/base/codepage.h"
#include "platform/kernel/config.h"
#include "platform/kernel/globalmem.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/savefile.h"
#include "platform/mfc/cmdui.h"
#include "platform/mfc/doctempl.h"
#include "platform/mfc/frame.h"
#include "platform/mfc/imagelist.h"
#include "platform/mfc/module.h"
#include "platform/mfc/wnd.h"
#include "platform/user/winmsg.h"

IMPLEMENT_DYNAMIC(CWinApp, CObject)

namespace {
CWinApp* gApp = nullptr;

// The caret's blink timer: no news for the idle steps.
constexpr UINT kSysTimer = 0x0118;
}  // namespace

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_pszHelpFilePath(nullptr),
      m_hInstance(nullptr),
      m_pMainWnd(nullptr),
      m_nCmdShow(SW_SHOWNORMAL),
      m_lpCmdLine(nullptr),
      m_pszProfileName(nullptr) {
  SetAppName(lpszAppName);
  m_lpCmdLine = m_cmdLine.data();
  if (!gApp) gApp = this;
}

CWinApp::~CWinApp() {
  if (m_hDevMode) GlobalFree(m_hDevMode);
  if (m_hDevNames) GlobalFree(m_hDevNames);
  for (CDocTemplate* t : m_templates) delete t;
  m_templates.clear();
  if (gApp == this) gApp = nullptr;
}

void CWinApp::SetHelpFilePath(LPCSTR path) {
  if (!path) {
    m_helpFilePath.clear();
    m_pszHelpFilePath = nullptr;
    return;
  }
  m_helpFilePath = path;
  m_pszHelpFilePath = m_helpFilePath.c_str();
}

void CWinApp::SetAppName(LPCSTR name) {
  if (!name) {
    m_appName.clear();
    m_pszAppName = nullptr;
    return;
  }
  m_appName = name;
  m_pszAppName = m_appName.c_str();
}

// --- Profile ------------------------------------------------------------------

void CWinApp::SetProfileName(LPCSTR name) {
  if (!name) {
    m_profileName.clear();
    m_pszProfileName = nullptr;
    return;
  }
  m_profileName = name;
  m_pszProfileName = m_profileName.c_str();
}

LPCSTR CWinApp::GetProfileName() {
  if (m_pszProfileName) return m_pszProfileName;
  // The default: the configuration folder and the program's name.  The
  // folder is asked every time until a name was made, so a test (or the
  // start-up) may point it elsewhere before the first profile call.
  const char* base = m_pszAppName && *m_pszAppName ? m_pszAppName
                     : m_pszExeName && *m_pszExeName ? m_pszExeName
                                                      : "kinra";
  std::string folder = KernelConfigFolder();
  m_profileName = (folder.empty() ? std::string() : folder + "/") + base + ".ini";
  m_pszProfileName = m_profileName.c_str();
  return m_pszProfileName;
}

UINT CWinApp::GetProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault) {
  return GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, GetProfileName());
}

CString CWinApp::GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault) {
  // A value of any length: the buffer grows until the text fits.
  std::string buffer(256, '\0');
  for (;;) {
    DWORD n = GetPrivateProfileStringA(lpszSection, lpszEntry, lpszDefault, buffer.data(), DWORD(buffer.size()),
                                       GetProfileName());
    if (n + 2 < buffer.size() || buffer.size() >= (1u << 24)) return CString(std::string(buffer.data(), n).c_str());
    buffer.assign(buffer.size() * 4, '\0');
  }
}

BOOL CWinApp::WriteProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nValue) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", nValue);
  return WritePrivateProfileStringA(lpszSection, lpszEntry, text, GetProfileName());
}

BOOL CWinApp::WriteProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszValue) {
  return WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, GetProfileName());
}

// --- Start, loop, end ---------------------------------------------------------

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() {
  SaveStdProfileSettings();
  return m_nExitCode;
}

BOOL CWinApp::IsIdleMessage(MSG* pMsg) {
  if (!pMsg) return TRUE;
  if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
    // A move that did not move (the window system repeats them) is no news.
    const bool same = m_lastMouseMove.message == pMsg->message && m_lastMouseMove.pt.x == pMsg->pt.x &&
                      m_lastMouseMove.pt.y == pMsg->pt.y;
    m_lastMouseMove = *pMsg;
    return !same;
  }
  return pMsg->message != WM_PAINT && pMsg->message != kSysTimer;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
  if (!pMsg) return FALSE;
  HWND stop = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
  bool passedMain = false;
  for (HWND h = pMsg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = CWnd::FromHandlePermanent(h))
      if (w->PreTranslateMessage(pMsg)) return TRUE;
    if (h == stop) {
      passedMain = true;
      break;
    }
  }
  // Messages of other top-level windows (and of the thread) still meet the
  // main window's accelerators.  The object is looked up again: a handler
  // above may have destroyed it.
  if (!passedMain && stop && ::IsWindow(stop))
    if (CWnd* main = CWnd::FromHandlePermanent(stop)) return main->PreTranslateMessage(pMsg);
  return FALSE;
}

BOOL CWinApp::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    CWnd* main = m_pMainWnd;
    if (main && main->GetSafeHwnd() && ::IsWindow(main->GetSafeHwnd()) && main->IsKindOf(RUNTIME_CLASS(CFrameWnd)))
      static_cast<CFrameWnd*>(main)->SendIdleUpdate(TRUE);
  }
  AfxDeleteTempWindowMap();
  AfxDeleteTempImageListMap();
  return lCount <= 0;
}

int CWinApp::Run() {
  MSG msg{};
  BOOL idle = TRUE;
  LONG count = 0;
  for (;;) {
    // The idle phase: while nothing waits, OnIdle is called with a growing
    // count until it wants no more; then the loop waits for a message.
    while (idle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      if (!OnIdle(count++)) idle = FALSE;
    }
    // The pump: messages until the queue is empty again.
    do {
      if (!PumpMessage()) return ExitInstance();
      // A message that is news starts a new idle period (the count from 0).
      if (IsIdleMessage(&m_msgCur)) {
        idle = TRUE;
        count = 0;
      }
    } while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  }
}

BOOL CWinApp::PumpMessage() {
  MSG& msg = m_msgCur;
  const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
  if (got == 0) {
    m_nExitCode = int(msg.wParam);
    return FALSE;
  }
  // A failed read leaves nothing to dispatch.
  if (got == -1) {
    msg = MSG{};
    return TRUE;
  }
  if (!PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return TRUE;
}

// --- The command line -----------------------------------------------------------

std::vector<std::string> AfxSplitCommandLine(LPCSTR lpCmdLine) {
  std::vector<std::string> args;
  if (!lpCmdLine) return args;
  const char* p = lpCmdLine;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (!*p) break;
    std::string arg;
    bool quoted = false;
    for (; *p; ++p) {
      if (*p == '"') {
        if (quoted && p[1] == '"') {  // "" inside a group: one quote
          arg += '"';
          ++p;
          continue;
        }
        quoted = !quoted;
        continue;
      }
      if (!quoted && (*p == ' ' || *p == '\t')) break;
      arg += *p;
    }
    args.push_back(arg);
  }
  return args;
}

CCommandLineInfo::CCommandLineInfo()
    : m_bShowSplash(TRUE), m_bRunEmbedded(FALSE), m_bRunAutomated(FALSE), m_nShellCommand(FileNew) {}

CCommandLineInfo::~CCommandLineInfo() = default;

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) {
  const char* p = pszParam ? pszParam : "";
  if (bFlag) {
    m_nPrintToArgs = 0;
    if (!strcasecmp(p, "pt")) {
      m_nShellCommand = FilePrintTo;
      m_nPrintToArgs = 3;
    } else if (!strcasecmp(p, "p")) {
      m_nShellCommand = FilePrint;
    } else if (!strcasecmp(p, "Unregister") || !strcasecmp(p, "Unregserver")) {
      m_nShellCommand = AppUnregister;
    } else if (!strcasecmp(p, "dde")) {
      m_nShellCommand = FileDDE;
    } else if (!strcasecmp(p, "Embedding")) {
      m_bRunEmbedded = TRUE;
      m_bShowSplash = FALSE;
    } else if (!strcasecmp(p, "Automation")) {
      m_bRunAutomated = TRUE;
      m_bShowSplash = FALSE;
    }
  } else if (m_strFileName.IsEmpty()) {
    m_strFileName = p;
  } else if (m_nShellCommand == FilePrintTo && m_nPrintToArgs > 0) {
    // "-pt file printer driver port"
    CString* next[] = {&m_strPortName, &m_strDriverName, &m_strPrinterName};
    *next[--m_nPrintToArgs] = p;
  }
  if (bLast) {
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
    if (m_bRunEmbedded || m_bRunAutomated) m_bShowSplash = FALSE;
  }
}

namespace {
// The switch names a '/' may start (a '/' before anything else starts a path).
bool IsSlashSwitch(const std::string& word) {
  static const char* const kNames[] = {"Embedding", "Automation", "dde", "p", "pt", "Unregister", "Unregserver"};
  for (const char* name : kNames)
    if (!strcasecmp(word.c_str(), name)) return true;
  return false;
}
}  // namespace

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
  std::vector<std::string> args = AfxSplitCommandLine(m_lpCmdLine);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool last = i + 1 == args.size();
    bool flag = false;
    std::string word = a;
    if (a.size() > 1 && a[0] == '-') {
      flag = true;
      word = a.substr(a[1] == '-' ? 2 : 1);  // "--Embedding" too
    } else if (a.size() > 1 && a[0] == '/' && IsSlashSwitch(a.substr(1))) {
      flag = true;
      word = a.substr(1);
    }
    rCmdInfo.ParseParam(word.c_str(), flag, last);
  }
}

// --- AfxWinMain -------------------------------------------------------------------

int AfxWinMain(CWinApp* app, int argc, char** argv) {
  if (!app) return -1;
  // The code page decides how the host's words read, so it comes first.
  KernelChooseCodePage();
  std::string line;
  std::string arg;
  std::vector<std::string> refused;
  for (int i = 1; i < argc; ++i) {
    // The host's words are UTF-8; one the code page cannot hold is refused
    // (the box below says so) rather than turned into a name of another file.
    if (!kernel::ProgramPath(argv[i], &arg)) {
      std::fprintf(stderr, "%s: left out of the command line (not a name the program can hold): %s\n",
                   argc > 0 && argv[0] ? argv[0] : "program", argv[i]);
      refused.push_back(CodePageRefusal(argv[i], std::strlen(argv[i])));
      continue;
    }
    const char* a = arg.c_str();
    if (!line.empty()) line += ' ';
    if (!*a || std::strpbrk(a, " \t")) {
      line += '"';
      line += a;
      line += '"';
    } else {
      line += a;
    }
  }
  app->m_cmdLine = line;
  app->m_lpCmdLine = app->m_cmdLine.data();
  if (!app->m_pszExeName && argc > 0 && argv[0]) {
    const char* name = std::strrchr(argv[0], '/');
    app->m_exeName = name ? name + 1 : argv[0];
    app->m_pszExeName = app->m_exeName.c_str();
  }
  if (!app->m_hInstance) app->m_hInstance = AfxGetInstanceHandle();
  // The default profile name is settled before InitInstance, which reads it
  // (and may replace it with SetProfileName).
  app->GetProfileName();
  if (!app->InitInstance()) {
    if (app->m_pMainWnd && app->m_pMainWnd->GetSafeHwnd()) app->m_pMainWnd->DestroyWindow();
    return app->ExitInstance();
  }
  for (const std::string& why : refused)
    MessageBoxA(app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr, why.c_str(), app->m_pszAppName,
                MB_OK | MB_ICONEXCLAMATION);
  return app->Run();
}

CWinApp* AfxGetApp() { return gApp; }

CWnd* AfxGetMainWnd() { return gApp ? gApp->m_pMainWnd : nullptr; }
