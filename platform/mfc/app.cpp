// The application object.
#include "platform/mfc/app.h"

#include "platform/mfc/imagelist.h"
#include "platform/mfc/wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CObject)

namespace {
CWinApp* gApp = nullptr;
}

CWinApp::CWinApp(LPCSTR lpszAppName)
    : m_pszAppName(nullptr),
      m_pszExeName(nullptr),
      m_pszHelpFilePath(nullptr),
      m_hInstance(nullptr),
      m_pMainWnd(nullptr) {
  SetAppName(lpszAppName);
  if (!gApp) gApp = this;
}

CWinApp::~CWinApp() {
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

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }

BOOL CWinApp::OnIdle(LONG) {
  AfxDeleteTempWindowMap();
  AfxDeleteTempImageListMap();
  return FALSE;
}

CWinApp* AfxGetApp() { return gApp; }
